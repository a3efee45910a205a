// DOS file services: handles, folders, names, drives, temporary folder, environment.
#pragma once
#include "base/sfx_state.h"

// OPEN_CREATE_OUTPUT is access 2 with the create (100h) and truncate (200h) bits that FileOpen
// tests; FileOpen does not test the 8000h bit that both flags carry.
constexpr WORD OPEN_READ = 0x8000;           // raw, read only
constexpr WORD OPEN_CREATE_OUTPUT = 0x8302;  // raw, create, truncate, read and write
constexpr DWORD SEEK_FAILED = 0xFFFFFFFF;

// Returns the handle, or -1 with Sfx.FileErrorCode set. Access 3, the text, exclusive or append
// flags, or truncate with access 0 give 22. The mode is not used.
FileHandle FileOpen(LPCSTR path, WORD flags, WORD mode = 0);
int FileRead(FileHandle handle, void* buffer, WORD count);
int FileWrite(FileHandle handle, const void* buffer, WORD count);
DWORD FileSeek(FileHandle handle, LONG offset, int16_t whence);
int FileClose(FileHandle handle);
// Turns Sfx.LastDosError into Sfx.FileErrorCode and returns -1: 2 and 3 give 2, 4 gives 24, any
// other nonzero value gives 13. It returns 0 when there is no error.
int MapDosError();
int LongNamesUnavailable();

int MakeDirectory(LPCSTR path);
int FindEntry(LPCSTR path);
void ConvertPathName(LPSTR dest, LPCSTR src, BYTE subfunction);
void LongPathName(LPSTR dest, LPCSTR src);
void ShortPathName(LPSTR dest, LPCSTR src);
LPSTR GetCurrentFolder(LPSTR dest, int maxLength);
void StripTrailingBackslash(LPSTR text);
void AppendBackslash(LPSTR text);
LPSTR NamePart(LPSTR text);
LPCSTR NamePart(LPCSTR text);
int DriveExists(LPCSTR path);
int VolumeHasLongNames();
WORD DosFindFirst(LPCSTR path, WORD attributes, DosFindRecord* record);

DWORD GetEnvironmentValue(LPCSTR name, LPSTR dest, DWORD limit);
int GetEnvironmentFolder(LPCSTR name, LPSTR dest);
int GetWindowsTempFolder(LPSTR dest);
int GetTempFolder(LPSTR dest);
