/*
 * Replaces the platform calls made by the extraction routines with host equivalents. DOS paths
 * become host paths, and drive A: is redirected into the folder of the disk currently inserted.
 * Handles are host descriptors, and message boxes are recorded in the shared Platform and answered
 * from its queue; a box may also swap the inserted disk. CRC and inflate go through zlib. Shared
 * state is the one Platform from State() plus this file's write counter and output-handle table;
 * Reset() rebuilds only the Platform and CrcTable.
 */
#include "fake/fake_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <map>

#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "inflate/inflate.h"
#include "machine/machine.h"
#include "run/run.h"
#include "ui/ui.h"

namespace fake {

// A function-local static, so every caller in the process sees the same Platform.
Platform& State() {
  static Platform platform;
  return platform;
}

// Assigning a default Platform empties the answers and boxes, inserts disk 1 and lifts the write
// limit. Copying zlib's 256-entry table fills CrcTable for code that reads it directly.
void Reset() {
  State() = Platform{};
  const z_crc_t* table = get_crc_table();
  std::copy(table, table + 256, CrcTable);
}

// Known message numbers get a format with their placeholders, so box texts carry the values, e.g.
// "M15 <path>". Any other number prints only "M<n>".
const char* MessageFormat(int n) {
  static const std::map<int, const char*> formats = {
      {1, "M1 %d %s"},  {4, "M4 %d"},     {11, "M11 %s"},         {15, "M15 %s"},
      {27, "M27 %s"},   {29, "M29 %s %08lx %08lx"}, {31, "M31 %s"}, {34, "M34 %s"},
      {35, "M35 %s"},   {44, "M44 %s"}};
  // plain is static: the returned pointer stays valid, but the next unknown number overwrites it.
  // Eight bytes hold "M", up to six digits and the terminator.
  static char plain[8];
  auto it = formats.find(n);
  if (it != formats.end()) return it->second;
  std::snprintf(plain, sizeof plain, "M%d", n);
  return plain;
}

}  // namespace fake

using fake::State;

namespace {

// Turns every '\' into '/'. A path starting with A: or a: is moved under diskRoot/disk<n> for the
// inserted disk n: with disk 2, "A:\SET.ZIP" becomes "<diskRoot>/disk2//SET.ZIP", and the host
// accepts the doubled slash. Other drive letters pass through unchanged.
std::string HostPath(LPCSTR dosPath) {
  std::string path(dosPath);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.size() >= 2 && (path[0] == 'A' || path[0] == 'a') && path[1] == ':')
    path = State().diskRoot + "/disk" + std::to_string(State().insertedDisk) + "/" + path.substr(2);
  return path;
}

// Running total of bytes accepted by FileWrite on any handle. Reset() does not clear it, because
// it lives outside Platform.
long written = 0;
// Records, for each open descriptor, whether it was opened to create. Only those descriptors are
// held to writeLimit.
std::map<int, bool> outputHandles;

}  // namespace

