// Host and test controls of the DOS module: the record of the functions the
// program issued, and the task's file handles.
#pragma once
#include <vector>
#include "types.h"

namespace dos {

// Handles per task, as the platform gives a task 20; 0, 1 and 2 are the
// predefined standard input, output and error (the host's), so a program
// can have 17 files open at once.
constexpr int kHandleCount = 20;

// The trace lists each function issued while it is on: AX for the 71xxh and
// 57xxh families, else AH (so 0x716C, 0x3D, 0x4E). Off at start.
void StartTrace();  // clears the record and starts recording
void StopTrace();
const std::vector<WORD>& Trace();

// Closes every file the program left open and puts handles 0-2 back; the
// disk transfer address returns to its default. Loading another machine
// does the same at the next DOS call.
void ResetDos();
int OpenFileCount();  // files open through DOS, not counting 0-2

}  // namespace dos
