// WinExec: starts a program without a shell and without waiting for it. The
// command line is split as the platform splits it: the program is the first
// word (or a quoted path), the rest its arguments.
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "screen/screen.h"

extern char** environ;

namespace kernel {
namespace {

struct Starts {
  std::vector<StartedProgram> programs;
  std::vector<pid_t> children;
  bool spawn = true;
  UINT nextInstance = 0x40;
};

Starts& State() {
  static Starts state;
  return state;
}

// Children are never waited for by the program; reap those that ended so
// they do not linger.
void ReapChildren() {
  auto& children = State().children;
  for (auto it = children.begin(); it != children.end();) {
    if (waitpid(*it, nullptr, WNOHANG) == *it)
      it = children.erase(it);
    else
      ++it;
  }
}

bool IsRegularFile(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return true;
  struct stat info;
  return stat(slash == 0 ? "/" : hostPath.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

const std::vector<StartedProgram>& StartedPrograms() { return State().programs; }
void ForgetStartedPrograms() { State().programs.clear(); }
void SetSpawnPrograms(bool spawn) { State().spawn = spawn; }

}  // namespace kernel

namespace {

UINT StartProgram(LPCSTR commandLine);

}  // namespace

UINT WinExec(LPCSTR commandLine, UINT) {
  UINT result = StartProgram(commandLine);
  // Values below 32 are the platform's error codes: the start failed.
  if (result < 32) screen::RecordProgramStartFailed(commandLine ? commandLine : "", result);
  return result;
}

namespace {

UINT StartProgram(LPCSTR commandLine) {
  constexpr UINT kFileNotFound = 2, kPathNotFound = 3, kOutOfMemory = 0, kBadFormat = 11;
  if (!commandLine) return kFileNotFound;
  std::string line = commandLine;
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return kFileNotFound;
  std::string program, rest;
  if (line[start] == '"') {
    size_t close = line.find('"', start + 1);
    program = line.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    rest = close == std::string::npos ? "" : line.substr(close + 1);
  } else {
    size_t end = line.find_first_of(" \t", start);
    program = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest = end == std::string::npos ? "" : line.substr(end);
  }
  // A program named without extension is an .EXE.
  size_t nameStart = program.find_last_of("\\/:");
  if (program.find('.', nameStart == std::string::npos ? 0 : nameStart) == std::string::npos) program += ".EXE";

  std::vector<std::string> candidates = {program};
  if (program.find_first_of("\\/:") == std::string::npos)
    candidates.push_back(machine::WindowsFolder() + "\\" + program);
  std::string hostPath;
  bool folderFound = false;
  for (const auto& candidate : candidates) {
    auto mapped = machine::DosToHostPath(candidate);
    if (!mapped) continue;
    folderFound = folderFound || kernel::FolderExists(*mapped);
    if (kernel::IsRegularFile(*mapped)) {
      hostPath = *mapped;
      break;
    }
  }
  if (hostPath.empty()) return folderFound ? kFileNotFound : kPathNotFound;

  auto& state = kernel::State();
  kernel::StartedProgram started{commandLine, hostPath, kernel::SplitArguments(rest)};
  if (state.spawn) {
    kernel::ReapChildren();
    std::vector<char*> argv;
    argv.push_back(started.hostPath.data());
    for (auto& argument : started.arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The started program shares the machine, not this program's screen:
    // it must not read our script or write over our transcript.
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
      if (std::strncmp(*entry, "KORVEX_SCRIPT=", 14) != 0 && std::strncmp(*entry, "KORVEX_TRANSCRIPT=", 18) != 0)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    pid_t pid;
    int error = posix_spawn(&pid, hostPath.c_str(), nullptr, nullptr, argv.data(), environment.data());
    if (error == ENOMEM) return kOutOfMemory;
    if (error) return kBadFormat;
    state.children.push_back(pid);
  }
  screen::RecordProgramStart(started.commandLine, started.hostPath);
  state.programs.push_back(std::move(started));
  state.nextInstance = state.nextInstance >= 0xFFF0 ? 0x40 : state.nextInstance + 0x10;
  return state.nextInstance;
}

}  // namespace
