// Archive extraction: walker, entries, buffering, CRC-32, spanning, decryption.
#pragma once
#include "sfx_state.h"

// CRC-32 (the ZIP polynomial, reflected). Callers preset RunningCrc to all
// ones and complement the result.
extern DWORD CrcTable[256];
void BuildCrcTable();
void UpdateCrc(const BYTE* buffer, WORD count);
// Whether UpdateCrc folds with carry-less multiplication where the processor
// can (the default); off, every length takes the portable path. Returns
// whether folding is now in use.
bool UseCrcFolding(bool wanted);

// Input and output buffering.
WORD NextInputByte(WORD& out);  // 8 with a byte in out, 0 at the end of the input
WORD RefillInput();
void FlushWindow(WORD n);
void FlushOutput();
void FlushRest();
void CheckWrite(int result);
WORD PollCancel();

// Archive walker and extraction run.
int RunExtraction();
void WalkArchive();
void ProcessEntry();
void SkipCentralHeader();
void ReadEndRecord();
void ReadEntryName(WORD length, char* buffer);
[[noreturn]] void ReportReadError(int code);

// Entry extraction.
void SanitizeEntryName();
int BuildTargetPath();
int CheckFileInUse(LPSTR path);
int CreateFolders();
int ConfirmOverwrite();
void CreateOutputFile();
void ExtractEntryData();
void SetOutputFileTime();

// Disk spanning.
void OpenOwnArchive();
int ReadVolumeNumber(LPCSTR drive);
void RequestDisk(WORD n, WORD exe);

// Traditional ZIP decryption.
void InitKeys(LPCSTR password);
BYTE DecryptByte();
void UpdateKeys(BYTE c);
int CheckPassword();
int TestEncryptionHeader(const BYTE* header);
