// Sizes of entries written as a stream. A writer that cannot seek back sets
// flag bit 3 and leaves the CRC and sizes of the local header zero (or at the
// 64-bit marker); only the central directory, behind all the data, has them.
#pragma once
#include "sfx_state.h"

// Whether the current local header lacks the values that only the data
// descriptor and the central directory carry.
bool LocalHeaderLacksSizes();
// Fills CRC-32 and sizes of CurrentHeader from the central header of the
// entry whose local header starts at headerStart (a file offset). Leaves the
// archive positioned where it was. Nothing changes when no central header
// names the entry.
void TakeSizesFromCentralDirectory(DWORD headerStart);
// Forgets what an earlier run learnt about the central directory.
void ForgetCentralDirectory();
