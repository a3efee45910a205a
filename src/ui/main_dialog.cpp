// The main dialog: names the archive, offers the target folder and the
// overwrite option, runs the extraction with its meter and shows the result.
#include "base/abort.h"
#include "base/messages.h"
#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "ui/centre_dialog.h"
#include "ui/ui.h"

namespace {

constexpr int ID_OVERWRITE = 102;
constexpr int ID_HELP = 104;
constexpr int ID_INTRO = 101;
constexpr int ID_FOLDER = 106;
constexpr int ID_UNUSED_CHECK = 111;
constexpr int ID_ABOUT = 112;
constexpr int ID_ARCHIVER = 113;
constexpr int ID_BROWSE = 115;
constexpr int INTRO_NAME_LIMIT = 24;  // longer names are replaced in the intro text
constexpr int FOLDER_LIMIT = 260;
constexpr UINT METER_DELAY_MS = 500;
constexpr DWORD METER_AT_ONCE_OFFSET_HIGH = 8;  // end records from 512 KB on

LPCSTR ArchiveName() { return NamePart(static_cast<LPCSTR>(Sfx.ModulePath)); }

void ShowFolder(HWND dialog) {
  if (Sfx.TargetFolder[0] == '\0') {
    // Found in the OEM environment or through DOS, shown as found.
    GetTempFolder(Sfx.TargetFolder);
  } else {
    if (lstrcmpi(Sfx.TargetFolder, ".") == 0) {
      GetCurrentFolder(Sfx.TargetFolder, PATH_FIELD);
      LongPathName(Sfx.TargetFolder, Sfx.TargetFolder);
    }
    OemToAnsi(Sfx.TargetFolder, Sfx.TargetFolder);
  }
  SetDlgItemText(dialog, ID_FOLDER, Sfx.TargetFolder);
}

BOOL InitMainDialog(HWND dialog) {
  char text[300];
  CentreOnScreen(dialog);
  DestroyWindow(GetDlgItem(dialog, ID_BROWSE));
  SendDlgItemMessage(dialog, ID_OVERWRITE, BM_SETCHECK, Sfx.OverwriteWithoutAsking, 0);
  if (HWND meter = GetDlgItem(dialog, ID_METER)) ShowWindow(meter, SW_HIDE);
  Sfx.ExtractionRunning = 0;

  // The program's own path in its long form, as the user knows the file.
  lstrcpyn(text, Sfx.ModulePath, sizeof text);
  AnsiToOem(text, text);
  LongPathName(Sfx.ModulePath, text);
  OemToAnsi(Sfx.ModulePath, Sfx.ModulePath);

  LPCSTR name = ArchiveName();
  LPCSTR introName = lstrlen(name) > INTRO_NAME_LIMIT ? GetMessageText(MSG_SELF_EXTRACTING_FILE) : name;
  wsprintf(text, GetMessageText(MSG_INTRO), introName);
  SetDlgItemText(dialog, ID_INTRO, text);
  wsprintf(text, "%s - %s", ProductTitle, name);
  SetWindowText(dialog, text);
  if (Config().Flags3 & FLAGS3_WINDOW_TITLE) {
    SetWindowText(dialog, Sfx.CustomTitle[0] ? Sfx.CustomTitle : GetMessageText(MSG_DEFAULT_TITLE));
  }

  SendDlgItemMessage(dialog, ID_FOLDER, EM_LIMITTEXT, FOLDER_LIMIT, 0);
  ShowFolder(dialog);
  Sfx.MainWindow = dialog;
  ShowWindow(GetDlgItem(dialog, ID_UNUSED_CHECK), SW_HIDE);
  SetDlgItemText(dialog, ID_STATUS, "");
  if (Sfx.Unattended) PostMessage(dialog, WM_COMMAND, IDOK, 0);
  return TRUE;
}

void EnableUnzip(HWND dialog, BOOL enable) { EnableWindow(GetDlgItem(dialog, IDOK), enable); }

// The meter is shown at once for large or spanned archives, else only when a
// run is still young half a second after its start (the timer decides).
void PrepareMeter(HWND dialog) {
  Sfx.MeterShown = 0;
  HWND meter = GetDlgItem(dialog, ID_METER);
  if (!meter) return;
  SendMessage(meter, MTR_SETPOS, 0, 0);
  SendMessage(meter, MTR_SETRANGE, 100, 0);
  Sfx.MeterTimer = 0;
  // The size is measured from the start of the archive: the program in front
  // of it is far larger than the 512 KB that call for the meter at once.
  const SfxConfig& config = Config();
  DWORD endInArchive = config.EndRecordOffset > config.ZipStart ? config.EndRecordOffset - config.ZipStart : 0;
  if (HIWORD(endInArchive) < METER_AT_ONCE_OFFSET_HIGH && !Sfx.Spanning) {
    Sfx.MeterTimer = SetTimer(dialog, METER_TIMER_ID, METER_DELAY_MS, nullptr);
  }
  if (Sfx.MeterTimer == 0) {
    ShowWindow(GetDlgItem(dialog, ID_STATUS), SW_HIDE);
    ShowWindow(meter, SW_SHOW);
    Sfx.MeterShown = 1;
  }
}

void Repaint() {
  InvalidateRect(Sfx.MainWindow, nullptr, FALSE);
  UpdateWindow(Sfx.MainWindow);
}

void Unzip(HWND dialog) {
  SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
  SendDlgItemMessage(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessage(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EnableUnzip(dialog, FALSE);
  Sfx.OverwriteWithoutAsking = static_cast<WORD>(SendDlgItemMessage(dialog, ID_OVERWRITE, BM_GETCHECK, 0, 0));
  GetDlgItemText(dialog, ID_FOLDER, Sfx.TargetFolder, PATH_FIELD);
  AnsiToOem(Sfx.TargetFolder, Sfx.TargetFolder);
  if (Sfx.TargetFolder[0] == '\0') {
    MessageBox(dialog, GetMessageText(MSG_NO_FOLDER), ProductTitle, MB_ICONHAND);
    EnableUnzip(dialog, TRUE);
    return;
  }
  SetDlgItemText(dialog, ID_STATUS, "");
  PrepareMeter(dialog);
  Sfx.BytesDone = 0;
  Sfx.BytesShown = 0;
  if (!AskPassword(dialog)) {
    EnableUnzip(dialog, TRUE);
    return;
  }
  Sfx.FilesExtracted = 0;
  int code = RunExtraction();

  if (Sfx.MeterTimer != 0) KillTimer(dialog, METER_TIMER_ID);
  Sfx.MeterTimer = 0;
  SendDlgItemMessage(dialog, ID_METER, MTR_SETPOS, 100, 0);
  Repaint();
  HWND meter = GetDlgItem(dialog, ID_METER);
  if (meter && Sfx.MeterShown) {
    ShowWindow(meter, SW_HIDE);
    ShowWindow(GetDlgItem(dialog, ID_STATUS), SW_SHOW);
    Sfx.MeterShown = 0;
  }
  Repaint();
  SetDlgItemText(dialog, ID_STATUS, "");

  if (code != 0) {
    SetDlgItemText(dialog, ID_STATUS, GetMessageText(MSG_RUN_CANCELLED));
    EndDialog(dialog, 1);
  } else {
    char text[300];
    wsprintf(text, GetMessageText(MSG_FILES_EXTRACTED), static_cast<int>(Sfx.FilesExtracted));
    SetDlgItemText(dialog, ID_STATUS, text);
    if (Sfx.Unattended) {
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    } else {
      MessageBox(Sfx.MainWindow, text, ProductTitle, MB_OK);
    }
  }
  EnableUnzip(dialog, TRUE);
}

void ShowHelp() {
  char text[500];  // a very long archive name is cut with the text
  wsprintf(text, GetMessageText(MSG_HELP), ArchiveName());
  MessageBox(Sfx.MainWindow, text, ProductTitle, MB_OK);
}

void ShowAbout(HWND dialog) {
  char text[512];
  wsprintf(text, GetMessageText(MSG_ABOUT));
  MessageBox(dialog, text, ProductTitle, MB_OK);
}

// Half a second into a run: show the meter if the run has far to go.
void MeterTimerTick(HWND dialog) {
  if (GetLastActivePopup(dialog) != dialog) return;  // a question is open; try again later
  if (Sfx.MeterTimer != 0) {
    KillTimer(dialog, METER_TIMER_ID);
    Sfx.MeterTimer = 0;
  }
  HWND meter = GetDlgItem(dialog, ID_METER);
  if (meter && Sfx.ExtractionRunning && Sfx.BytesDone < Config().TotalSize / 3) {
    ShowWindow(GetDlgItem(dialog, ID_STATUS), SW_HIDE);
    Sfx.MeterShown = 1;
    ShowWindow(meter, SW_SHOW);
    InvalidateRect(meter, nullptr, FALSE);
  }
}

}  // namespace

BOOL MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return InitMainDialog(dialog);
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          Unzip(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
        case ID_HELP:
          ShowHelp();
          return TRUE;
        case ID_ABOUT:
          ShowAbout(dialog);
          return TRUE;
        case ID_ARCHIVER:
          if (StartArchiver()) EndDialog(dialog, 1);
          return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (wParam != METER_TIMER_ID) return FALSE;
      MeterTimerTick(dialog);
      return TRUE;
  }
  return FALSE;
}
