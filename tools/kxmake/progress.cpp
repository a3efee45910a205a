/*
 * Draws a one-line bar on standard error as bytes are reported, only when the caller wants it, the
 * total is at least 4 MiB (4 << 20 bytes) and standard error is a terminal.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int BarWidth = 30;
constexpr uint64_t WorthABar = 4 << 20;  // smaller builds finish before a bar helps
}  // namespace

ProgressBar::ProgressBar(uint64_t total, bool wanted)
    : total_(total), shown_(wanted && total >= WorthABar && isatty(STDERR_FILENO)) {}

ProgressBar::~ProgressBar() {
  // Clears the bar's line only if something was drawn.
  if (shown_ && lastPercent_ >= 0) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Advance(uint64_t bytes, const std::string& name) {
  done_ += bytes;
  if (shown_) Draw(name);
}

void ProgressBar::Draw(const std::string& name) {
  // A zero total counts as done. For example, 37% fills 37 * 30 / 100 = 11 cells and pads 19.
  int percent = total_ ? static_cast<int>(done_ * 100 / total_) : 100;
  // Skips redrawing when neither the percent nor the file name changed.
  if (percent == lastPercent_ && name == lastName_) return;
  lastPercent_ = percent;
  lastName_ = name;
  int filled = percent * BarWidth / 100;
  std::fprintf(stderr, "\r\033[K[%.*s%*s] %3d%% %.40s", filled, "##############################", BarWidth - filled,
               "", percent, name.c_str());
  std::fflush(stderr);
}
