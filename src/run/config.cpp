// The builder-written configuration: the self-check over everything in front
// of the archive, the end record check, and the settings tail.
#include <cstring>

#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "run/run.h"

namespace {

constexpr DWORD SignatureBytes = ConfigSignatureBytes;
constexpr DWORD CrcFieldBytes = 4;
// The prefix is read and summed in pieces: the program in front of the tail
// is far larger than one 16-bit read. The bytes that may still hold the start
// of a signature and its CRC field are held back until the next piece.
constexpr WORD PieceBytes = 8192;
constexpr WORD HeldBack = SignatureBytes + CrcFieldBytes - 1;

constexpr UINT StartupPromptBytes = 514;


}  // namespace

void CheckSelfCrc(const SfxConfig* config, DWORD storedCrc, DWORD length) {
  const BYTE* signature = config->Signature;
  BYTE* block = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, PieceBytes + HeldBack));
  if (!block) FailBadHeader();
  if (length == 0 || FileSeek(Sfx.ArchiveHandle, 0, 0) != 0) {
    LocalFree(block);
    FailBadHeader();
  }

  Sfx.RunningCrc = 0xFFFFFFFF;
  DWORD base = 0;       // file offset of block[0]
  WORD held = 0;        // bytes carried over at the front of block
  DWORD searched = 0;   // next file offset to test for the signature
  bool found = false;
  DWORD zeroFrom = 0;   // the CRC field of the copy: taken as zero
  DWORD remaining = length;
  while (remaining > 0) {
    WORD want = static_cast<WORD>(remaining < PieceBytes ? remaining : PieceBytes);
    if (FileRead(Sfx.ArchiveHandle, block + held, want) != want) {
      LocalFree(block);
      FailBadHeader();
    }
    remaining -= want;
    WORD filled = static_cast<WORD>(held + want);

    // The earliest occurrence wins; it may straddle two pieces.
    for (; !found && searched + SignatureBytes <= base + filled; ++searched) {
      const BYTE* at = block + (searched - base);
      if (*at == signature[0] && std::memcmp(at, signature, SignatureBytes) == 0) {
        found = true;
        zeroFrom = searched + SignatureBytes;
      }
    }
    if (found) {
      for (DWORD offset = zeroFrom; offset < zeroFrom + CrcFieldBytes; ++offset)
        if (offset >= base && offset < base + filled) block[offset - base] = 0;
    }

    // A full piece is always longer than what is held back.
    WORD summed = remaining > 0 ? static_cast<WORD>(filled - HeldBack) : filled;
    UpdateCrc(block, summed);
    held = static_cast<WORD>(filled - summed);
    std::memmove(block, block + summed, held);
    base += summed;
  }
  LocalFree(block);
  Sfx.RunningCrc = ~Sfx.RunningCrc;
  if (!found || Sfx.RunningCrc != storedCrc) FailBadHeader();
}

void CheckEndRecord() {
  DWORD offset = Config().EndRecordOffset;
  BYTE signature[ZipSignatureBytes];
  if (FileSeek(Sfx.ArchiveHandle, static_cast<LONG>(offset), 0) != offset ||
      FileRead(Sfx.ArchiveHandle, signature, sizeof signature) != sizeof signature ||
      ReadLittleDword(signature) != ZipEndSignature)
    FailWithMessage(GetMessageText(MSG_ARCHIVE_CHANGED));
}

void ReadSettingsTail() {
  const SfxConfig& config = Config();
  if (config.TailStart == 0) return;
  // The whole offsets count: the program in front of the tail is larger than
  // 64 KB, so their low words alone would not give the tail's length.
  if (config.ZipStart < config.TailStart || config.ZipStart - config.TailStart > TAIL_BYTES) FailBadHeader();
  WORD length = static_cast<WORD>(config.ZipStart - config.TailStart);

  if (Sfx.Spanning) RequestDisk(1, 1);
  if (FileSeek(Sfx.ArchiveHandle, static_cast<LONG>(config.TailStart), 0) != config.TailStart) FailBadHeader();
  char tail[TAIL_BYTES];
  if (FileRead(Sfx.ArchiveHandle, tail, length) != length) FailBadHeader();

  // Every string must end inside the tail and fit its destination; nothing is
  // taken from a tail that fails either test.
  const char* strings[TAIL_STRINGS];
  WORD at = 0;
  for (int i = 0; i < TAIL_STRINGS; ++i) {
    const void* nul = at < length ? std::memchr(tail + at, 0, length - at) : nullptr;
    if (!nul) FailBadHeader();
    WORD stringLength = static_cast<WORD>(static_cast<const char*>(nul) - (tail + at));
    if (stringLength > TailStringLimit[i]) FailBadHeader();
    strings[i] = tail + at;
    at = static_cast<WORD>(at + stringLength + 1);
  }

  std::strcpy(Sfx.TargetFolder, strings[TAIL_FOLDER]);
  if (*strings[TAIL_PROMPT]) {
    Sfx.StartupPrompt = static_cast<LPSTR>(LocalAlloc(LMEM_ZEROINIT, StartupPromptBytes));
    if (!Sfx.StartupPrompt) FailBadHeader();
    std::strcpy(Sfx.StartupPrompt, strings[TAIL_PROMPT]);
  }
  if (config.Flags & FLAGS_CUSTOM_TITLE) std::strcpy(Sfx.CustomTitle, strings[TAIL_TITLE]);
  std::strcpy(Sfx.InfoText, strings[TAIL_INFO]);
}
