// Test helper: a virtual X display (Xvfb) of its own for each test, a
// program started on it, and what a person does there: clicks and keys by
// xdotool, and screenshots read back as pixels (ImageMagick's import).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wintest {

// Whether Xvfb, xdotool and ImageMagick's import and convert are installed.
bool ToolsAvailable();

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  // A point outside the picture (or of a failed screenshot) has no colour of the scheme.
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {1, 2, 3};
    return pixels[static_cast<size_t>(y) * width + x];
  }
  // How many pixels of a rectangle (right and bottom exclusive) have the colour.
  int Count(int left, int top, int right, int bottom, Rgb colour) const;
  // Writes the rectangle as a PNG (through ImageMagick).
  bool SavePng(const std::filesystem::path& path, int left, int top, int right, int bottom) const;
};

class XvfbDesktop {
 public:
  // Starts a display of the size; Ready() says whether it came up.
  explicit XvfbDesktop(int width = 1024, int height = 768);
  ~XvfbDesktop();
  XvfbDesktop(const XvfbDesktop&) = delete;
  XvfbDesktop& operator=(const XvfbDesktop&) = delete;

  bool Ready() const { return ready_; }
  std::string Display() const { return ":" + std::to_string(number_); }

  // Starts a program in `folder` with the display and `environment` added
  // (NAME=value entries; KORVEX_ and display variables of the test's own
  // environment are left out), standard output and error into `log`.
  void Start(const std::filesystem::path& program, const std::filesystem::path& folder,
             const std::vector<std::string>& environment, const std::filesystem::path& log);
  // The exit code once the program has ended; nullopt after the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Waits until a window whose title contains `title` is mapped and
  // returns where its picture starts on the display.
  std::optional<std::pair<int, int>> WaitForWindow(const std::string& title,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The whole display.
  Image Screenshot() const;
  // Waits until a screenshot satisfies `test` (false after the timeout).
  template <typename Test>
  bool WaitUntil(Test test, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (test(Screenshot())) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  void Click(int x, int y) const;      // the left button, on display pixels
  void Drag(int fromX, int fromY, int toX, int toY) const;
  void Press(int x, int y) const;    // the left button goes down there
  void Release(int x, int y) const;  // and comes up there
  void Keys(const std::string& keys) const;  // xdotool key names: "Return", "Tab", "alt+u"
  void Type(const std::string& text) const;

 private:
  bool XdoTool(const std::string& arguments) const;
  int number_ = 0;
  pid_t server_ = -1, program_ = -1;
  bool ready_ = false;
};

}  // namespace wintest