// --- Files and folders.
FileHandle FileOpen(LPCSTR path, WORD flags, WORD) {
  // Flag bit 0x100 opens read-write, creating or truncating the file; without it the file is
  // opened read-only. Failure returns -1.
  bool create = flags & 0x100;
  int fd = create ? open(HostPath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644)
                  : open(HostPath(path).c_str(), O_RDONLY);
  if (fd < 0) return -1;
  outputHandles[fd] = create;
  return static_cast<FileHandle>(fd);
}
int FileRead(FileHandle handle, void* buffer, WORD count) {
  return static_cast<int>(read(handle, buffer, count));
}
int FileWrite(FileHandle handle, const void* buffer, WORD count) {
  long& limit = State().writeLimit;
  // A write that would push the total past the limit fails whole. For example, with limit 10,
  // written 8 and count 3, it returns -1 and writes nothing. A short host write also gives -1.
  if (limit >= 0 && outputHandles[handle] && written + count > limit) return -1;
  written += count;
  return write(handle, buffer, count) == count ? count : -1;
}
// whence is handed to lseek unchanged; a negative result becomes SEEK_FAILED.
DWORD FileSeek(FileHandle handle, LONG offset, int16_t whence) {
  off_t r = lseek(handle, offset, whence);
  return r < 0 ? SEEK_FAILED : static_cast<DWORD>(r);
}
int FileClose(FileHandle handle) {
  outputHandles.erase(handle);
  return close(handle) == 0 ? 0 : -1;
}
// Tests existence only: 0 if the host path exists, 2 for any stat failure.
int FindEntry(LPCSTR path) {
  struct stat info;
  return stat(HostPath(path).c_str(), &info) == 0 ? 0 : 2;
}
// EEXIST counts as success even when the existing entry is a file. Making "datei" over a file
// therefore gives 0, and only the later "datei\sub" fails.
int MakeDirectory(LPCSTR path) {
  if (mkdir(HostPath(path).c_str(), 0755) == 0 || errno == EEXIST) return 0;
  return -1;
}
// Adds '\' unless the text already ends in either separator. An empty text becomes "\".
void AppendBackslash(LPSTR text) {
  size_t n = std::strlen(text);
  if (n == 0 || (text[n - 1] != '/' && text[n - 1] != '\\')) std::strcat(text, "\\");
}
// The scan stops at index 1, so a leading separator is never taken. "\x" returns the whole text,
// "a\b" returns "b", and "dir\" returns the empty tail.
LPCSTR NamePart(LPCSTR text) {
  for (size_t i = std::strlen(text); i-- > 1;)
    if (text[i] == '\\' || text[i] == '/') return text + i + 1;
  return text;
}
LPSTR NamePart(LPSTR text) { return const_cast<LPSTR>(NamePart(static_cast<LPCSTR>(text))); }
// Clearing bit 0x20 upper-cases the letter, so "q:" matches "Q" in missingDrives. Every drive not
// listed exists.
int DriveExists(LPCSTR path) {
  char letter = static_cast<char>(path[0] & ~0x20);
  return State().missingDrives.find(letter) == std::string::npos ? 1 : 0;
}
int VolumeHasLongNames() { return State().longNames ? 1 : 0; }
// Returns the label of the inserted disk. An empty entry gives the default PKBACK#.00<n>, and "-"
// returns 18 without touching the record. The record is zeroed before the copy, so the name stays
// terminated.
WORD DosFindFirst(LPCSTR, WORD attributes, DosFindRecord* record) {
  EXPECT_EQ(attributes, 8);
  std::string label = State().labels[State().insertedDisk];
  if (label.empty()) label = "PKBACK#.00" + std::to_string(State().insertedDisk);
  if (label == "-") return 18;
  std::memset(record, 0, sizeof *record);
  std::strncpy(record->Name, label.c_str(), sizeof record->Name - 1);
  return 0;
}
namespace machine {
// Goes through HostPath, so the optional is always filled.
std::optional<std::string> DosToHostPath(const std::string& dosPath) { return HostPath(dosPath.c_str()); }
}  // namespace machine

