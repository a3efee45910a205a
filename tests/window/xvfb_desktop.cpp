/*
 * Gives each test its own Xvfb server and drives one program on it. The constructor learns the
 * display number through a pipe, and Start spawns the program with a pruned environment plus
 * DISPLAY. The input methods run xdotool and Screenshot runs ImageMagick's import, both through
 * the shell against Display(), so they need Ready() to be true. Screenshot parses the returned PPM
 * into Image, and SavePng builds a PPM to feed to convert. The destructor stops the program before
 * the server.
 */
#include "xvfb_desktop.h"
#include "support/host_files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// The process environment, copied by CleanEnvironment.
extern char** environ;

namespace wintest {
namespace {

using namespace std::chrono_literals;
using sfxtest::Quote;
using sfxtest::ShellOutput;

// Returns -1 if the spawn fails. The copies of the vectors keep the char pointers from data()
// valid until posix_spawnp has used them, and posix_spawnp searches PATH for argv[0].
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& folder, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in order, so standard error gets the log only because the open comes first.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> args = arguments, env = environment;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Sends SIGTERM and polls 100 times at 20 ms (about two seconds), then falls back to SIGKILL and a
// blocking wait. Setting pid to -1 makes a second call do nothing.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// The environment of the test without what would choose a screen or a display.
std::vector<std::string> CleanEnvironment() {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // rfind(prefix, 0) == 0 is a prefix test, so the program sees no screen choice or display
    // except what Start adds.
    if (entry.rfind("KORVEX_", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
      continue;
    environment.push_back(entry);
  }
  return environment;
}

}  // namespace

// The status is 0 only when all four commands are found: import is for Screenshot and convert is
// for SavePng.
bool ToolsAvailable() {
  return std::system("{ command -v Xvfb && command -v xdotool && command -v import && command -v convert; } >/dev/null 2>&1") ==
         0;
}

int Image::Count(int left, int top, int right, int bottom, Rgb colour) const {
  int count = 0;
  // The rectangle is clipped to the picture, so an empty Image from a failed screenshot counts 0.
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) count += At(x, y) == colour;
  return count;
}

bool Image::SavePng(const std::filesystem::path& path, int left, int top, int right, int bottom) const {
  // Nothing is clipped here: points outside the picture are written in At's colour {1, 2, 3}. A 10
  // by 2 rectangle gives the header "P6\n10 2\n255\n" followed by 60 bytes.
  int w = right - left, h = bottom - top;
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      Rgb p = At(x, y);
      ppm += static_cast<char>(p.r), ppm += static_cast<char>(p.g), ppm += static_cast<char>(p.b);
    }
  FILE* pipe = popen(("convert ppm:- png:" + Quote(path.string())).c_str(), "w");
  if (!pipe) return false;
  std::fwrite(ppm.data(), 1, ppm.size(), pipe);
  // True only when convert exited with status 0.
  return pclose(pipe) == 0;
}

XvfbDesktop::XvfbDesktop(int width, int height) {
  // The server picks a free display number itself and writes it to a pipe.
  int pipeEnds[2];
  // If the pipe fails, ready_ stays false and number_ stays 0.
  if (pipe(pipeEnds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The write end becomes descriptor 3 in the server, matching "-displayfd 3".
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
  // -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
  std::vector<std::string> args = {"Xvfb",      "-displayfd", "3", "-noreset", "-screen", "0",
                                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"};
  std::vector<std::string> env = CleanEnvironment();
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), envp.data()) != 0) server_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end is closed so that read sees end of file if the server dies
  // without writing. Otherwise the read would block forever.
  close(pipeEnds[1]);
  std::string number;
  char c;
  while (server_ > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeEnds[0]);
  // On a failed spawn or an empty number, ready_ stays false.
  if (server_ <= 0 || number.empty()) return;
  number_ = std::atoi(number.c_str());
  ready_ = true;
}

XvfbDesktop::~XvfbDesktop() {
  // The program is a client of the server, so it is stopped first.
  Stop(program_);
  Stop(server_);
}

