// Directories, names and drives: each long-name function first where the
// system offers it, the classic function after a 7100h answer.
#include <cstring>

#include "dosfs/dosfs.h"

namespace {

constexpr size_t kPathBuffer = 260;     // 259 characters and the NUL
constexpr size_t kConvertBuffer = 261;  // what function 7160h needs
constexpr WORD kLongNamesUnsupported = 0x7100;
constexpr WORD kPathNotFound = 3;

DosRegisters Registers(WORD ax) {
  DosRegisters r;
  r.ax = ax;
  return r;
}

// Copies a path into a local buffer; false (with "path not found") when it does not fit.
bool CopyPath(char* buffer, LPCSTR path) {
  size_t length = std::strlen(path);
  if (length >= kPathBuffer) {
    Sfx.LastDosError = kPathNotFound;
    return false;
  }
  std::memcpy(buffer, path, length + 1);
  return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Tries 7139h unless long names are known to be absent, and falls back to 39h only on a 7100h
// answer. Returns 0 when the folder was made, -1 otherwise.
int MakeDirectory(LPCSTR path) {
  Sfx.FileErrorCode = 0;
  Sfx.LastDosError = 0;
  char buffer[kPathBuffer];
  if (!CopyPath(buffer, path)) return MapDosError();
  bool classic = true;
  if (LongNamesUnavailable() != 1) {
    DosRegisters r = Registers(0x7139);
    r.ds = buffer;
    r.dx = 0;
    r.carry = true;
    DOS3Call(r);
    if (!r.carry) {
      classic = false;
    } else if (r.ax != kLongNamesUnsupported) {
      Sfx.LastDosError = r.ax;
      classic = false;
    }
  }
  if (classic) {
    DosRegisters r = Registers(0x3900);
    r.ds = buffer;
    r.dx = 0;
    DOS3Call(r);
    if (r.carry) Sfx.LastDosError = r.ax;
  }
  int result = MapDosError();
  if (Sfx.FileErrorCode != 13) return result;
  // DOS refuses a name that exists with "access denied", but also a folder it
  // may not make (read-only, no permission, full disk): only a folder that is
  // really there counts as made.
  WORD dosError = Sfx.LastDosError;
  size_t length = std::strlen(buffer);
  while (length > 3 && (buffer[length - 1] == '\\' || buffer[length - 1] == '/')) buffer[--length] = '\0';
  bool wildcard = std::strpbrk(buffer, "*?") != nullptr;  // would find some other entry
  bool folderThere = !wildcard && FindEntry(buffer) == 0 && (Sfx.FindData.Attributes & 0x10);
  // FindEntry overwrites both error fields, so the refusal's values are put back for the caller to
  // see.
  Sfx.LastDosError = dosError;
  Sfx.FileErrorCode = 13;
  return folderThere ? 0 : -1;
}

// Fills Sfx.FindData from the first entry that matches path, folders included, and returns the
// mapped FileErrorCode, which is 0 when an entry is found. The long-name search handle is closed
// at once with 71A1h.
int FindEntry(LPCSTR path) {
  Sfx.LastDosError = 0;
  char buffer[kPathBuffer];
  if (!CopyPath(buffer, path)) {
    MapDosError();
    return Sfx.FileErrorCode;
  }
  bool classic = true;
  if (LongNamesUnavailable() != 1) {
    DosRegisters r = Registers(0x714E);
    r.cx = 0x10;  // allowable: directories; required: none
    r.si = 0;     // times as 64-bit file times
    r.ds = buffer;
    r.dx = 0;
    r.es = &Sfx.FindData;
    r.di = 0;
    r.carry = true;
    DOS3Call(r);
    if (!r.carry) {
      DosRegisters close = Registers(0x71A1);
      close.bx = r.ax;
      DOS3Call(close);
      classic = false;
    } else if (r.ax != kLongNamesUnsupported) {
      Sfx.LastDosError = r.ax;
      classic = false;
    }
  }
  // The DTA is saved, pointed at a local record for 4Eh, and restored whatever the result, so the
  // caller's DTA is unchanged. Only the attributes, the size and the 8.3 name are kept, and that
  // name fills both LongName and ShortName.
  if (classic) {
    DosRegisters get = Registers(0x2F00);
    DOS3Call(get);
    void* saved = static_cast<BYTE*>(get.es) + get.bx;
    DosFindRecord record{};
    DosRegisters set = Registers(0x1A00);
    set.ds = &record;
    set.dx = 0;
    DOS3Call(set);
    DosRegisters find = Registers(0x4E00);
    find.cx = 0x10;
    find.ds = buffer;
    find.dx = 0;
    DOS3Call(find);
    if (find.carry) Sfx.LastDosError = find.ax;
    DosRegisters restore = Registers(0x1A00);
    restore.ds = saved;
    restore.dx = 0;
    DOS3Call(restore);
    if (!find.carry) {
      Sfx.FindData.Attributes = record.Attribute;
      Sfx.FindData.SizeLow = record.Size;
      Sfx.FindData.SizeHigh = 0;
      std::memcpy(Sfx.FindData.LongName, record.Name, sizeof record.Name);
      std::memcpy(Sfx.FindData.ShortName, record.Name, sizeof record.Name);
      Sfx.FindData.LongName[sizeof record.Name - 1] = '\0';
      Sfx.FindData.ShortName[sizeof record.Name - 1] = '\0';
    }
  }
  MapDosError();
  return Sfx.FileErrorCode;
}

// 7160h writes into a local buffer. When the call is skipped (a path that is too long, or no long
// names) or leaves the buffer empty, src is copied instead. memmove is used because dest may equal
// src, as in LongPathName(buffer, buffer).
void ConvertPathName(LPSTR dest, LPCSTR src, BYTE subfunction) {
  char buffer[kConvertBuffer];
  buffer[0] = '\0';
  if (std::strlen(src) < kPathBuffer && LongNamesUnavailable() != 1) {
    DosRegisters r = Registers(0x7160);
    r.cx = subfunction;  // CH = 0
    r.ds = const_cast<LPSTR>(src);
    r.si = 0;
    r.es = buffer;
    r.di = 0;
    r.carry = true;
    DOS3Call(r);
  }
  if (buffer[0] != '\0') {
    std::memcpy(dest, buffer, std::strlen(buffer) + 1);
  } else if (dest != src) {
    std::memmove(dest, src, std::strlen(src) + 1);
  }
}

void LongPathName(LPSTR dest, LPCSTR src) { ConvertPathName(dest, src, 2); }

void ShortPathName(LPSTR dest, LPCSTR src) { ConvertPathName(dest, src, 1); }

// Builds "X:\" from the 19h drive number (0 is A), and 47h writes the folder behind it: drive 2
// and folder "WORK" give "C:\WORK". Returns null on failure. At most maxLength-1 characters are
// copied, and with maxLength 0 or less dest is returned untouched.
LPSTR GetCurrentFolder(LPSTR dest, int maxLength) {
  DosRegisters drive = Registers(0x1900);
  DOS3Call(drive);
  char buffer[kPathBuffer] = {};
  buffer[0] = static_cast<char>('A' + drive.al());
  buffer[1] = ':';
  buffer[2] = '\\';
  DosRegisters r = Registers(0x4700);
  r.dx = 0;  // DL = 0: the current drive
  r.ds = buffer + 3;
  r.si = 0;
  DOS3Call(r);
  if (r.carry) return nullptr;
  if (maxLength <= 0) return dest;
  size_t n = std::strlen(buffer);
  if (n > static_cast<size_t>(maxLength - 1)) n = static_cast<size_t>(maxLength - 1);
  std::memcpy(dest, buffer, n);
  dest[n] = '\0';
  return dest;
}

// A backslash goes only when it follows a name: "C:\TMP\" becomes "C:\TMP", while "C:\", "x\" and
// a doubled "\\" stay as they are.
void StripTrailingBackslash(LPSTR text) {
  size_t n = std::strlen(text);
  if (n > 2 && text[n - 1] == '\\' && text[n - 2] != '\\' && text[n - 2] != ':') text[n - 1] = '\0';
}

// Text needs room for two more characters. A '/' ending also counts as a separator, and empty text
// becomes "\".
void AppendBackslash(LPSTR text) {
  size_t n = std::strlen(text);
  if (n == 0 || !IsSeparator(text[n - 1])) {
    text[n] = '\\';
    text[n + 1] = '\0';
  }
}

LPSTR NamePart(LPSTR text) { return const_cast<LPSTR>(NamePart(static_cast<LPCSTR>(text))); }

// "C:\A\B.TXT" gives "B.TXT"; "\X" gives "\X", because its leading separator is never reached.
LPCSTR NamePart(LPCSTR text) {
  // The first character is not examined.
  for (size_t i = std::strlen(text); i > 1; --i) {
    if (IsSeparator(text[i - 1])) return text + i;
  }
  return text;
}

// OR 20h lower-cases the drive letter, so both 'C' and 'c' give 2. A zero from GetDriveType counts
// as no drive.
int DriveExists(LPCSTR path) {
  int drive = (static_cast<unsigned char>(path[0]) | 0x20) - 'a';
  return GetDriveType(drive) != 0 ? 1 : 0;
}

// Only drive C is asked. Bit 4000h of BX marks long-name support, and a carry gives 0.
int VolumeHasLongNames() {
  char fileSystem[16] = {};
  DosRegisters r = Registers(0x71A0);
  r.ds = const_cast<char*>("C:\\");
  r.dx = 0;
  r.es = fileSystem;
  r.di = 0;
  r.cx = sizeof fileSystem;
  r.carry = true;
  DOS3Call(r);
  return !r.carry && (r.bx & 0x4000) ? 1 : 0;
}

// The DTA is pointed at record and left there. 4Eh runs twice with the same arguments, and AX from
// the second call is returned.
WORD DosFindFirst(LPCSTR path, WORD attributes, DosFindRecord* record) {
  DosRegisters set = Registers(0x1A00);
  set.ds = record;
  set.dx = 0;
  DOS3Call(set);
  DosRegisters r;
  for (int i = 0; i < 2; ++i) {
    r = Registers(0x4E00);
    r.cx = attributes;
    r.ds = const_cast<LPSTR>(path);
    r.dx = 0;
    DOS3Call(r);
  }
  return r.ax;
}