// Accepts only function 5701h and counts each call. The DOS date in dx (years from 1980, month,
// day) and time in cx (hours, minutes, two-second units) are decoded into local time. That time
// becomes both the access and modification time of descriptor bx. tm_isdst -1 lets mktime choose
// daylight saving.
void DOS3Call(DosRegisters& regs) {
  ASSERT_EQ(regs.ax, 0x5701);
  State().fileTimeCalls++;
  std::tm t{};
  t.tm_year = ((regs.dx >> 9) & 0x7F) + 80;
  t.tm_mon = ((regs.dx >> 5) & 0x0F) - 1;
  t.tm_mday = regs.dx & 0x1F;
  t.tm_hour = (regs.cx >> 11) & 0x1F;
  t.tm_min = (regs.cx >> 5) & 0x3F;
  t.tm_sec = (regs.cx & 0x1F) * 2;
  t.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::mktime(&t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  futimens(regs.bx, times);
}

// --- Text.
void OemToAnsi(LPCSTR oem, LPSTR ansi) { std::memmove(ansi, oem, std::strlen(oem) + 1); }
// Code pages are treated as identical; memmove keeps the copy correct when both pointers are the
// same buffer.
void AnsiToOem(LPCSTR ansi, LPSTR oem) { std::memmove(oem, ansi, std::strlen(ansi) + 1); }
int lstrcmpi(LPCSTR a, LPCSTR b) { return strcasecmp(a, b); }
// Drops any 'l' that follows the first character and precedes 'x' or 'd', so "%08lx" becomes
// "%08x". Output is cut to size-1 characters; an encoding error returns 0.
int wvsprintfBounded(LPSTR dest, size_t size, LPCSTR format, va_list args) {
  // The platform's %lx takes a 32-bit value: as an int-sized vararg here.
  std::string hostFormat;
  for (const char* p = format; *p; ++p)
    if (!(*p == 'l' && p > format && (p[1] == 'x' || p[1] == 'd'))) hostFormat += *p;
  int n = std::vsnprintf(dest, size, hostFormat.c_str(), args);
  return n < 0 ? 0 : (static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1));
}
int wsprintfBounded(LPSTR dest, size_t size, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfBounded(dest, size, format, args);
  va_end(args);
  return n;
}
// The const_cast only fits the signature; callers must not write into the text.
LPSTR GetMessageText(int n) { return const_cast<LPSTR>(fake::MessageFormat(n)); }

// --- Windows.
HLOCAL LocalFree(HLOCAL) { return nullptr; }
// The box is recorded before it is answered. If diskAfterBox lists a disk for this box's index,
// that disk is in the drive once the box returns. With no answers left the test fails, and
// AbortSignal{99} ends the run.
int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  EXPECT_STREQ(caption, ProductTitle);
  auto& state = State();
  size_t index = state.boxes.size();
  state.boxes.push_back({text, type});
  if (index < state.diskAfterBox.size() && state.diskAfterBox[index] != 0)
    state.insertedDisk = state.diskAfterBox[index];
  if (state.answers.empty()) {
    ADD_FAILURE() << "unexpected box: " << text;
    throw AbortSignal{99};
  }
  int answer = state.answers.front();
  state.answers.pop_front();
  return answer;
}
void DosConfineWrites(LPCSTR) {}
// Only the path in loadedModule counts as loaded, compared case-insensitively; it yields the
// non-null handle value 1.
HMODULE GetModuleHandle(LPCSTR name) {
  return !State().loadedModule.empty() && strcasecmp(name, State().loadedModule.c_str()) == 0
             ? reinterpret_cast<HMODULE>(1)
             : nullptr;
}
int GetModuleFileName(HINSTANCE, LPSTR fileName, int size) {
  std::snprintf(fileName, static_cast<size_t>(size), "%s", State().loadedModule.c_str());
  return lstrlen(fileName);
}
int lstrlen(LPCSTR text) { return static_cast<int>(std::strlen(text)); }
// Cursor, dialog and repaint calls have no effect here, and the meter always reads 0.
HCURSOR SetCursor(HCURSOR cursor) { return cursor; }
LRESULT SendDlgItemMessage(HWND, int, UINT, WPARAM, LPARAM) { return 0; }
HWND GetDlgItem(HWND, int) { return nullptr; }
void InvalidateRect(HWND, const RECT*, BOOL) {}
void UpdateWindow(HWND) {}
void ShowCurrentFile() {}
WORD MeterPercentage() { return 0; }

