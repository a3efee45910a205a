// The task entry and the run sequence from start-up to exit: allocation of the
// text blocks, validation of the program's own file, the start-up questions,
// the main dialog, and the cleanup.
#include <cstring>

#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "run/run.h"
#include "ui/ui.h"

namespace {

constexpr UINT CUSTOM_TITLE_BYTES = 65;
constexpr UINT INFO_TEXT_BYTES = 512;
// The tail's strings are copied into these blocks as they stand.
static_assert(CUSTOM_TITLE_BYTES > TailStringLimit[TAIL_TITLE] && INFO_TEXT_BYTES > TailStringLimit[TAIL_INFO]);
constexpr DWORD DIALOG_TEMPLATE_BYTES = 1024;
constexpr WORD WINDOWS_95_VERSION = 0x5F03;  // major 3, minor 95
constexpr int LONG_NAME_QUESTION = 0x24;     // MB_ICONQUESTION | MB_YESNO

// Ends the task through DOS function 4Ch with the code in AL.
int EndTaskWith(int code) {
  DosRegisters regs;
  regs.ax = static_cast<WORD>(0x4C00 | (code & 0xFF));
  DOS3Call(regs);
  return code;  // not reached: the DOS call ends the task
}

// A zero-filled global block, locked; null (with nothing left allocated) on failure.
LPSTR AllocateTextBlock(UINT bytes) {
  HGLOBAL handle = GlobalAlloc(GMEM_ZEROINIT, bytes);
  if (!handle) return nullptr;
  auto* text = static_cast<LPSTR>(GlobalLock(handle));
  if (!text) GlobalFree(handle);
  return text;
}

void FreeTextBlock(LPSTR& text) {
  if (!text) return;
  HGLOBAL handle = GlobalHandle(text);
  GlobalUnlock(handle);
  GlobalFree(handle);
  text = nullptr;
}

void FreeTextBlocks() {
  FreeTextBlock(Sfx.CustomTitle);
  FreeTextBlock(Sfx.InfoText);
  FreeTextBlock(Sfx.MessageBuffer);
}

// The three text blocks the whole run relies on. When memory is that short the
// program cannot go on: it gives back what it got, says so, and ends.
bool AllocateTextBlocks() {
  Sfx.CustomTitle = AllocateTextBlock(CUSTOM_TITLE_BYTES);
  if (Sfx.CustomTitle) Sfx.InfoText = AllocateTextBlock(INFO_TEXT_BYTES);
  if (Sfx.InfoText) Sfx.MessageBuffer = AllocateTextBlock(MessageBufferBytes);
  if (Sfx.MessageBuffer) return true;
  FreeTextBlocks();
  return false;
}

UINT StartupPromptStyle() {
  WORD flags3 = Config().Flags3;
  if (!(flags3 & FLAGS3_PROMPT_QUESTION)) return MB_OK;
  return (flags3 & FLAGS3_PROMPT_OKCANCEL) ? MB_OKCANCEL : MB_YESNO;
}

// The builder's start-up prompt; false when the user declined to go on.
bool ShowStartupPrompt() {
  if (!Sfx.StartupPrompt) return true;
  LPCSTR caption = ProductTitle;
  if ((Config().Flags & FLAGS_CUSTOM_TITLE) && Sfx.CustomTitle[0]) caption = Sfx.CustomTitle;
  int answer = MessageBox(nullptr, Sfx.StartupPrompt, caption, StartupPromptStyle());
  if (answer == IDNO || answer == IDCANCEL) return false;
  LocalFree(Sfx.StartupPrompt);
  Sfx.StartupPrompt = nullptr;
  return true;
}

// Steps from validation to the configured state; false means the program ends here.
bool PrepareRun(LPSTR commandLine, WORD versionWord) {
  OpenAndValidate();
  if (HasInfoOption(commandLine)) {
    MessageBox(nullptr, Sfx.InfoText, ProductTitle, MB_OK);
    return false;
  }
  if (versionWord == WINDOWS_95_VERSION) Sfx.Windows95 = 1;
  const SfxConfig& config = Config();
  if (config.Complete == 0) {
    MessageBox(nullptr, GetMessageText(MSG_INCOMPLETE_ARCHIVE), ProductTitle, MB_ICONHAND);
    return false;
  }
  UseCtl3d(config.Flags & FLAGS_CTL3D, Sfx.Instance);
  Sfx.OverwriteWithoutAsking = (config.Flags & FLAGS_OVERWRITE) ? 1 : 0;
  Sfx.EntryEncrypted = (config.Flags2 & FLAGS2_ENCRYPTED) ? 1 : 0;
  RegisterMeterClass(Sfx.Instance);
  if (!ShowStartupPrompt()) return false;
  if (config.Flags2 & FLAGS2_UNATTENDED) Sfx.Unattended = 1;
  ParseCommandLine(commandLine);
  if (!VolumeHasLongNames() && (config.Flags & FLAGS_LFN_WARNING)) {
    if (MessageBox(nullptr, GetMessageText(MSG_LONG_NAME_WARNING), ProductTitle, LONG_NAME_QUESTION) != IDYES) return false;
  }
  return true;
}

void FreeRunBuffer(BYTE*& buffer) {
  if (buffer) LocalFree(buffer);
  buffer = nullptr;
}

void ShutDown() {
  UseCtl3d(0, Sfx.Instance);
  ReleaseRunResources();
  FreeTextBlocks();
  FreeTextBlock(Sfx.MessageTable);
  // The password serves every run of this program; it goes with the program.
  FreeTextBlock(Sfx.Password);
}

}  // namespace

