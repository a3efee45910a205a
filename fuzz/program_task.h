// The whole program in-process, once per input: a fresh task on the
// sandbox's machine (drive C: only), its own file C:\SETUP.EXE, the headless
// screen answering from a script. No fake platform: the real stand-in runs.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos_control.h"
#include "kernel/heap_control.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "run/run.h"
#include "sandbox.h"
#include "support/fresh_program.h"
#include "screen/screen.h"

namespace kxfuzz {

constexpr size_t kRecordBytes = sizeof(SfxConfig);

// Everything one run leaves behind, undone: the machine, both heaps, the
// files and modules, the program's state and its loaded record.
inline void FreshTask(const std::string& script, const std::string& commandLine) {
  Sandbox& sandbox = TheSandbox();
  sandbox.Clear();
  sfxtest::FreshMachine(sandbox.Profile(), script);
  kernel::SetSpawnPrograms(false);
  kernel::SetTaskStart(true);
  kernel::SetCommandLine(commandLine);
  kernel::SetModulePath((sandbox.Root() / "SETUP.EXE").string());
}

// The program's file: what the builder made of it, written as C:\SETUP.EXE.
inline void WriteProgramFile(const std::string& bytes) {
  std::ofstream(TheSandbox().Root() / "SETUP.EXE", std::ios::binary) << bytes;
}

// With KX_FUZZ_SHOW set, what a run did: its transcript and the files on drive C:.
inline void ShowRun() {
  if (!std::getenv("KX_FUZZ_SHOW")) return;
  for (const auto& line : screen::TranscriptLines()) std::fprintf(stderr, "%s\n", line.c_str());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TheSandbox().Root()))
    std::fprintf(stderr, "C: %s\n", entry.path().lexically_relative(TheSandbox().Root()).c_str());
}

inline bool DialogWasShown() {
  for (const auto& line : screen::TranscriptLines())
    if (line.find("\"dialog_open\"") != std::string::npos) return true;
  return false;
}

// Runs the task to its end. A program that got as far as its main dialog
// shuts down in order whatever happens then: every block of both heaps and
// every file is given back. (Before the dialog it ends at once and leaves
// that to the system, as a task's memory goes with it.)
inline int RunTask() {
  int code = kernel::RunTaskEntry(TaskEntry);
  ShowRun();
  if (!std::filesystem::is_empty(TheSandbox().HostTemp())) {
    std::fprintf(stderr, "the run left something in the host's temporary folder\n");
    std::abort();
  }
  if (code != screen::kExitOutOfInput && DialogWasShown() &&
      (kernel::LocalHeapBlocksInUse() != 0 || kernel::GlobalHeapBlocksInUse() != 0 || dos::OpenFileCount() != 0)) {
    std::fprintf(stderr, "the task ended (%d) with %zu local and %zu global blocks and %d files in use\n", code,
                 kernel::LocalHeapBlocksInUse(), kernel::GlobalHeapBlocksInUse(), dos::OpenFileCount());
    std::abort();
  }
  return code;
}

inline void Quiet() {
  screen::SetQuiet(true);
  machine::SetQuietWarnings(true);
}

}  // namespace kxfuzz
