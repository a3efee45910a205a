// Reads and skips on the archive file, shared by the walker and decryption.
#pragma once
#include "base/sfx_state.h"

// One read of exactly count bytes from ArchiveHandle; false when fewer arrive.
bool ReadArchive(void* buffer, WORD count);
// Seeks forward from the current position; the result is not examined, since a
// skip past the end shows at the next read.
void SkipArchiveBytes(DWORD count);
