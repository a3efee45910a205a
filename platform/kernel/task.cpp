// The host side of the task: RunTask sets up the machine and the screen,
// hands the task its command line, and turns the end of the task (DOS 4Ch,
// kernel::EndTask) back into an exit code.
#include <cstdio>
#include <string>

#include "kernel/kernel.h"
#include "kernel/task.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "screen/screen.h"

namespace kernel {
namespace {

struct TaskState {
  std::string commandLine;
  char commandBuffer[512] = {};
  bool startSucceeds = true;
  WORD stackSize = 8192;
  UINT errorMode = 0;
};

TaskState& State() {
  static TaskState state;
  return state;
}

}  // namespace

// The instance handle of the program's own module.
HINSTANCE OwnInstance() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x0200}); }

void EndTask(int exitCode) { throw TaskEnded{exitCode}; }

void SetCommandLine(const std::string& commandLine) { State().commandLine = commandLine; }

void SetTaskStart(bool succeeds, WORD stackSize) {
  State().startSucceeds = succeeds;
  State().stackSize = stackSize;
}

UINT CurrentErrorMode() { return State().errorMode; }

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const auto& argument : arguments) {
    if (!joined.empty()) joined += ' ';
    bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    if (quote) joined += '"';
    joined += argument;
    if (quote) joined += '"';
  }
  return joined;
}

std::vector<std::string> SplitArguments(const std::string& line) {
  // Blanks separate; double quotes group; 2n backslashes before a quote give
  // n backslashes, 2n+1 give n and a literal quote; other backslashes stay.
  std::vector<std::string> arguments;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') ++slashes, ++i;
        if (i < line.size() && line[i] == '"') {
          argument.append(slashes / 2, '\\');
          if (slashes % 2) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        argument += line[i++];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

int RunTaskEntry(int (*taskEntry)()) {
  int code;
  try {
    code = taskEntry();
  } catch (const TaskEnded& ended) {
    code = ended.exitCode;
  } catch (...) {
    // Nothing may escape the task; the program's own exits are caught above.
    screen::CloseScreen();  // the message goes to a terminal that is itself again
    std::fprintf(stderr, "korvex: the task ended by an unexpected exception\n");
    code = 255;
  }
  screen::CloseScreen();
  screen::RecordExit(code);
  return code;
}

}  // namespace kernel

int RunTask(int argc, char** argv, int (*taskEntry)()) {
  try {
    machine::LoadFromEnvironment();
    screen::StartFromEnvironment();
  } catch (const kernel::TaskEnded& ended) {
    return ended.exitCode;  // the script could not be read: already reported
  }
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  kernel::SetCommandLine(kernel::JoinArguments(arguments));
  return kernel::RunTaskEntry(taskEntry);
}

BOOL InitTask(TaskInfo& info) {
  auto& state = kernel::State();
  if (!state.startSucceeds) return FALSE;
  lstrcpyn(state.commandBuffer, state.commandLine.c_str(), sizeof state.commandBuffer);
  info.instance = kernel::OwnInstance();
  info.previousInstance = nullptr;
  info.commandLine = state.commandBuffer;
  info.showCommand = 1;  // SW_SHOWNORMAL
  info.stackSize = state.stackSize;
  return TRUE;
}

void WaitEvent(HINSTANCE) {}

UINT SetErrorMode(UINT mode) {
  UINT previous = kernel::State().errorMode;
  kernel::State().errorMode = mode;
  return previous;
}
