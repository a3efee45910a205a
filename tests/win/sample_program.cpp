// A small program built only on the stand-in: it greets with a box, shows a
// dialog from a hand-made template, and reports what the user typed. The
// end-to-end test drives it with a script and reads its transcript.
#include <cstring>

#include "kernel/task.h"
#include "template_builder.h"
#include "win16.h"

namespace {

// Holds the typed folder; 261 bytes is room for the 260 characters that EM_LIMITTEXT allows plus
// the terminator.
char folder[261];

BOOL SampleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // Prefills the folder field and caps its length to fit folder.
      SetDlgItemText(dialog, 106, "C:\\TEMP");
      SendDlgItemMessage(dialog, 106, EM_LIMITTEXT, 260, 0);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        GetDlgItemText(dialog, 106, folder, sizeof folder);
        char text[300];
        // Reports the folder and the check box state from BM_GETCHECK on 102 in a box, then ends
        // the dialog with 1.
        wsprintf(text, "Ziel: %s, \xDC" "berschreiben: %d", folder,
                 static_cast<int>(SendDlgItemMessage(dialog, 102, BM_GETCHECK, 0, 0)));
        MessageBox(dialog, text, "Probe", MB_OK | MB_ICONASTERISK);
        EndDialog(dialog, 1);
      } else if (wParam == IDCANCEL) {
        EndDialog(dialog, 0);
      } else if (wParam == 113) {
        // WinExec results above 32 mean success; only then does the dialog end with 2, otherwise
        // it stays open.
        if (WinExec("TOOL.EXE -x", SW_SHOWNORMAL) > 32) EndDialog(dialog, 2);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

int SampleTask() {
  TaskInfo info{};
  // If task setup fails the program exits with 255.
  if (!InitTask(info)) return 255;
  char greeting[200];
  wsprintf(greeting, "Befehlszeile: %s", info.commandLine);
  // Any answer other than OK to the greeting exits with 1 before the dialog is shown.
  if (MessageBox(nullptr, greeting, "Probe", MB_OKCANCEL) != IDOK) return 1;
  TemplateBuilder t(kDialogStyle, 20, 20, 200, 70, "Probe - Auswahl");
  t.Item(6, 6, 60, 8, 105, WS_CHILD | WS_VISIBLE, 0x82, "&Ordner:")
      .Item(6, 16, 130, 12, 106, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0x81, "")
      .Item(6, 34, 130, 10, 102, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0x80, "\xDC&" "berschreiben")
      .Item(144, 6, 50, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "&Unzip")
      .Item(144, 24, 50, 14, 113, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0x80, "&Werkzeug")
      .Item(144, 42, 50, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0x80, "Sch&lie\xDF" "en");
  HGLOBAL block = t.Global();
  int result = DialogBoxIndirect(info.instance, block, nullptr, SampleDialogProc);
  GlobalFree(block);
  // Offsetting by 10 makes Cancel, Unzip and the tool exit with 10, 11 and 12, apart from the
  // early exits 1 and 255.
  return 10 + result;
}

}  // namespace

int main(int argc, char** argv) { return RunTask(argc, argv, SampleTask); }
