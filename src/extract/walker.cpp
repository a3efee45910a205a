// The extraction run and the archive walker: reads the appended archive front
// to back through its local headers and hands each entry to entry extraction.
// The central directory is only skipped.
#include <cstring>

#include "base/abort.h"
#include "base/messages.h"
#include "dosfs/dosfs.h"
#include "extract/archive_io.h"
#include "extract/extract.h"
#include "extract/extract_messages.h"

namespace {

// The records are read behind their signatures.
constexpr UINT CentralHeaderBytes = ZipCentralBytes - ZipSignatureBytes;
constexpr UINT CentralNameLength = ZipCentralNameLengthAt - ZipSignatureBytes;
constexpr UINT EndRecordBytes = ZipEndBytes - ZipSignatureBytes;
constexpr UINT EndCommentLength = ZipEndCommentLengthAt - ZipSignatureBytes;

// A read that came back short on a spanned set: the part on this disk has
// ended, so ask for the next disk and read again from the start of its part.
bool ReadAcrossDisk(void* buffer, WORD count) {
  if (ReadArchive(buffer, count)) return true;
  if (!Sfx.Spanning) return false;
  RequestDisk(static_cast<WORD>(Sfx.CurrentDisk + 1), Sfx.SpanFileIsExe);
  return ReadArchive(buffer, count);
}

void CheckNameLength(WORD length) {
  if (length > ZipNameLimit) FailWithMessage(GetMessageText(MSG_NAME_TOO_LONG));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A file entry whose name keeps nothing once confined ("." or "a/.") names
// no file: it is passed over like a skipped entry.
bool NamesNoFile() {
  size_t length = std::strlen(Sfx.EntryPath);
  return length == 0 || IsSeparator(Sfx.EntryPath[length - 1]);
}

// The steps that turn a file entry into a file; 0 from a step skips the entry.
void ProcessFileEntry() {
  SanitizeEntryName();
  bool extract = !NamesNoFile() && BuildTargetPath() && !CheckFileInUse(Sfx.EntryPath) && CreateFolders() &&
                 ConfirmOverwrite();
  if (!extract) {
    // A skipped entry's password is never tested: its header goes with its data.
    SkipArchiveBytes(Sfx.CurrentHeader.CompressedSize);
    return;
  }
  if (Sfx.EntryEncrypted && !CheckPassword())
    FailWithMessage(GetMessageText(Sfx.Password ? MSG_WRONG_PASSWORD : MSG_NO_PASSWORD));
  ExtractEntryData();
}

void ProcessFolderEntry() {
  SanitizeEntryName();
  CreateFolders();
  if (Sfx.CurrentHeader.UncompressedSize == 0 && Sfx.CurrentHeader.CompressedSize != 0)
    SkipArchiveBytes(Sfx.CurrentHeader.CompressedSize);
}

}  // namespace

bool ReadArchive(void* buffer, WORD count) { return FileRead(Sfx.ArchiveHandle, buffer, count) == count; }

namespace {

// On a spanned set the bytes to pass over may go on on the next disk: seek
// at most to the end of this disk's part and ask for the next disk for the
// rest, as a read would.
void SkipAcrossDisks(DWORD count) {
  constexpr DWORD SeekFailed = 0xFFFFFFFF;
  while (count > 0) {
    DWORD position = static_cast<DWORD>(FileSeek(Sfx.ArchiveHandle, 0, 1));
    DWORD end = static_cast<DWORD>(FileSeek(Sfx.ArchiveHandle, 0, 2));
    if (position == SeekFailed || end == SeekFailed) return;  // shows at the next read
    DWORD left = end > position ? end - position : 0;
    if (count <= left) {
      FileSeek(Sfx.ArchiveHandle, static_cast<LONG>(position + count), 0);
      return;
    }
    count -= left;
    RequestDisk(static_cast<WORD>(Sfx.CurrentDisk + 1), Sfx.SpanFileIsExe);
  }
}

}  // namespace

void SkipArchiveBytes(DWORD count) {
  if (Sfx.Spanning) return SkipAcrossDisks(count);
  // A relative seek takes a signed offset: sizes beyond its range go in two steps.
  constexpr DWORD MaxStep = 0x7FFFFFFF;
  while (count > MaxStep) {
    FileSeek(Sfx.ArchiveHandle, static_cast<LONG>(MaxStep), 1);
    count -= MaxStep;
  }
  if (count) FileSeek(Sfx.ArchiveHandle, static_cast<LONG>(count), 1);
}

int RunExtraction() {
  Sfx.ExtractionRunning = 1;
  WORD outerRunDepth = Sfx.RunDepth;
  Sfx.RunDepth = 1;
  int code = 0;
  try {
    SetCursor(Sfx.WaitCursor);
    bool walkFromStart = false;
    if (Sfx.Spanning) {
      RequestDisk(1, Sfx.SpanFileIsExe);
      // Separate ".ZIP" parts hold nothing but the archive.
      walkFromStart = !Sfx.SpanFileIsExe;
    }
    if (!walkFromStart) {
      DWORD zipStart = Config().ZipStart;
      if (FileSeek(Sfx.ArchiveHandle, static_cast<LONG>(zipStart), 0) != zipStart)
        FailWithMessage(GetMessageText(MSG_SEEK_ERROR));
    }
    // Whatever the archive's names say, the run writes below its target folder only.
    DosConfineWrites(Sfx.TargetFolder);
    WalkArchive();
  } catch (const AbortSignal& signal) {
    code = signal.code;
  }
  DosConfineWrites(nullptr);
  // Whatever the walk left half done must not leak into the next decoding or
  // into the catch point that is in force again from here on.
  Sfx.RunDepth = outerRunDepth;
  if (code != 0 && Sfx.OutputHandle != 0) {
    FileClose(Sfx.OutputHandle);
    Sfx.OutputHandle = 0;
  }
  Sfx.InputCount = 0;
  Sfx.OutputCount = 0;
  Sfx.OutputCursor = nullptr;
  Sfx.InputCursor = nullptr;
  SetCursor(Sfx.ArrowCursor);
  Sfx.ExtractionRunning = 0;
  return code;
}

void WalkArchive() {
  for (;;) {
    BYTE bytes[ZipSignatureBytes];
    if (!ReadArchive(bytes, ZipSignatureBytes)) {
      if (!Sfx.Spanning) ReportReadError(12);
      RequestDisk(static_cast<WORD>(Sfx.CurrentDisk + 1), Sfx.SpanFileIsExe);
      if (!ReadArchive(bytes, ZipSignatureBytes)) ReportReadError(11);
    }
    DWORD signature = ReadLittleDword(bytes);
    if (signature == ZipLocalSignature) {
      ProcessEntry();
    } else if (signature == ZipDescriptorSignature) {
      if (!Sfx.Spanning) FailWithMessage(GetMessageText(MSG_BAD_HEADER));
    } else if (signature == ZipCentralSignature) {
      // A spanned set ends at its central directory: its disks are never asked for.
      if (Sfx.Spanning) return;
      SkipCentralHeader();
    } else if (signature == ZipEndSignature) {
      ReadEndRecord();
      return;
    } else if (signature != ZipSplitSingleSignature) {
      FailWithMessage(GetMessageText(MSG_BAD_HEADER));
    }
  }
}

void ProcessEntry() {
  LocalHeader& header = Sfx.CurrentHeader;
  if (!ReadAcrossDisk(&header, sizeof header)) ReportReadError(Sfx.Spanning ? 3 : 4);
  Sfx.EntryEncrypted = header.Flags & ZipFlagEncrypted;
  Sfx.EntryHasDescriptor = (header.Flags & ZipFlagDescriptor) ? 1 : 0;
  CheckNameLength(header.NameLength);
  ReadEntryName(header.NameLength, Sfx.EntryPath);
  SkipArchiveBytes(header.ExtraLength);

  // A NUL inside the stored name ends it, for this test as for every later step.
  size_t nameLength = std::strlen(Sfx.EntryPath);
  if (nameLength > 0 && IsSeparator(Sfx.EntryPath[nameLength - 1]))
    ProcessFolderEntry();
  else
    ProcessFileEntry();

  // The descriptor's values are not needed: the local header's CRC is checked.
  if (Sfx.EntryHasDescriptor) SkipArchiveBytes(ZipDescriptorBytes);
}

void SkipCentralHeader() {
  BYTE header[CentralHeaderBytes];
  if (!ReadArchive(header, sizeof header)) ReportReadError(6);
  WORD nameLength = ReadLittleWord(header + CentralNameLength);
  CheckNameLength(nameLength);
  ReadEntryName(nameLength, Sfx.EntryPath);
  SkipArchiveBytes(ReadLittleWord(header + CentralNameLength + 2));  // extra field
  SkipArchiveBytes(ReadLittleWord(header + CentralNameLength + 4));  // comment
}

void ReadEndRecord() {
  BYTE record[EndRecordBytes];
  if (!ReadArchive(record, sizeof record)) ReportReadError(7);
  SkipArchiveBytes(ReadLittleWord(record + EndCommentLength));
}

void ReadEntryName(WORD length, char* buffer) {
  if (!ReadArchive(buffer, length)) ReportReadError(1);
  buffer[length] = '\0';
}

void ReportReadError(int code) {
  FormatMessageText(MSG_READ_ERROR, static_cast<LPCSTR>(Sfx.ModulePath));
  size_t used = std::strlen(Sfx.MessageBuffer);
  wsprintfBounded(Sfx.MessageBuffer + used, MessageBufferBytes - used, " <%d>", code);
  FailWithMessage(Sfx.MessageBuffer);
}
