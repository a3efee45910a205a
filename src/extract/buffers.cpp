// The two ends of the buffers during an extraction run: InputBuffer refilled
// from the archive (across disks, decrypted), a full OutputBuffer written to
// the output file with CRC, progress and the cancel poll.
#include "base/abort.h"
#include "base/dialog_controls.h"
#include "base/messages.h"
#include "buffers/buffers.h"
#include "dosfs/dosfs.h"
#include "extract/extract.h"

namespace {
constexpr DWORD MeterStep = 65536;  // repaint the meter at most once per this many bytes
}  // namespace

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

void WriteOutputBlock() {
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

void JoinArchiveBuffers() { JoinBufferEnds({RefillInput, WriteOutputBlock}); }

void AllocateBuffers() {
  Sfx.SlideWindow = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, SLIDE_WINDOW_BYTES));
  if (!Sfx.SlideWindow) FailBadHeader();
  Sfx.InputBuffer = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_BYTES));
  if (!Sfx.InputBuffer) FailBadHeader();
  Sfx.OutputBuffer = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_BYTES));
  if (!Sfx.OutputBuffer) FailBadHeader();
  JoinArchiveBuffers();
}

void FlushRest() {
  // The last partial block of an entry: no progress accounting.
  if (Sfx.OutputCount == 0) return;
  UpdateCrc(Sfx.OutputBuffer, Sfx.OutputCount);
  CheckWrite(FileWrite(Sfx.OutputHandle, Sfx.OutputBuffer, Sfx.OutputCount));
}

void CheckWrite(int result) {
  if (result == -1 || result != Sfx.OutputCount) {
    wsprintfBounded(Sfx.MessageBuffer, MessageBufferBytes, GetMessageText(MSG_WRITE_ERROR), Sfx.EntryPathAnsi);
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
          int answer = MessageBox(Sfx.MainWindow, GetMessageText(MSG_CANCEL_QUESTION), ProductTitle,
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
