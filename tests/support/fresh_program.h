// The extractor in-process on the real stand-in, as the in-process tests and
// the fuzz targets set it up: a freshly started machine, and the program's
// state as its start-up leaves it for decoding and extracting.
#pragma once
#include <string>

#include "dos/dos_control.h"
#include "extract/extract.h"
#include "kernel/heap_control.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "run/run.h"
#include "screen/screen.h"

namespace sfxtest {

// The machine of the profile (INI text; empty = the default machine) with DOS,
// both heaps, the modules and the started programs reset, the screen answering
// from the script, and the program's state as freshly loaded.
inline void FreshMachine(const std::string& profile, const std::string& script = "") {
  ResetSfxState();
  machine::Load(profile);
  dos::ResetDos();
  kernel::ResetLocalHeap();
  kernel::ResetGlobalHeap();
  kernel::ResetModules();
  kernel::ForgetStartedPrograms();
  screen::UseScript(script);
}

// What start-up gives every decoding: the CRC table, the buffers (joined to the
// archive and the output file), the message buffer and the message table.
inline void StartedProgram() {
  static char messageBuffer[MessageBufferBytes];
  BuildCrcTable();
  AllocateBuffers();
  Sfx.MessageBuffer = messageBuffer;
  DecodeMessageTable();
}

}  // namespace sfxtest
