// A progress bar on standard error for long builds, drawn only when standard
// error is a terminal (never into logs or pipes).
#pragma once
#include <cstdint>
#include <string>

class ProgressBar {
 public:
  ProgressBar(uint64_t total, bool wanted);
  ~ProgressBar();
  // bytes more are done; name is the file at work (shown beside the bar).
  void Advance(uint64_t bytes, const std::string& name);

 private:
  void Draw(const std::string& name);
  uint64_t total_, done_ = 0;
  bool shown_;
  int lastPercent_ = -1;
  std::string lastName_;
};
