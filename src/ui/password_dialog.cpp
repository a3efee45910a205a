// The password dialog shown before a run of an encrypted archive. Its template
// is kept compressed in the program and decoded each time it is needed.
#include <cstring>

#include "base/abort.h"
#include "base/messages.h"
#include "inflate/inflate.h"
#include "ui/centre_dialog.h"
#include "ui/ui.h"

namespace {

constexpr UINT TEMPLATE_BLOCK_BYTES = 600;
constexpr int ID_PASSWORD = 402;
constexpr int PASSWORD_FIELD = 256;
// Plain data: the message table may not be trusted when memory is this short.
const char NoResourceMemoryText[] = "no memory for resources";

// Decodes the template into a new local block of TEMPLATE_BLOCK_BYTES. While
// the blocks exist they are registered so that a failure can free them.
BYTE* DecodePasswordTemplate() {
  auto* output = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, TEMPLATE_BLOCK_BYTES));
  if (!output) FailWithMessage(NoResourceMemoryText);
  Sfx.MemoryOutputBlock = output;
  auto* input = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, PasswordTemplateStreamSize));
  if (!input) FailBadHeader();
  Sfx.MemoryInputBlock = input;
  std::memcpy(input, PasswordTemplateStream, PasswordTemplateStreamSize);

  Sfx.InputCursor = input;
  Sfx.InputCount = static_cast<int16_t>(PasswordTemplateStreamSize);
  Sfx.OutputCursor = output;
  Sfx.MemoryMode = 1;
  Inflate();  // the stream is part of the program, covered by its self-check
  Sfx.MemoryMode = 0;
  Sfx.InputCursor = nullptr;
  Sfx.MemoryInputBlock = nullptr;
  LocalFree(input);
  return output;
}

void FreePassword() {
  if (!Sfx.Password) return;
  HGLOBAL handle = GlobalHandle(Sfx.Password);
  GlobalUnlock(handle);
  GlobalFree(handle);
  Sfx.Password = nullptr;
}

void AcceptPassword(HWND dialog) {
  char text[PASSWORD_FIELD];
  int length = GetDlgItemText(dialog, ID_PASSWORD, text, PASSWORD_FIELD - 1);
  if (length == 0) return;
  FreePassword();
  HGLOBAL handle = GlobalAlloc(GMEM_ZEROINIT, static_cast<DWORD>(length) + 1);
  Sfx.Password = handle ? static_cast<LPSTR>(GlobalLock(handle)) : nullptr;
  if (!Sfx.Password) {
    if (handle) GlobalFree(handle);
    return;  // the dialog stays open
  }
  lstrcpy(Sfx.Password, text);
  EndDialog(dialog, 1);
}

}  // namespace

BYTE AskPassword(HWND owner) {
  if (!Sfx.EntryEncrypted) return 1;
  BYTE* dialogTemplate = DecodePasswordTemplate();
  int result = 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TEMPLATE_BLOCK_BYTES);
  if (void* address = block ? GlobalLock(block) : nullptr) {
    std::memcpy(address, dialogTemplate, TEMPLATE_BLOCK_BYTES);
    result = DialogBoxIndirect(Sfx.Instance, block, owner, PasswordDialogProc);
    GlobalUnlock(block);
  }
  if (block) GlobalFree(block);
  Sfx.OutputCursor = nullptr;
  Sfx.MemoryOutputBlock = nullptr;
  LocalFree(dialogTemplate);
  // Only the low byte counts: a dialog that could not be made (-1) lets the
  // run go on, and the entries then report the missing password.
  return LOBYTE(static_cast<WORD>(result));
}

BOOL PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    CentreOnScreen(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    if (wParam == IDOK) AcceptPassword(dialog);
    if (wParam == IDCANCEL) EndDialog(dialog, 0);
  }
  return FALSE;
}
