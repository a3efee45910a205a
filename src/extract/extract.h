// Archive extraction: walker, entries, buffering, CRC-32, spanning, decryption.
#pragma once
#include "base/sfx_state.h"
#include "buffers/buffers.h"

// CRC-32 (the ZIP polynomial, reflected). Callers preset RunningCrc to all
// ones and complement the result.
extern DWORD CrcTable[256];
void BuildCrcTable();
void UpdateCrc(const BYTE* buffer, WORD count);
// Whether UpdateCrc folds with carry-less multiplication where the processor
// can (the default); off, every length takes the portable path. Returns
// whether folding is now in use.
bool UseCrcFolding(bool wanted);

// The buffers' ends during a run: the archive and the output file.
WORD RefillInput();
void WriteOutputBlock();  // a full OutputBuffer: progress, CRC, write, cancel poll
void JoinArchiveBuffers();  // joins the two above to the buffers
// SlideWindow, InputBuffer and OutputBuffer from the local heap, joined to the
// archive and the output file; fails with the header text when memory is short.
void AllocateBuffers();
void FlushRest();
void CheckWrite(int result);
WORD PollCancel();

// Progress as the main dialog shows it.
void CurrentFileText(LPSTR dest, size_t size);
void ShowCurrentFile();
// The meter percentage BytesDone * 100 / TotalSize, computed wide; 0 when TotalSize is 0.
WORD MeterPercentage();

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
