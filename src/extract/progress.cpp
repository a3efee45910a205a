// How far the run has come, as the main dialog shows it: the name of the file
// being decoded in the status line or on the meter, and the meter's percentage.
#include "base/dialog_controls.h"
#include "base/messages.h"
#include "dosfs/dosfs.h"
#include "extract/extract.h"

namespace {
constexpr UINT STATUS_TEXT_BYTES = 290;
}  // namespace

void CurrentFileText(LPSTR dest, size_t size) {
  // A name too long for the buffer is cut with the text.
  wsprintfBounded(dest, size, GetMessageText(MSG_DECOMPRESSING), NamePart(static_cast<LPCSTR>(Sfx.EntryPathAnsi)));
}

void ShowCurrentFile() {
  if (Sfx.MeterShown) return;  // the meter paints the same text itself
  char text[STATUS_TEXT_BYTES];
  CurrentFileText(text, sizeof text);
  SetDlgItemText(Sfx.MainWindow, ID_STATUS, text);
  InvalidateRect(GetDlgItem(Sfx.MainWindow, ID_STATUS), nullptr, FALSE);
}

WORD MeterPercentage() {
  DWORD total = Config().TotalSize;
  if (total == 0) return 0;
  return static_cast<WORD>(uint64_t{Sfx.BytesDone} * 100 / total);
}
