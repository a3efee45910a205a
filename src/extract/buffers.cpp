// Input and output buffering between the archive, the decoders and the output
// file: compressed bytes one at a time from InputBuffer, decoded bytes through
// OutputBuffer with CRC, progress and the cancel poll; and the memory mode in
// which the built-in texts are decoded from one block into another.
#include <cstring>

#include "extract/extract.h"
#include "extract/window_trace.h"
#include "dosfs/dosfs.h"
#include "run/run.h"
#include "ui/ui.h"

namespace {
constexpr DWORD MeterStep = 65536;  // repaint the meter at most once per this many bytes
constexpr int WriteErrorMessage = 34;
constexpr int CancelQuestionMessage = 10;
constexpr size_t MessageBufferBytes = 500;
}  // namespace

WORD NextInputByte(WORD& out) {
  // A count at or below zero is an empty block; a memory block is never refilled.
  if (Sfx.InputCount <= 0) {
    if (Sfx.MemoryMode || RefillInput() == 0) return 0;
  }
  out = *Sfx.InputCursor++;
  Sfx.InputCount--;
  return 8;
}

WORD RefillInput() {
  DWORD remaining = Sfx.CurrentHeader.CompressedSize;  // a field of a packed record: copied, not referenced
  if (remaining == 0) {
    Sfx.InputCount = 0;
    return 0;
  }
  int request = remaining > IO_BLOCK ? IO_BLOCK : static_cast<int>(remaining);
  int got = FileRead(Sfx.ArchiveHandle, Sfx.InputBuffer, static_cast<WORD>(request));
  if (Sfx.Spanning && got != -1 && got != request) {
    // This disk's part has ended: go on with the next disk. Bytes that did
    // arrive stay; a short read on the new disk is accepted as well.
    RequestDisk(Sfx.CurrentDisk + 1, Sfx.SpanFileIsExe);
    if (got == 0) got = FileRead(Sfx.ArchiveHandle, Sfx.InputBuffer, static_cast<WORD>(request));
    if (got != -1) request = got;
  }
  if (got != request) ReportReadError(2);
  Sfx.CurrentHeader.CompressedSize = remaining - static_cast<DWORD>(got);
  Sfx.InputCursor = Sfx.InputBuffer;
  Sfx.InputCount = static_cast<int16_t>(got);
  if (Sfx.EntryEncrypted) {
    for (int i = 0; i < got; i++) {
      BYTE plain = static_cast<BYTE>(Sfx.InputBuffer[i] ^ DecryptByte());
      Sfx.InputBuffer[i] = plain;
      UpdateKeys(plain);
    }
  }
  return static_cast<WORD>(got);
}

void (*WindowFlushObserver)(WORD n) = nullptr;

void FlushWindow(WORD n) {
  if (WindowFlushObserver) WindowFlushObserver(n);
  // Memory-mode output never runs past its block: a stored stream that
  // decodes to more than the block holds is refused as a damaged header.
  if (Sfx.MemoryMode && Sfx.MemoryOutputBlock) {
    UINT used = static_cast<UINT>(Sfx.OutputCursor - Sfx.MemoryOutputBlock);
    UINT size = LocalSize(Sfx.MemoryOutputBlock);
    if (used > size || n > size - used) {
      Sfx.MemoryMode = 0;
      Sfx.InputCursor = nullptr;
      Sfx.OutputCursor = nullptr;
      FailBadHeader();
    }
  }
  const BYTE* source = Sfx.SlideWindow;
  UINT left = n;
  while (left > 0) {
    UINT piece = IO_BLOCK - Sfx.OutputCount;
    if (piece > left) piece = left;
    std::memcpy(Sfx.OutputCursor, source, piece);
    Sfx.OutputCursor += piece;
    Sfx.OutputCount = static_cast<WORD>(Sfx.OutputCount + piece);
    if (Sfx.OutputCount == IO_BLOCK) FlushOutput();
    source += piece;
    left = static_cast<UINT>(left - piece);
  }
}

void FlushOutput() {
  if (Sfx.MemoryMode) {
    // The cursor stays where it is, so the output piles up in one block.
    Sfx.OutputCount = 0;
    return;
  }
  Sfx.BytesDone += Sfx.OutputCount;
  if (Sfx.BytesDone >= static_cast<DWORD>(Sfx.BytesShown + MeterStep)) {
    Sfx.BytesShown = Sfx.BytesDone;
    if (Sfx.MeterShown) SendDlgItemMessage(Sfx.MainWindow, ID_METER, MTR_SETPOS, MeterPercentage(), 0);
    InvalidateRect(GetDlgItem(Sfx.MainWindow, ID_METER), nullptr, FALSE);
    UpdateWindow(Sfx.MainWindow);
  }
  UpdateCrc(Sfx.OutputBuffer, Sfx.OutputCount);
  CheckWrite(FileWrite(Sfx.OutputHandle, Sfx.OutputBuffer, Sfx.OutputCount));
  Sfx.OutputCursor = Sfx.OutputBuffer;
  Sfx.OutputCount = 0;
}

void FlushRest() {
  // The last partial block of an entry: no progress accounting.
  if (Sfx.OutputCount == 0) return;
  UpdateCrc(Sfx.OutputBuffer, Sfx.OutputCount);
  CheckWrite(FileWrite(Sfx.OutputHandle, Sfx.OutputBuffer, Sfx.OutputCount));
}

void CheckWrite(int result) {
  if (result == -1 || result != Sfx.OutputCount) {
    wsprintfBounded(Sfx.MessageBuffer, MessageBufferBytes, GetMessageText(WriteErrorMessage), Sfx.EntryPathAnsi);
    FailWithMessage(Sfx.MessageBuffer);
  }
  if (PollCancel() == 1) Abort(ABORT_FAILED);
}

WORD PollCancel() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    switch (msg.message) {
      case WM_SETCURSOR:
      case WM_NCMOUSEMOVE:
      case WM_MOUSEMOVE:
        SetCursor(Sfx.WaitCursor);
        break;
      case WM_CHAR:
        if (!(static_cast<DWORD>(msg.lParam) & 0x80000000u)) break;  // a typed character: dropped
        [[fallthrough]];
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK:
      case WM_KEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // A click or key in the dialog is the user's wish to stop; elsewhere it is ignored.
        if (msg.hwnd == Sfx.MainWindow || GetParent(msg.hwnd) == Sfx.MainWindow) {
          int answer = MessageBox(Sfx.MainWindow, GetMessageText(CancelQuestionMessage), ProductTitle,
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
          return answer == IDYES ? 1 : 0;
        }
        break;
      default:
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        break;
    }
  }
  return 0;
}

WORD MeterPercentage() {
  DWORD total = Config().TotalSize;
  if (total == 0) return 0;
  return static_cast<WORD>(uint64_t{Sfx.BytesDone} * 100 / total);
}
