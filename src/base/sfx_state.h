// SfxState: the one process-wide state record of the extractor, with the
// records it reads from its own file and the archive. Every subsystem reads
// and writes these fields directly; there is one thread and one run at a time.
#pragma once
#include <cstdint>
#include "base/zip_records.h"
#include "win16.h"

using FileHandle = int16_t;  // DOS file handle; -1 is never a handle

// The builder-written configuration record in the program's initialised data.
// All numbers little-endian; offsets count from the first signature byte.
#pragma pack(push, 1)
struct SfxConfig {
  BYTE Signature[8];      // "KVX" 01h "sfx" 02h
  DWORD SelfCrc;          // CRC-32 of the file up to ZipStart with this field as zero; 0 = not tested
  DWORD ZipStart;         // file offset of the ZIP archive; end of the tail
  DWORD TailStart;        // file offset of the settings tail; 0 = no tail
  DWORD EndRecordOffset;  // file offset of the ZIP end record; 0 = not tested
  DWORD TotalSize;        // sum of the uncompressed sizes: the meter's 100 %
  BYTE Flags;
  BYTE Flags2;
  WORD Flags3;
  BYTE Reserved1[10];
  WORD Complete;  // 0 = the archive is incomplete
  WORD Reserved2;  // holds 7
  BYTE Reserved3[8];
};
static_assert(sizeof(SfxConfig) == 54);

// The record's signature, by which the builder finds the record in the program
// file. The program uses it only to initialise the record: a second copy in
// the program's bytes would make the record impossible to place.
inline constexpr char ConfigSignature[] = "KVX\x01sfx\x02";
constexpr size_t ConfigSignatureBytes = sizeof ConfigSignature - 1;
static_assert(ConfigSignatureBytes == sizeof SfxConfig::Signature);
constexpr WORD ConfigReserved2 = 7;  // what Reserved2 holds in every record

// Long-name find data as DOS function 714Eh writes it.
struct FindDataRecord {
  DWORD Attributes;
  BYTE CreationTime[8];
  BYTE LastAccessTime[8];
  BYTE LastWriteTime[8];
  DWORD SizeHigh;
  DWORD SizeLow;
  BYTE Reserved[8];
  char LongName[260];
  char ShortName[14];
};
static_assert(sizeof(FindDataRecord) == 318);
#pragma pack(pop)

// Flag bits of SfxConfig.
constexpr BYTE FLAGS_CTL3D = 0x01;
constexpr BYTE FLAGS_OVERWRITE = 0x02;
constexpr BYTE FLAGS_LFN_WARNING = 0x08;
constexpr BYTE FLAGS_CUSTOM_TITLE = 0x10;
constexpr BYTE FLAGS2_ENCRYPTED = 0x01;
constexpr BYTE FLAGS2_UNATTENDED = 0x02;
constexpr BYTE FLAGS2_SPANNING = 0x10;
constexpr BYTE FLAGS2_SPAN_EXE = 0x80;
constexpr WORD FLAGS3_WINDOW_TITLE = 0x0004;
constexpr WORD FLAGS3_PROMPT_QUESTION = 0x0008;
constexpr WORD FLAGS3_PROMPT_OKCANCEL = 0x0010;

// The settings tail: five NUL-terminated strings from TailStart to ZipStart,
// in this order, each no longer than its limit; the whole at most TAIL_BYTES.
enum TailString { TAIL_FOLDER, TAIL_UNUSED, TAIL_PROMPT, TAIL_TITLE, TAIL_INFO, TAIL_STRINGS };
constexpr WORD TAIL_BYTES = 1256;

// Sizes fixed by the design.
constexpr UINT SLIDE_WINDOW_BYTES = 32776;
constexpr UINT WINDOW_SIZE = 32768;
constexpr UINT IO_BUFFER_BYTES = 2068;
constexpr UINT IO_BLOCK = 2048;
constexpr int PATH_FIELD = 261;    // EntryPath, ModulePath
constexpr int FOLDER_FIELD = 262;  // TargetFolder

// Longest text of each tail string (without its NUL): what its destination holds.
constexpr DWORD TailStringLimit[TAIL_STRINGS] = {FOLDER_FIELD - 1, 99, 513, 64, 511};

struct SfxState {
  // Run sequence.
  HINSTANCE Instance;
  HCURSOR WaitCursor;
  HCURSOR ArrowCursor;
  WORD VersionWord;
  LPSTR CustomTitle;    // 65-byte global block
  LPSTR InfoText;       // 512-byte global block
  LPSTR MessageBuffer;  // 500-byte global block
  LPSTR StartupPrompt;  // 514-byte local block, null when there is no prompt
  char ModulePath[PATH_FIELD];
  HWND MainWindow;
  BYTE* SlideWindow;
  BYTE* InputBuffer;
  BYTE* OutputBuffer;
  FileHandle ArchiveHandle;
  FileHandle OutputHandle;
  char TargetFolder[FOLDER_FIELD];
  WORD Unattended;
  WORD OverwriteWithoutAsking;
  WORD Windows95;
  HINSTANCE Ctl3dLibrary;
  FARPROC Ctl3dUnregisterEntry;
  WORD Ctl3dRegistered;

  // Message table.
  LPSTR MessageTable;  // 6396-byte global block

  // Archive walker and entries.
  LocalHeader CurrentHeader;
  WORD EntryEncrypted;
  WORD EntryHasDescriptor;
  WORD FilesExtracted;
  WORD ExtractionRunning;
  WORD RunDepth;  // nonzero while RunCatchPoint is in force
  char EntryPath[PATH_FIELD];
  char EntryPathAnsi[PATH_FIELD];

  // Buffering.
  BYTE* InputCursor;  // null when no input block is set up
  int16_t InputCount;
  BYTE* OutputCursor;  // null when no output block is set up
  WORD OutputCount;
  DWORD BytesDone;
  DWORD BytesShown;
  WORD MemoryMode;
  BYTE* MemoryInputBlock;   // the blocks of an in-memory decoding, freed by
  BYTE* MemoryOutputBlock;  // FailWithMessage when it strikes during one

  // CRC-32 and decryption.
  DWORD RunningCrc;
  DWORD ZipKeys[3];
  LPSTR Password;  // global block, null while none has been given

  // Spanning.
  WORD Spanning;
  WORD SpanFileIsExe;
  WORD CurrentDisk;

  // Inflate.
  DWORD BitBuffer;
  WORD BitCount;
  WORD WindowPos;
  WORD InputByte;

  // Main dialog.
  UINT MeterTimer;
  WORD MeterShown;

  // DOS file services.
  WORD LastDosError;
  WORD FileErrorCode;
  WORD LongNamesUntested;  // 1 until LongNamesUnavailable has looked
  WORD LongNamesCached;
  FindDataRecord FindData;
};

extern SfxState Sfx;
// The configuration record as loaded. The builder patches it in the file, so
// the compiler must never fold its initial values: it is read through Config().
extern volatile SfxConfig SfxConfigRecord;
inline const SfxConfig& Config() { return const_cast<const SfxConfig&>(SfxConfigRecord); }

// Back to the state of a freshly loaded program (tests run many programs in one process).
void ResetSfxState();