void XvfbDesktop::Start(const std::filesystem::path& program, const std::filesystem::path& folder,
                        const std::vector<std::string>& environment, const std::filesystem::path& log) {
  std::vector<std::string> env = CleanEnvironment();
  env.push_back("DISPLAY=" + Display());
  // The caller's entries come after DISPLAY.
  env.insert(env.end(), environment.begin(), environment.end());
  program_ = Spawn({program.string()}, env, folder.string(), log.string());
}

// Polls every 20 ms. A program killed by a signal reports 128 plus the signal number, like a shell
// does. Clearing program_ makes any later call return nullopt at once.
std::optional<int> XvfbDesktop::WaitForExit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (program_ > 0) {
    int status = 0;
    if (waitpid(program_, &status, WNOHANG) == program_) {
      program_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

bool XvfbDesktop::XdoTool(const std::string& arguments) const {
  // The arguments pass through the shell unquoted, so callers must quote text themselves, as Type
  // does.
  return std::system(("DISPLAY=" + Display() + " xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

std::optional<std::pair<int, int>> XvfbDesktop::WaitForWindow(const std::string& title,
                                                               std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  // A do-while looks at least once, even with a zero timeout.
  do {
    std::string found = ShellOutput("DISPLAY=" + Display() + " xdotool search --onlyvisible --name " + Quote(title) +
                                " getwindowgeometry --shell 2>/dev/null");
    int x = -1, y = -1;
    // sscanf writes only when the line starts with the pattern. When several windows match, later
    // lines overwrite earlier ones, so the last window's position wins.
    for (const char* line = found.c_str(); line && *line;) {
      std::sscanf(line, "X=%d", &x);
      std::sscanf(line, "Y=%d", &y);
      line = std::strchr(line, '\n');
      if (line) ++line;
    }
    if (x >= 0 && y >= 0) return std::make_pair(x, y);
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

Image XvfbDesktop::Screenshot() const {
  Image image;
  // Captures the root window at 8 bits per channel as binary PPM on standard output.
  std::string ppm = ShellOutput("import -display " + Display() + " -window root -depth 8 ppm:- 2>/dev/null");
  // P6, width, height, maximum, then the pixels.
  size_t at = 0;
  // Skips whitespace, then returns the next token.
  auto field = [&]() {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    size_t start = at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    return ppm.substr(start, at - start);
  };
  if (field() != "P6") return image;
  image.width = std::atoi(field().c_str());
  image.height = std::atoi(field().c_str());
  if (std::atoi(field().c_str()) != 255) return Image{};
  // Exactly one whitespace byte separates the maximum value from the pixel bytes.
  ++at;
  size_t size = static_cast<size_t>(image.width) * image.height;
  // Output that is short or truncated gives an empty Image.
  if (ppm.size() < at + 3 * size) return Image{};
  image.pixels.resize(size);
  for (size_t i = 0; i < size; ++i)
    image.pixels[i] = {static_cast<uint8_t>(ppm[at + 3 * i]), static_cast<uint8_t>(ppm[at + 3 * i + 1]),
                       static_cast<uint8_t>(ppm[at + 3 * i + 2])};
  return image;
}

void XvfbDesktop::Click(int x, int y) const {
  // --sync waits until the pointer has arrived before clicking.
  XdoTool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void XvfbDesktop::Drag(int fromX, int fromY, int toX, int toY) const {
  // The stop at the midpoint gives a motion event while the button is held, before the final move.
  XdoTool("mousemove --sync " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1 mousemove --sync " +
          std::to_string((fromX + toX) / 2) + " " + std::to_string((fromY + toY) / 2) + " mousemove --sync " +
          std::to_string(toX) + " " + std::to_string(toY) + " mouseup 1");
}

void XvfbDesktop::Press(int x, int y) const {
  XdoTool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
}

void XvfbDesktop::Release(int x, int y) const {
  XdoTool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " mouseup 1");
}

// Keys are space-separated xdotool names, sent 30 ms apart.
void XvfbDesktop::Keys(const std::string& keys) const { XdoTool("key --delay 30 " + keys); }

// Sends the text 20 ms per character, quoted so the shell passes it unchanged.
void XvfbDesktop::Type(const std::string& text) const { XdoTool("type --delay 20 " + Quote(text)); }

}  // namespace wintest