int TaskEntry() {
  TaskInfo task{};
  if (!InitTask(task) || task.stackSize + 256 > 65535) return EndTaskWith(255);
  WaitEvent(nullptr);
  if (!InitApp(task.instance)) return EndTaskWith(255);
  return EndTaskWith(MainRoutine(task.instance, task.previousInstance, task.commandLine, task.showCommand));
}

WORD MainRoutine(HINSTANCE instance, HINSTANCE, LPSTR commandLine, WORD) {
  Sfx.WaitCursor = LoadCursor(nullptr, IDC_WAIT);
  Sfx.ArrowCursor = LoadCursor(nullptr, IDC_ARROW);
  Sfx.Instance = instance;
  SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
  WORD versionWord = LOWORD(GetVersion());
  if (!AllocateTextBlocks()) {
    MessageBox(nullptr, OutOfMemoryText, ProductTitle, MB_ICONHAND);
    return 0;
  }
  GetModuleFileName(Sfx.Instance, Sfx.ModulePath, PATH_FIELD);
  LongPathName(Sfx.ModulePath, Sfx.ModulePath);
  OemToAnsi(Sfx.ModulePath, Sfx.ModulePath);

  HGLOBAL dialogBlock = nullptr;
  // The start-up catch point. Before the dialog an abort ends the program at
  // once (its box has been shown). The only abort that can leave the dialog
  // (no memory for the password dialog) unwinds through it; the dialog is then
  // gone and the program shuts down as after a closed dialog.
  try {
    if (!PrepareRun(commandLine, versionWord)) return 0;
    dialogBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DIALOG_TEMPLATE_BYTES);
    void* dialogTemplate = dialogBlock ? GlobalLock(dialogBlock) : nullptr;
    if (dialogTemplate) {
      std::memcpy(dialogTemplate, GetMessageText(MSG_MAIN_DIALOG_TEMPLATE), DIALOG_TEMPLATE_BYTES);
      DialogBoxIndirect(Sfx.Instance, dialogBlock, nullptr, MainDialogProc);
    }
  } catch (const AbortSignal&) {
    if (!dialogBlock) return 0;
    Sfx.MainWindow = nullptr;
  }
  if (dialogBlock) {
    GlobalUnlock(dialogBlock);
    GlobalFree(dialogBlock);
  }
  ShutDown();
  return 0;
}

void OpenAndValidate() {
  BuildCrcTable();
  OpenOwnArchive();
  const SfxConfig& config = Config();
  if (config.SelfCrc != 0) CheckSelfCrc(&config, config.SelfCrc, config.ZipStart);
  Sfx.Spanning = (config.Flags2 & FLAGS2_SPANNING) ? 1 : 0;
  Sfx.SpanFileIsExe = (config.Flags2 & FLAGS2_SPAN_EXE) ? 1 : 0;
  AllocateBuffers();
  DecodeMessageTable();
  if (Sfx.Spanning) RequestDisk(1, 1);
  ReadSettingsTail();
  if (!Sfx.Spanning && config.EndRecordOffset != 0) CheckEndRecord();
}

void UseCtl3d(int attach, HINSTANCE instance) {
  using Ctl3dEntry = BOOL (*)(HINSTANCE);
  if (Sfx.Windows95) return;
  if (!attach) {
    if (Sfx.Ctl3dRegistered) reinterpret_cast<Ctl3dEntry>(Sfx.Ctl3dUnregisterEntry)(instance);
    return;
  }
  Sfx.Ctl3dLibrary = LoadLibrary("CTL3DV2.DLL");
  if (!LibraryLoaded(Sfx.Ctl3dLibrary)) Sfx.Ctl3dLibrary = LoadLibrary("CTL3D.DLL");
  if (!LibraryLoaded(Sfx.Ctl3dLibrary)) return;
  FARPROC autoSubclass = GetProcAddress(Sfx.Ctl3dLibrary, "Ctl3dAutoSubclass");
  FARPROC registerEntry = GetProcAddress(Sfx.Ctl3dLibrary, "Ctl3dRegister");
  Sfx.Ctl3dUnregisterEntry = GetProcAddress(Sfx.Ctl3dLibrary, "Ctl3dUnregister");
  if (!autoSubclass || !registerEntry || !Sfx.Ctl3dUnregisterEntry) {
    Sfx.Ctl3dLibrary = nullptr;
    return;
  }
  Sfx.Ctl3dRegistered = 1;
  reinterpret_cast<Ctl3dEntry>(registerEntry)(instance);
  reinterpret_cast<Ctl3dEntry>(autoSubclass)(instance);
}

void ReleaseRunResources() {
  FreeRunBuffer(Sfx.SlideWindow);
  FreeRunBuffer(Sfx.InputBuffer);
  FreeRunBuffer(Sfx.OutputBuffer);
  if (Sfx.ArchiveHandle != 0) {
    FileClose(Sfx.ArchiveHandle);
    Sfx.ArchiveHandle = 0;
  }
  if (Sfx.OutputHandle != 0) {
    FileClose(Sfx.OutputHandle);
    Sfx.OutputHandle = 0;
  }
}
