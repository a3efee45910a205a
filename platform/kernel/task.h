// The stand-in's own view of the running task: how DOS function 4Ch ends it.
#pragma once

namespace kernel {
// Ends the task with the exit code: unwinds to RunTask, which returns the code.
[[noreturn]] void EndTask(int exitCode);
}  // namespace kernel
