// State and helpers shared by the files of the DOS module.
#pragma once
#include <sys/stat.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_control.h"
#include "machine/drives.h"

namespace dos {

// DOS error codes.
constexpr WORD kInvalidFunction = 0x01;
constexpr WORD kFileNotFound = 0x02;
constexpr WORD kPathNotFound = 0x03;
constexpr WORD kTooManyOpenFiles = 0x04;
constexpr WORD kAccessDenied = 0x05;
constexpr WORD kInvalidHandle = 0x06;
constexpr WORD kInvalidAccess = 0x0C;
constexpr WORD kInvalidDrive = 0x0F;
constexpr WORD kNoMoreFiles = 0x12;
constexpr WORD kNotReady = 0x15;
constexpr WORD kSeekError = 0x19;
constexpr WORD kFileExists = 0x50;
constexpr WORD kLongNamesUnsupported = 0x7100;

// File attributes.
constexpr BYTE kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kLabel = 0x08, kFolder = 0x10, kArchive = 0x20;

// Bytes of the find data that 714Eh writes.
constexpr size_t kLongFindDataBytes = 318;

// A regular file opened for reading is read ahead in large blocks: the
// program's small reads (signatures, headers, names, 2 KB refills) and its
// seeks inside the block cost no host call. The host descriptor's own offset
// is then unused; position is the program's.
struct ReadAhead {
  static constexpr size_t kBlock = 128 * 1024;
  std::unique_ptr<BYTE[]> data{new BYTE[kBlock]};
  off_t start = 0;     // file offset of data[0]
  size_t length = 0;   // bytes of the file held
  off_t position = 0;  // the program's position
};

// A regular file written in order is, once it has grown past one block,
// written behind in large blocks: the program's 2 KB writes cost no host call
// until a block is full. The host space for a block is reserved before its
// first byte is taken, so a full disk is still reported at the write that
// meets it, and nothing the program was told is written can be lost.
struct WriteBehind {
  static constexpr size_t kBlock = 256 * 1024;
  std::unique_ptr<BYTE[]> data{new BYTE[kBlock]};
  off_t start = 0;        // file offset of data[0]; the host descriptor's offset
  size_t length = 0;      // bytes held for the host
  off_t reservedEnd = 0;  // host space reserved up to here
};

struct OpenFile {
  int fd = -1;              // -1: the handle is free
  bool predefined = false;  // 0-2: the host's own descriptors, never closed
  std::unique_ptr<ReadAhead> ahead;    // read-only regular files only
  std::unique_ptr<WriteBehind> behind;  // regular files being written, once large
  bool mayWriteBehind = false;          // a regular file opened for writing
  off_t writtenThrough = 0;             // bytes written before write-behind began
};

// Reads through the block held ahead, from the program's position.
ssize_t ReadThrough(OpenFile& f, BYTE* to, size_t count);
// Writes the program's bytes, behind where it can; the bytes taken, or -1
// with errno set when none could be.
ssize_t WriteThrough(OpenFile& f, const BYTE* data, size_t count);
// Puts what is held behind on the host: 0, or -1 with errno set.
int FlushBehind(OpenFile& f);
// Before the handle closes: flushes and gives back reserved space.
int EndBehind(OpenFile& f);

struct DosState {
  OpenFile handles[kHandleCount];
  BYTE defaultDta[128]{};
  BYTE* dta = defaultDta;
  std::vector<bool> searches;  // long-name searches: open or not, by handle - 1
  std::unordered_map<WORD, time_t> midnights;  // FromDosTime: a DOS date's local midnight; -1: the clocks change that day
  unsigned generation = 0;
};

DosState& State();

inline void Succeed(DosRegisters& r, WORD ax) {
  r.carry = false;
  r.ax = ax;
}
inline void Fail(DosRegisters& r, WORD error) {
  r.carry = true;
  r.ax = error;
}
// The DOS error of a failed host call.
WORD ErrorFromErrno(int error);
// The DOS attributes of a host entry: folder or archive, read-only without write permission.
inline BYTE AttributesOf(const struct stat& st) {
  return static_cast<BYTE>((S_ISDIR(st.st_mode) ? kFolder : kArchive) | ((st.st_mode & S_IWUSR) ? 0 : kReadOnly));
}
// The NUL-terminated text at a far pointer.
inline std::string FarString(void* segment, WORD offset) {
  return segment ? std::string(static_cast<const char*>(segment) + offset) : std::string();
}
inline BYTE* FarPointer(void* segment, WORD offset) { return segment ? static_cast<BYTE*>(segment) + offset : nullptr; }
// The file behind a handle; nullptr when the handle is not open.
OpenFile* HandleFile(WORD handle);
// A free handle, or -1.
int FreeHandle();
// DOS date and time of a host time, in local time, and back.
void ToDosTime(time_t t, WORD& time, WORD& date);
time_t FromDosTime(WORD time, WORD date);

// The functions, by number.
void Function39(DosRegisters& r, machine::NameView view);  // 39h and 7139h: make directory
void Function3C(DosRegisters& r);    // create or truncate
void Function3D(DosRegisters& r);    // open
void Function3E(DosRegisters& r);    // close
void Function3F(DosRegisters& r);    // read
void Function40(DosRegisters& r);    // write
void Function42(DosRegisters& r);    // move file pointer
void Function47(DosRegisters& r);    // current directory
void Function4E(DosRegisters& r);    // find first
void Function57(DosRegisters& r);    // 5700h/5701h: file date and time
void Function716C(DosRegisters& r);  // long-name open or create
void Function714E(DosRegisters& r);  // long-name find first
void Function71A1(DosRegisters& r);  // long-name find close
void Function7160(DosRegisters& r);  // path name conversion
void Function71A0(DosRegisters& r);  // volume information
// Entries changed by name; the view says whether 8.3 or long names are given.
void Function3A(DosRegisters& r, machine::NameView view);  // 3Ah and 713Ah: remove directory
void Function41(DosRegisters& r, machine::NameView view);  // 41h and 7141h: delete file
void Function43(DosRegisters& r, machine::NameView view);  // 43h and 7143h: get or set attributes
void Function56(DosRegisters& r, machine::NameView view);  // 56h and 7156h: rename or move

}  // namespace dos
