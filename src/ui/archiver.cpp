// "&Korvex starten": starts the archiver the user's WIN.INI associates with
// ZIP files on the program's own file, instead of extracting here.
#include "base/abort.h"
#include "base/messages.h"
#include "dosfs/dosfs.h"
#include "ui/ui.h"

namespace {

constexpr int COMMAND_LINE_BYTES = 262;
constexpr int PROFILE_LIMIT = 261;

int ArchiverNotFound() {
  MessageBox(Sfx.MainWindow, GetMessageText(MSG_ARCHIVER_NOT_FOUND), ProductTitle, MB_OK);
  return 0;
}

}  // namespace

int StartArchiver() {
  if (GetKeyState(VK_SHIFT) < 0) return ArchiverNotFound();
  char commandLine[COMMAND_LINE_BYTES];
  if (GetProfileString(GetMessageText(MSG_ASSOCIATIONS_SECTION), "zip", "", commandLine, PROFILE_LIMIT) == 0)
    return ArchiverNotFound();

  // The association names the program, perhaps followed by arguments: keep the program.
  char* cut = commandLine;
  while (*cut != '\0' && *cut != ' ') ++cut;
  *cut = '\0';
  if (lstrcmpi(NamePart(commandLine), GetMessageText(MSG_ARCHIVER_NAME)) == 0) return ArchiverNotFound();

  // The short form has no blanks, so the archiver gets the file as one argument.
  // ModulePath is ANSI; the DOS name services work in OEM.
  char ownFile[COMMAND_LINE_BYTES];
  AnsiToOem(Sfx.ModulePath, ownFile);
  ShortPathName(ownFile, ownFile);
  OemToAnsi(ownFile, ownFile);
  int programLength = static_cast<int>(cut - commandLine);
  if (programLength + 1 + lstrlen(ownFile) >= COMMAND_LINE_BYTES) return 0;  // does not fit: not started
  *cut = ' ';
  lstrcpy(cut + 1, ownFile);

  // The parts of a spanned set on the disks are .ZIP files: open that instead of the .EXE.
  BYTE flags2 = Config().Flags2;
  if ((flags2 & FLAGS2_SPANNING) && !(flags2 & FLAGS2_SPAN_EXE)) {
    int length = lstrlen(commandLine);
    lstrcpy(commandLine + length - 3, "zip");
  }
  return WinExec(commandLine, SW_SHOWNORMAL) > 32 ? 1 : 0;
}
