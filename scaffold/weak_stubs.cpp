// Interim weak definitions so that every executable links while the
#pragma GCC diagnostic ignored "-Wunused-parameter"
// subsystems are being written; each real definition overrides its stub.
// This folder goes away once every function has its implementation.
#include <cstdio>
#include <cstdlib>
#include "kernel/kernel.h"
#include "user/user.h"
#include "gdi/gdi.h"
#include "keyboard/keyboard.h"
#include "dos/dos.h"
#include "machine/machine.h"
#include "run/run.h"
#include "extract/extract.h"
#include "inflate/inflate.h"
#include "ui/ui.h"
#include "dosfs/dosfs.h"
#include "kernel/task.h"

// Writes the name of the called function to stderr and aborts. Because it is [[noreturn]], every
// stub below may end without a return statement, whatever its return type.
[[noreturn]] static void Missing(const char* name) { std::fprintf(stderr, "not yet implemented: %s\n", name); std::abort(); }

// Each definition is weak, so when a strong definition with the same signature is linked into the
// program, the linker uses that one instead. A program that calls a name backed only by its stub
// here stops at the first call.
__attribute__((weak)) HLOCAL LocalAlloc(UINT flags, UINT bytes) { Missing("LocalAlloc"); }
// DialogBoxIndirect in user.h takes its dialog template as an HGLOBAL, the handle type GlobalAlloc
// returns and GlobalLock turns into an address.
__attribute__((weak)) HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) { Missing("GlobalAlloc"); }
// None of the stubs reads its parameters; the unused-parameter diagnostic is switched off at the
// top of the file for that reason.
__attribute__((weak)) void* GlobalLock(HGLOBAL block) { Missing("GlobalLock"); }
__attribute__((weak)) BOOL GlobalUnlock(HGLOBAL block) { Missing("GlobalUnlock"); }
__attribute__((weak)) HGLOBAL GlobalHandle(const void* address) { Missing("GlobalHandle"); }
__attribute__((weak)) DWORD GetVersion() { Missing("GetVersion"); }
__attribute__((weak)) DWORD GetWinFlags() { Missing("GetWinFlags"); }
__attribute__((weak)) UINT SetErrorMode(UINT mode) { Missing("SetErrorMode"); }
__attribute__((weak)) void WaitEvent(HINSTANCE task) { Missing("WaitEvent"); }
__attribute__((weak)) int GetModuleFileName(HINSTANCE module, LPSTR fileName, int size) { Missing("GetModuleFileName"); }
__attribute__((weak)) HMODULE GetModuleHandle(LPCSTR moduleName) { Missing("GetModuleHandle"); }
__attribute__((weak)) FARPROC GetProcAddress(HINSTANCE module, LPCSTR procName) { Missing("GetProcAddress"); }
__attribute__((weak)) LPSTR GetDOSEnvironment() { Missing("GetDOSEnvironment"); }
__attribute__((weak)) UINT GetWindowsDirectory(LPSTR buffer, UINT size) { Missing("GetWindowsDirectory"); }
__attribute__((weak)) int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) { Missing("GetProfileString"); }
__attribute__((weak)) UINT WinExec(LPCSTR commandLine, UINT show) { Missing("WinExec"); }
// GetWindowText in windows.cpp copies with lstrcpyn and measures with lstrlen. With only these
// stubs linked, it aborts whenever it gets a usable buffer and a live handle.
__attribute__((weak)) LPSTR lstrcpy(LPSTR dest, LPCSTR src) { Missing("lstrcpy"); }
// GetWindowText calls lstrlen on the buffer right after this copy, so a strong definition must
// stop at size - 1 characters and always write the terminating NUL.
__attribute__((weak)) LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size) { Missing("lstrcpyn"); }
__attribute__((weak)) LPSTR lstrcat(LPSTR dest, LPCSTR src) { Missing("lstrcat"); }
__attribute__((weak)) int lstrlen(LPCSTR text) { Missing("lstrlen"); }
__attribute__((weak)) BOOL InitTask(TaskInfo& info) { Missing("InitTask"); }
__attribute__((weak)) BOOL InitApp(HINSTANCE instance) { Missing("InitApp"); }
// windows.cpp defines every function from RegisterClass through SendMessage below with the same
// signature, so linking it replaces this whole run of stubs.
__attribute__((weak)) BOOL RegisterClass(const WNDCLASS* windowClass) { Missing("RegisterClass"); }
// In windows.cpp, DefWindowProc's WM_PAINT branch calls BeginPaint and EndPaint, and its WM_CLOSE
// branch calls DestroyWindow, so default handling of those messages also depends on the painting
// functions further down.
__attribute__((weak)) LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { Missing("DefWindowProc"); }
__attribute__((weak)) WORD GetWindowWord(HWND window, int offset) { Missing("GetWindowWord"); }
__attribute__((weak)) WORD SetWindowWord(HWND window, int offset, WORD value) { Missing("SetWindowWord"); }
__attribute__((weak)) BOOL ShowWindow(HWND window, int command) { Missing("ShowWindow"); }
__attribute__((weak)) BOOL IsWindowVisible(HWND window) { Missing("IsWindowVisible"); }
__attribute__((weak)) BOOL EnableWindow(HWND window, BOOL enable) { Missing("EnableWindow"); }
__attribute__((weak)) BOOL IsWindowEnabled(HWND window) { Missing("IsWindowEnabled"); }
__attribute__((weak)) BOOL DestroyWindow(HWND window) { Missing("DestroyWindow"); }
__attribute__((weak)) HWND GetParent(HWND window) { Missing("GetParent"); }
__attribute__((weak)) void SetWindowText(HWND window, LPCSTR text) { Missing("SetWindowText"); }
__attribute__((weak)) int GetWindowText(HWND window, LPSTR buffer, int size) { Missing("GetWindowText"); }
__attribute__((weak)) void GetWindowRect(HWND window, RECT* rect) { Missing("GetWindowRect"); }
__attribute__((weak)) void GetClientRect(HWND window, RECT* rect) { Missing("GetClientRect"); }
__attribute__((weak)) BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) { Missing("SetWindowPos"); }
__attribute__((weak)) HWND SetFocus(HWND window) { Missing("SetFocus"); }
__attribute__((weak)) HWND GetFocus() { Missing("GetFocus"); }
__attribute__((weak)) int GetSystemMetrics(int index) { Missing("GetSystemMetrics"); }
__attribute__((weak)) DWORD GetSysColor(int index) { Missing("GetSysColor"); }
__attribute__((weak)) HWND GetLastActivePopup(HWND window) { Missing("GetLastActivePopup"); }
__attribute__((weak)) LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { Missing("SendMessage"); }
// The window functions of windows.cpp reach procedures only through SendMessage and never call
// these four queue functions directly.
__attribute__((weak)) BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { Missing("PostMessage"); }
__attribute__((weak)) BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) { Missing("PeekMessage"); }
__attribute__((weak)) BOOL TranslateMessage(const MSG* msg) { Missing("TranslateMessage"); }
__attribute__((weak)) LRESULT DispatchMessage(const MSG* msg) { Missing("DispatchMessage"); }
__attribute__((weak)) int DialogBoxIndirect(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC dialogProc) { Missing("DialogBoxIndirect"); }
__attribute__((weak)) void EndDialog(HWND dialog, int result) { Missing("EndDialog"); }
__attribute__((weak)) HWND GetDlgItem(HWND dialog, int id) { Missing("GetDlgItem"); }
__attribute__((weak)) void SetDlgItemText(HWND dialog, int id, LPCSTR text) { Missing("SetDlgItemText"); }
__attribute__((weak)) int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) { Missing("GetDlgItemText"); }
__attribute__((weak)) LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) { Missing("SendDlgItemMessage"); }
__attribute__((weak)) int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) { Missing("MessageBox"); }
__attribute__((weak)) void InvalidateRect(HWND window, const RECT* rect, BOOL erase) { Missing("InvalidateRect"); }
__attribute__((weak)) void UpdateWindow(HWND window) { Missing("UpdateWindow"); }
__attribute__((weak)) HDC BeginPaint(HWND window, PAINTSTRUCT* paint) { Missing("BeginPaint"); }
__attribute__((weak)) void EndPaint(HWND window, const PAINTSTRUCT* paint) { Missing("EndPaint"); }
__attribute__((weak)) UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc) { Missing("SetTimer"); }
__attribute__((weak)) BOOL KillTimer(HWND window, UINT id) { Missing("KillTimer"); }
__attribute__((weak)) HCURSOR LoadCursor(HINSTANCE instance, LPCSTR cursorName) { Missing("LoadCursor"); }
__attribute__((weak)) HCURSOR SetCursor(HCURSOR cursor) { Missing("SetCursor"); }
// wsprintfBounded stays variadic, so the stub accepts any arguments and never reads them with
// va_arg. The wsprintf template in user.h forwards to it, so every wsprintf call aborts as well
// while only this stub is linked.
__attribute__((weak)) int wvsprintfBounded(LPSTR dest, size_t size, LPCSTR format, va_list args) { Missing("wvsprintfBounded"); }
__attribute__((weak)) int wsprintfBounded(LPSTR dest, size_t size, LPCSTR format, ...) { Missing("wsprintfBounded"); }
__attribute__((weak)) int lstrcmpi(LPCSTR a, LPCSTR b) { Missing("lstrcmpi"); }
__attribute__((weak)) HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) { Missing("CreateDC"); }
__attribute__((weak)) BOOL DeleteDC(HDC dc) { Missing("DeleteDC"); }
__attribute__((weak)) int GetDeviceCaps(HDC dc, int index) { Missing("GetDeviceCaps"); }
__attribute__((weak)) HFONT CreateFontIndirect(const LOGFONT* font) { Missing("CreateFontIndirect"); }
__attribute__((weak)) HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) { Missing("SelectObject"); }
__attribute__((weak)) BOOL DeleteObject(HGDIOBJ object) { Missing("DeleteObject"); }
__attribute__((weak)) COLORREF SetBkColor(HDC dc, COLORREF color) { Missing("SetBkColor"); }
__attribute__((weak)) COLORREF GetBkColor(HDC dc) { Missing("GetBkColor"); }
__attribute__((weak)) COLORREF SetTextColor(HDC dc, COLORREF color) { Missing("SetTextColor"); }
__attribute__((weak)) COLORREF GetTextColor(HDC dc) { Missing("GetTextColor"); }
__attribute__((weak)) UINT SetTextAlign(HDC dc, UINT align) { Missing("SetTextAlign"); }
__attribute__((weak)) BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx) { Missing("ExtTextOut"); }
__attribute__((weak)) void OemToAnsi(LPCSTR oem, LPSTR ansi) { Missing("OemToAnsi"); }
__attribute__((weak)) void AnsiToOem(LPCSTR ansi, LPSTR oem) { Missing("AnsiToOem"); }
__attribute__((weak)) void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length) { Missing("OemToAnsiBuff"); }
__attribute__((weak)) void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length) { Missing("AnsiToOemBuff"); }
__attribute__((weak)) void DOS3Call(DosRegisters& regs) { Missing("DOS3Call"); }
// These define members of namespace machine by their qualified names, which compiles only because
// machine/machine.h declares them first. The weak attribute acts on them as on the global
// functions.
__attribute__((weak)) void machine::LoadFromEnvironment() { Missing("LoadFromEnvironment"); }
__attribute__((weak)) void machine::Load(const std::string& profileText) { Missing("Load"); }
// The stub returns a reference, yet needs no object to refer to, since Missing never returns.
__attribute__((weak)) const std::string& machine::EnvironmentBlock() { Missing("EnvironmentBlock"); }
__attribute__((weak)) std::optional<std::string> machine::WinIniValue(const std::string& section, const std::string& key) { Missing("WinIniValue"); }
__attribute__((weak)) UINT machine::DriveType(int drive) { Missing("DriveType"); }
__attribute__((weak)) std::optional<std::string> machine::DosToHostPath(const std::string& dosPath) { Missing("DosToHostPath"); }
__attribute__((weak)) std::optional<std::string> machine::HostToDosPath(const std::string& hostPath) { Missing("HostToDosPath"); }
__attribute__((weak)) int machine::InsertedDisk() { Missing("InsertedDisk"); }
__attribute__((weak)) void machine::InsertDisk(int number) { Missing("InsertDisk"); }
__attribute__((weak)) void Abort(int code) { Missing("Abort"); }
__attribute__((weak)) void AbortRun() { Missing("AbortRun"); }
__attribute__((weak)) void FailWithMessage(LPCSTR text) { Missing("FailWithMessage"); }
__attribute__((weak)) void FailBadHeader() { Missing("FailBadHeader"); }
__attribute__((weak)) int AskOkCancel(LPCSTR text, int warning) { Missing("AskOkCancel"); }
__attribute__((weak)) int TaskEntry() { Missing("TaskEntry"); }
// The parameters follow the platform's WinMain order: instance, previous instance, command line
// and show command.
__attribute__((weak)) WORD MainRoutine(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, WORD showCommand) { Missing("MainRoutine"); }
__attribute__((weak)) void OpenAndValidate() { Missing("OpenAndValidate"); }
__attribute__((weak)) void UseCtl3d(int attach, HINSTANCE instance) { Missing("UseCtl3d"); }
__attribute__((weak)) void ReleaseRunResources() { Missing("ReleaseRunResources"); }
__attribute__((weak)) void CheckSelfCrc(const SfxConfig* config, DWORD storedCrc, DWORD length) { Missing("CheckSelfCrc"); }
__attribute__((weak)) void CheckEndRecord() { Missing("CheckEndRecord"); }
__attribute__((weak)) void ReadSettingsTail() { Missing("ReadSettingsTail"); }
__attribute__((weak)) void DecodeMessageTable() { Missing("DecodeMessageTable"); }
__attribute__((weak)) LPSTR GetMessageText(int n) { Missing("GetMessageText"); }
__attribute__((weak)) bool HasInfoOption(LPCSTR commandLine) { Missing("HasInfoOption"); }
__attribute__((weak)) void ParseCommandLine(LPSTR commandLine) { Missing("ParseCommandLine"); }
__attribute__((weak)) void BuildCrcTable() { Missing("BuildCrcTable"); }
__attribute__((weak)) void UpdateCrc(const BYTE* buffer, WORD count) { Missing("UpdateCrc"); }
__attribute__((weak)) WORD RefillInput() { Missing("RefillInput"); }
__attribute__((weak)) void FlushWindow(WORD n) { Missing("FlushWindow"); }
__attribute__((weak)) void FlushOutput() { Missing("FlushOutput"); }
__attribute__((weak)) void FlushRest() { Missing("FlushRest"); }
__attribute__((weak)) void CheckWrite(int result) { Missing("CheckWrite"); }
__attribute__((weak)) WORD PollCancel() { Missing("PollCancel"); }
__attribute__((weak)) int RunExtraction() { Missing("RunExtraction"); }
__attribute__((weak)) void WalkArchive() { Missing("WalkArchive"); }
__attribute__((weak)) void ProcessEntry() { Missing("ProcessEntry"); }
__attribute__((weak)) void SkipCentralHeader() { Missing("SkipCentralHeader"); }
__attribute__((weak)) void ReadEndRecord() { Missing("ReadEndRecord"); }
__attribute__((weak)) void ReadEntryName(WORD length, char* buffer) { Missing("ReadEntryName"); }
__attribute__((weak)) void ReportReadError(int code) { Missing("ReportReadError"); }
__attribute__((weak)) void SanitizeEntryName() { Missing("SanitizeEntryName"); }
__attribute__((weak)) int BuildTargetPath() { Missing("BuildTargetPath"); }
__attribute__((weak)) int CheckFileInUse(LPSTR path) { Missing("CheckFileInUse"); }
__attribute__((weak)) int CreateFolders() { Missing("CreateFolders"); }
__attribute__((weak)) int ConfirmOverwrite() { Missing("ConfirmOverwrite"); }
__attribute__((weak)) void CreateOutputFile() { Missing("CreateOutputFile"); }
__attribute__((weak)) void ExtractEntryData() { Missing("ExtractEntryData"); }
__attribute__((weak)) void SetOutputFileTime() { Missing("SetOutputFileTime"); }
__attribute__((weak)) void OpenOwnArchive() { Missing("OpenOwnArchive"); }
__attribute__((weak)) int ReadVolumeNumber(LPCSTR drive) { Missing("ReadVolumeNumber"); }
__attribute__((weak)) void RequestDisk(WORD n, WORD exe) { Missing("RequestDisk"); }
__attribute__((weak)) void InitKeys(LPCSTR password) { Missing("InitKeys"); }
__attribute__((weak)) BYTE DecryptByte() { Missing("DecryptByte"); }
__attribute__((weak)) void UpdateKeys(BYTE c) { Missing("UpdateKeys"); }
__attribute__((weak)) int CheckPassword() { Missing("CheckPassword"); }
__attribute__((weak)) int TestEncryptionHeader(const BYTE* header) { Missing("TestEncryptionHeader"); }
__attribute__((weak)) int Inflate() { Missing("Inflate"); }
__attribute__((weak)) int DecodeBlock(WORD& last) { Missing("DecodeBlock"); }
__attribute__((weak)) int CopyStoredBlock() { Missing("CopyStoredBlock"); }
__attribute__((weak)) int BuildDecodeTable(const WORD* lengths, UINT n, UINT simpleCount, const WORD* baseList, const WORD* extraList, CodeEntry*& table, int& bits) { Missing("BuildDecodeTable"); }
__attribute__((weak)) int FreeDecodeTables(CodeEntry* table) { Missing("FreeDecodeTables"); }
__attribute__((weak)) int DecodeFixedBlock() { Missing("DecodeFixedBlock"); }
__attribute__((weak)) int DecodeDynamicBlock() { Missing("DecodeDynamicBlock"); }
__attribute__((weak)) int DecodeSymbols(const CodeEntry* literalTable, const CodeEntry* distanceTable, int literalBits, int distanceBits) { Missing("DecodeSymbols"); }
// The dialog procedures match user.h's DLGPROC, and MeterWndProc matches WNDPROC, so they can be
// handed to DialogBoxIndirect and to a WNDCLASS as they stand.
__attribute__((weak)) BOOL MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) { Missing("MainDialogProc"); }
__attribute__((weak)) BYTE AskPassword(HWND owner) { Missing("AskPassword"); }
__attribute__((weak)) BOOL PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) { Missing("PasswordDialogProc"); }
__attribute__((weak)) void RegisterMeterClass(HINSTANCE instance) { Missing("RegisterMeterClass"); }
__attribute__((weak)) LRESULT MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { Missing("MeterWndProc"); }
__attribute__((weak)) HFONT SelectMeterFont(HDC dc, HFONT font, int create) { Missing("SelectMeterFont"); }
__attribute__((weak)) void CurrentFileText(LPSTR dest, size_t size) { Missing("CurrentFileText"); }
__attribute__((weak)) void ShowCurrentFile() { Missing("ShowCurrentFile"); }
__attribute__((weak)) WORD MeterPercentage() { Missing("MeterPercentage"); }
__attribute__((weak)) int StartArchiver() { Missing("StartArchiver"); }
__attribute__((weak)) FileHandle FileOpen(LPCSTR path, WORD flags, WORD mode) { Missing("FileOpen"); }
__attribute__((weak)) int FileRead(FileHandle handle, void* buffer, WORD count) { Missing("FileRead"); }
__attribute__((weak)) int FileWrite(FileHandle handle, const void* buffer, WORD count) { Missing("FileWrite"); }
__attribute__((weak)) DWORD FileSeek(FileHandle handle, LONG offset, int16_t whence) { Missing("FileSeek"); }
__attribute__((weak)) int FileClose(FileHandle handle) { Missing("FileClose"); }
__attribute__((weak)) int MapDosError() { Missing("MapDosError"); }
__attribute__((weak)) int LongNamesUnavailable() { Missing("LongNamesUnavailable"); }
__attribute__((weak)) int MakeDirectory(LPCSTR path) { Missing("MakeDirectory"); }
__attribute__((weak)) int FindEntry(LPCSTR path) { Missing("FindEntry"); }
__attribute__((weak)) void ConvertPathName(LPSTR dest, LPCSTR src, BYTE subfunction) { Missing("ConvertPathName"); }
__attribute__((weak)) void LongPathName(LPSTR dest, LPCSTR src) { Missing("LongPathName"); }
__attribute__((weak)) void ShortPathName(LPSTR dest, LPCSTR src) { Missing("ShortPathName"); }
__attribute__((weak)) LPSTR GetCurrentFolder(LPSTR dest, int maxLength) { Missing("GetCurrentFolder"); }
__attribute__((weak)) void StripTrailingBackslash(LPSTR text) { Missing("StripTrailingBackslash"); }
__attribute__((weak)) void AppendBackslash(LPSTR text) { Missing("AppendBackslash"); }
// NamePart has a mutable and a const overload. Both are weak, and each can be replaced on its own
// because they are separate symbols.
__attribute__((weak)) LPSTR NamePart(LPSTR text) { Missing("NamePart"); }
__attribute__((weak)) LPCSTR NamePart(LPCSTR text) { Missing("NamePart"); }
__attribute__((weak)) int DriveExists(LPCSTR path) { Missing("DriveExists"); }
__attribute__((weak)) int VolumeHasLongNames() { Missing("VolumeHasLongNames"); }
__attribute__((weak)) WORD DosFindFirst(LPCSTR path, WORD attributes, DosFindRecord* record) { Missing("DosFindFirst"); }
__attribute__((weak)) DWORD GetEnvironmentValue(LPCSTR name, LPSTR dest, DWORD limit) { Missing("GetEnvironmentValue"); }
__attribute__((weak)) int GetEnvironmentFolder(LPCSTR name, LPSTR dest) { Missing("GetEnvironmentFolder"); }
__attribute__((weak)) int GetWindowsTempFolder(LPSTR dest) { Missing("GetWindowsTempFolder"); }
__attribute__((weak)) int GetTempFolder(LPSTR dest) { Missing("GetTempFolder"); }
// Like the machine stubs, this is defined by its qualified name and relies on a declaration from
// the included kernel headers.
__attribute__((weak)) void kernel::EndTask(int exitCode) { Missing("EndTask"); }
