// KERNEL: task, memory, modules, version, profile, program start, strings.
#pragma once
#include "types.h"

using FARPROC = void (*)();

// --- Local heap: one bounded segment, like the 64 KB data segment of a task.
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalFree(HLOCAL block);  // NULL on success
UINT LocalSize(HLOCAL block);    // bytes asked for the block; 0 when it is not a live block
// Near-pointer arithmetic inside the local heap segment: a block's offset from
// the segment's start fits 16 bits, as a near pointer does on the platform.
// Under AddressSanitizer the segment's storage holds a guard gap behind every
// block (see local_heap.cpp); offsets stay what they are in other builds.
#if defined(__SANITIZE_ADDRESS__)
#define KX_LOCAL_HEAP_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_LOCAL_HEAP_GUARDS 1
#endif
#endif
#ifndef KX_LOCAL_HEAP_GUARDS
#define KX_LOCAL_HEAP_GUARDS 0
#endif
namespace kernel {
constexpr uint32_t kLocalSegmentStorage = KX_LOCAL_HEAP_GUARDS ? 2 * 65536 : 65536;
extern BYTE LocalSegment[kLocalSegmentStorage];  // the local heap segment's storage
#if KX_LOCAL_HEAP_GUARDS
WORD LocalOffsetOfStorage(uint32_t at);
BYTE* LocalStorageOfOffset(WORD offset);
#endif
}  // namespace kernel
#if KX_LOCAL_HEAP_GUARDS
inline WORD LocalNearOffset(const void* address) {
  return kernel::LocalOffsetOfStorage(static_cast<uint32_t>(static_cast<const BYTE*>(address) - kernel::LocalSegment));
}
inline void* LocalNearAddress(WORD offset) { return kernel::LocalStorageOfOffset(offset); }
#else
inline WORD LocalNearOffset(const void* address) {
  return static_cast<WORD>(static_cast<const BYTE*>(address) - kernel::LocalSegment);
}
inline void* LocalNearAddress(WORD offset) { return kernel::LocalSegment + offset; }
#endif

// --- Global heap: movable blocks behind handles, bounded in total.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // NULL on success
// The handle of the block that holds the address (the platform returns the
// handle in the low word and the selector in the high word; ours is the handle).
HGLOBAL GlobalHandle(const void* address);

// --- Task start-up and version.
constexpr DWORD WF_WINNT = 0x4000;
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
DWORD GetVersion();
DWORD GetWinFlags();
UINT SetErrorMode(UINT mode);
void WaitEvent(HINSTANCE task);

// --- Modules and libraries.
int GetModuleFileName(HINSTANCE module, LPSTR fileName, int size);
HMODULE GetModuleHandle(LPCSTR moduleName);
HINSTANCE LoadLibrary(LPCSTR libraryName);  // below 32 (as a number) on failure
FARPROC GetProcAddress(HINSTANCE module, LPCSTR procName);
inline bool LibraryLoaded(HINSTANCE module) { return reinterpret_cast<uintptr_t>(module) >= 32; }

// --- Environment, Windows folder, drives, WIN.INI, program start.
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
LPSTR GetDOSEnvironment();
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetDriveType(int drive);  // 0 = A:; 0 when the drive does not exist
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size);
UINT WinExec(LPCSTR commandLine, UINT show);

// --- Strings.
LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
int lstrlen(LPCSTR text);

// --- The task. The host's main() hands its arguments to RunTask, which sets up
// the machine and the screen and calls the program's task entry. InitTask
// reports what the platform's loader reports; DOS function 4Ch ends the task.
struct TaskInfo {
  HINSTANCE instance;
  HINSTANCE previousInstance;
  LPSTR commandLine;  // everything after the program name, re-joined as Windows hands it over
  WORD showCommand;
  WORD stackSize;
};
BOOL InitTask(TaskInfo& info);
int RunTask(int argc, char** argv, int (*taskEntry)());
