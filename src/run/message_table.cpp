// The message table: the stored message stream decoded once at start-up, the
// messages converted to ANSI, the main dialog template behind them unchanged.
#include "run/message_table.h"

#include <cstring>

#include "buffers/buffers.h"
#include "inflate/inflate.h"
#include "run/run.h"

namespace {
constexpr BYTE GuardLow = 0xDE;
constexpr BYTE GuardHigh = 0xAD;
}  // namespace

void DecodeMessageStream(const BYTE* stream, UINT size) {
  // While the blocks exist they are registered, so that a failure during the
  // decoding (FailWithMessage) frees them.
  BYTE* input = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, size));
  if (!input) FailBadHeader();
  Sfx.MemoryInputBlock = input;
  std::memcpy(input, stream, size);

  BYTE* output = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, MessageTableBytes));
  if (!output) FailBadHeader();
  Sfx.MemoryOutputBlock = output;
  output[MessageTableUsable] = GuardLow;
  output[MessageTableUsable + 1] = GuardHigh;

  Sfx.InputCount = static_cast<int16_t>(size);
  Sfx.InputCursor = input;
  Sfx.OutputCursor = output;
  Sfx.MemoryMode = 1;
  // A decoding error shows in the guard bytes or in the texts; the stream lies
  // in the prefix the self-check covers.
  Inflate();
  Sfx.MemoryMode = 0;

  // Output that reached the guards is refused: the table must end before them.
  if (output[MessageTableUsable] != GuardLow || output[MessageTableUsable + 1] != GuardHigh) {
    Sfx.InputCursor = nullptr;
    Sfx.OutputCursor = nullptr;
    FailBadHeader();
  }

  Sfx.InputCursor = nullptr;
  Sfx.MemoryInputBlock = nullptr;
  LocalFree(input);

  // Only the messages are OEM text; the template behind them is ANSI already.
  OemToAnsiBuff(reinterpret_cast<LPCSTR>(output), reinterpret_cast<LPSTR>(output), TemplateOffset);

  HGLOBAL handle = GlobalAlloc(GMEM_ZEROINIT, MessageTableBytes);
  LPSTR table = handle ? static_cast<LPSTR>(GlobalLock(handle)) : nullptr;
  if (!table) {
    Sfx.OutputCursor = nullptr;
    FailBadHeader();
  }
  std::memcpy(table, output, MessageTableBytes);
  Sfx.MessageTable = table;

  Sfx.OutputCursor = nullptr;
  Sfx.MemoryOutputBlock = nullptr;
  LocalFree(output);
}

void DecodeMessageTable() { DecodeMessageStream(MessageStream, MessageStreamSize); }

LPSTR GetMessageText(int n) { return Sfx.MessageTable + MessageOffsets[n]; }