// --- CRC-32, buffering and inflate, in their simplest form.
DWORD CrcTable[256];
// RunningCrc holds the register before its final inversion. zlib's crc32 works on finished values,
// so the register is inverted on the way in and on the way out.
void UpdateCrc(const BYTE* buffer, WORD count) {
  Sfx.RunningCrc = ~static_cast<DWORD>(crc32(~Sfx.RunningCrc, buffer, count));
}
// CurrentHeader.CompressedSize serves as the count still to read and shrinks by each block of at
// most IO_BLOCK bytes; at 0 the entry's data is exhausted. A short read reports read-error code 2.
// Encrypted entries are decrypted in place, and the keys are updated with each plain byte.
WORD RefillInput() {
  DWORD remaining = Sfx.CurrentHeader.CompressedSize;
  if (remaining == 0) return 0;
  WORD request = static_cast<WORD>(remaining > IO_BLOCK ? IO_BLOCK : remaining);
  int got = FileRead(Sfx.ArchiveHandle, Sfx.InputBuffer, request);
  if (got != request) ReportReadError(2);
  Sfx.CurrentHeader.CompressedSize = remaining - request;
  Sfx.InputCursor = Sfx.InputBuffer;
  Sfx.InputCount = static_cast<int16_t>(got);
  for (int i = 0; Sfx.EntryEncrypted && i < got; ++i) {
    Sfx.InputBuffer[i] = static_cast<BYTE>(Sfx.InputBuffer[i] ^ DecryptByte());
    UpdateKeys(Sfx.InputBuffer[i]);
  }
  return request;
}
// Returns the number of bits delivered: 8 for a byte, 0 at the end of the entry's data.
WORD NextInputByte(WORD& out) {
  if (Sfx.InputCount <= 0 && RefillInput() == 0) return 0;
  out = *Sfx.InputCursor++;
  Sfx.InputCount--;
  return 8;
}
// A write that did not take the whole buffer ends the run with message 34, naming the entry.
void CheckWrite(int result) {
  if (result != Sfx.OutputCount) {
    wsprintfBounded(Sfx.MessageBuffer, 500, GetMessageText(34), Sfx.EntryPathAnsi);
    FailWithMessage(Sfx.MessageBuffer);
  }
}
// Called when the buffer is full: adds the bytes to BytesDone, CRCs and writes them, then empties
// the buffer.
void FlushOutput() {
  Sfx.BytesDone += Sfx.OutputCount;
  UpdateCrc(Sfx.OutputBuffer, Sfx.OutputCount);
  CheckWrite(FileWrite(Sfx.OutputHandle, Sfx.OutputBuffer, Sfx.OutputCount));
  Sfx.OutputCursor = Sfx.OutputBuffer;
  Sfx.OutputCount = 0;
}
// Final flush: CRCs and writes what remains, without touching BytesDone or the cursor.
void FlushRest() {
  if (Sfx.OutputCount == 0) return;
  UpdateCrc(Sfx.OutputBuffer, Sfx.OutputCount);
  CheckWrite(FileWrite(Sfx.OutputHandle, Sfx.OutputBuffer, Sfx.OutputCount));
}
// Raw deflate (window bits -15, no header) is fed one byte at a time through NextInputByte, so
// refills and decryption run as in real use. After each byte, inflate repeats while it fills the
// whole local block, and every full IO_BLOCK is flushed. The result is 0 only at the end of the
// stream; running out of input or any error gives 1.
int Inflate() {
  z_stream z{};
  inflateInit2(&z, -15);
  BYTE in[1];
  BYTE out[IO_BLOCK];
  int status = Z_OK;
  while (status == Z_OK) {
    WORD byte;
    if (!NextInputByte(byte)) break;
    in[0] = static_cast<BYTE>(byte);
    z.next_in = in;
    z.avail_in = 1;
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      status = inflate(&z, Z_NO_FLUSH);
      for (BYTE* p = out; p < z.next_out; ++p) {
        *Sfx.OutputCursor++ = *p;
        if (++Sfx.OutputCount == IO_BLOCK) FlushOutput();
      }
    } while (status == Z_OK && z.avail_out == 0);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? 0 : 1;
}
