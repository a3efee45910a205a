// Host and test controls of the task: how it ends, which file it runs from,
// which modules are loaded, what it started.
#pragma once
#include <string>
#include <vector>
#include "types.h"

namespace kernel {

// What kernel::EndTask throws; RunTask catches it and returns the code. Tests
// that run program code in-process catch it where RunTask would.
struct TaskEnded {
  int exitCode;
};

// Runs a task entry as RunTask does once the machine and the screen are set
// up: catches the end of the task, records the exit code in the transcript
// and returns it.
int RunTaskEntry(int (*taskEntry)());

// The command line InitTask reports (RunTask sets it from the host's arguments).
void SetCommandLine(const std::string& commandLine);
// Joins arguments as the platform hands them to a task: single blanks between
// them, an argument containing a blank (or nothing at all) in double quotes.
std::string JoinArguments(const std::vector<std::string>& arguments);
// Splits a command tail into arguments as the platform's C runtime does.
std::vector<std::string> SplitArguments(const std::string& commandLine);
// Makes InitTask fail, or report another stack size (default 8192).
void SetTaskStart(bool succeeds, WORD stackSize = 8192);

// The program's own file as a host path; empty = /proc/self/exe.
void SetModulePath(const std::string& hostPath);
// A further loaded module (a running program or library) by module name and
// DOS path, as GetModuleHandle and GetModuleFileName see it.
void AddLoadedModule(const std::string& moduleName, const std::string& dosPath);
// Forgets added modules, the 3-D controls library and its recorded calls.
void ResetModules();
// Calls made into the 3-D controls library, e.g. "Ctl3dRegister".
const std::vector<std::string>& Ctl3dCalls();
UINT CurrentErrorMode();

// Programs that WinExec started: the host program and its arguments.
struct StartedProgram {
  std::string commandLine;  // as the program passed it (ANSI)
  std::string hostPath;
  std::vector<std::string> arguments;
};
const std::vector<StartedProgram>& StartedPrograms();
void ForgetStartedPrograms();
// Whether WinExec really spawns the host program (default) or only records it.
void SetSpawnPrograms(bool spawn);

}  // namespace kernel
