// Directories, find-first, names and volumes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/dos_state.h"
#include "dos/host_files.h"
#include "keyboard/codepages.h"
#include "machine/drives.h"

namespace dos {
namespace {

using machine::FolderEntry;
using machine::NameView;
using machine::ResolvedPath;


// A file name in the 11-character form of a directory entry; '*' fills the
// rest of its part with '?'.
std::string FcbForm(std::string_view name) {
  std::string fcb(11, ' ');
  size_t dot = name.rfind('.');
  // The dot entries are treated as whole names, not as an empty base with an extension.
  if (name == "." || name == "..") dot = std::string_view::npos;
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0, j = 0; i < part.size() && j < width; ++i) {
      if (part[i] == '*') {
        while (j < width) fcb[at + j++] = '?';
        break;
      }
      fcb[at + j++] = static_cast<char>(codepage::OemUpper(static_cast<unsigned char>(part[i])));
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return fcb;
}

// Only the pattern carries '?', which matches any character including padding blanks, so "*.*" in
// FCB form (all '?') takes every name.
bool FcbMatch(const std::string& pattern, const std::string& name) {
  for (size_t i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// Long-name matching: '*' any run, '?' one character, no regard to case;
// "*.*" matches every name, with or without an extension.
bool LongMatch(std::string_view pattern, std::string_view name) {
  // The shortcut is needed because the loop below would demand a literal '.', so "README" would
  // fail to match "*.*".
  if (pattern == "*.*" || pattern == "*") return true;
  std::string p = codepage::OemUpper(pattern), n = codepage::OemUpper(name);
  size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Trailing stars match an empty rest, so "ab*" takes "AB".
  return pi == p.size();
}

struct Found {
  FolderEntry entry;
  struct stat st;
  BYTE attributes;
};

// Uses the stat the listing already holds; otherwise it stats the host entry, following a symbolic
// link. The result is cached for real folders so the next listing need not stat them again.
// Returns false when the entry has vanished.
bool StatEntry(const std::string& folder, const FolderEntry& e, Found& out) {
  if (e.folderStat) {
    out.st = *e.folderStat;
  } else {
    std::string path = folder == "/" ? "/" + e.hostName : folder + "/" + e.hostName;
    if (stat(path.c_str(), &out.st) != 0) return false;
    if (e.folder && !e.link && S_ISDIR(out.st.st_mode)) machine::RememberFolderStat(folder, e.hostName, out.st);
  }
  out.entry = e;
  out.attributes = AttributesOf(out.st);
  return true;
}

// Hidden, system and folder entries pass only when their bit is in allowed, and every bit of
// required must be set; read-only and archive never exclude. A folder (0x30) with allowed 0 gives
// 0x30 & ~0 & 0x16 = 0x10, so it is refused; with allowed 0x10 it passes.
bool Allowed(BYTE attributes, BYTE allowed, BYTE required) {
  return (attributes & ~allowed & (kHidden | kSystem | kFolder)) == 0 && (attributes & required) == required;
}

// The first entry of a resolved path (a name or a pattern) that the
// attributes let through; the error when there is none.
WORD FindMatch(const ResolvedPath& path, NameView view, BYTE allowed, BYTE required, Found& out) {
  // When nothing matches, short searches report no more files and long ones report file not found.
  WORD none = view == NameView::Short ? kNoMoreFiles : kFileNotFound;
  if (path.hasWildcards) {
    const machine::FolderListing* listing = machine::ListFolder(path.folder);
    if (!listing) return kPathNotFound;
    std::string fcb = FcbForm(path.dosName);
    // Inside the confined folder, host links are skipped so that a search never reports them.
    bool hideLinks = machine::IsInsideConfinedFolder(path.folder);
    for (size_t i = 0; i < listing->size(); ++i) {
      const FolderEntry e = listing->At(i);
      if (hideLinks && e.link) continue;
      // A long search matches either name, so a pattern in 8.3 form still finds an entry that has
      // a long name.
      bool match = view == NameView::Short ? FcbMatch(fcb, FcbForm(e.shortName))
                                           : LongMatch(path.dosName, e.longName) || LongMatch(path.dosName, e.shortName);
      // The first match in listing order that can be statted and passes the attribute test wins.
      if (match && StatEntry(path.folder, e, out) && Allowed(out.attributes, allowed, required)) return 0;
    }
    return none;
  }
  // Without wildcards, an empty name (a root or a trailing separator) is a path error, and a
  // missing entry is simply not found.
  if (path.name.empty() || !path.exists) return path.name.empty() ? kPathNotFound : none;
  // The walk has found the entry already; other callers' paths are looked up.
  std::optional<FolderEntry> looked;
  if (!path.entry) looked = machine::FindHostName(path.folder, path.name);
  const std::optional<FolderEntry>& e = path.entry ? path.entry : looked;
  if (!e || !StatEntry(path.folder, *e, out)) {
    // The cached listing named the entry, but it can no longer be looked up or statted, so the
    // folder is forgotten and read afresh next time.
    machine::ForgetFolder(path.folder);
    return none;
  }
  return Allowed(out.attributes, allowed, required) ? 0 : none;
}

void PutWord(BYTE* at, WORD v) { std::memcpy(at, &v, 2); }
void PutDword(BYTE* at, DWORD v) { std::memcpy(at, &v, 4); }

// The DOS form fills the 8-byte slot with time, date and four zero bytes.
void PutFileTime(BYTE* at, const timespec& t, bool dosFormat) {
  if (dosFormat) {
    WORD time, date;
    ToDosTime(t.tv_sec, time, date);
    PutWord(at, time);
    PutWord(at + 2, date);
    PutDword(at + 4, 0);
    return;
  }
  // 100-nanosecond steps since 1601-01-01, UTC.
  uint64_t v = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
  // 11644473600 is the number of seconds from that start to the Unix epoch, so tv_sec 0 gives
  // 116444736000000000.
  std::memcpy(at, &v, 8);
}

// Copies at most size - 1 bytes and always ends with a NUL; size must be at least 1.
void CopyName(char* to, const std::string& name, size_t size) {
  size_t n = name.size() < size - 1 ? name.size() : size - 1;
  std::memcpy(to, name.data(), n);
  to[n] = '\0';
}

// A volume label as find-first returns it: the first 8 characters as the
// name and the rest as the extension, like an 8.3 name.
std::string LabelAsName(const std::string& label) {
  // Labels longer than 11 characters are cut: "BACKUPVOLUME" gives "BACKUPVO.LUM", while "DATA"
  // has a blank extension and stays "DATA".
  std::string padded = label;
  padded.resize(11, ' ');
  std::string base = padded.substr(0, 8), ext = padded.substr(8);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

int PathDrive(const std::string& path) {
  // A drive letter before ':' gives a 0-based drive ("c:\" gives 2); any other path is on the
  // current drive.
  if (path.size() >= 2 && path[1] == ':') return codepage::OemUpper(static_cast<unsigned char>(path[0])) - 'A';
  return machine::CurrentDrive();
}

void FindLabel(DosRegisters& r, const std::string& pattern) {
  int drive = PathDrive(pattern);
  WORD error = 0;
  auto root = machine::DriveRoot(drive, &error);
  // An invalid drive is reported as kPathNotFound; any other error from DriveRoot passes through
  // unchanged.
  if (!root) return Fail(r, error == kInvalidDrive ? kPathNotFound : error);
  auto label = machine::VolumeLabel(drive);
  size_t sep = pattern.find_last_of("\\/:");
  // Only the last component is matched, and an empty one ("C:" or "C:\") counts as "*.*".
  std::string last = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
  if (!label || !FcbMatch(FcbForm(last.empty() ? "*.*" : last), FcbForm(LabelAsName(*label)))) return Fail(r, kNoMoreFiles);
  auto* record = reinterpret_cast<DosFindRecord*>(State().dta);
  std::memset(record->Reserved, 0, sizeof record->Reserved);
  record->Reserved[0] = static_cast<BYTE>(drive + 1);
  record->Attribute = kLabel;
  record->Time = 0;
  record->Date = (1 << 5) | 1;
  record->Size = 0;
  CopyName(record->Name, LabelAsName(*label), sizeof record->Name);
  Succeed(r, 0);
}

}  // namespace

void Function39(DosRegisters& r, NameView view) {
  ResolvedPath path = machine::Resolve(FarString(r.ds, r.dx), view);
  if (path.error) return Fail(r, path.error);
  // An existing entry of any kind refuses the make; an empty name means a root or a trailing
  // separator.
  if (path.exists || path.name.empty()) return Fail(r, path.exists ? kAccessDenied : kPathNotFound);
  if (MakeHostFolder(path.HostPath()) != 0) {
    return Fail(r, errno == EEXIST ? kAccessDenied : errno == ENOENT ? kPathNotFound : ErrorFromErrno(errno));
  }
  // Records the new folder in the cached listing, so a later find sees it without rereading the
  // parent.
  machine::NoteAdded(path.folder, path.name, true);
  Succeed(r, r.ax);
}

void Function4E(DosRegisters& r) {
  std::string pattern = FarString(r.ds, r.dx);
  BYTE attributes = static_cast<BYTE>(r.cx);
  // Only a CX exactly equal to kLabel asks for the volume label. A label bit mixed with other bits
  // searches files instead, where Allowed ignores that bit.
  if (attributes == kLabel) return FindLabel(r, pattern);
  ResolvedPath path = machine::Resolve(pattern, NameView::Short, true);
  if (path.error) return Fail(r, path.error);
  Found found{};
  if (WORD error = FindMatch(path, NameView::Short, attributes, 0, found)) return Fail(r, error);
  auto* record = reinterpret_cast<DosFindRecord*>(State().dta);
  std::memset(record->Reserved, 0, sizeof record->Reserved);
  record->Reserved[0] = static_cast<BYTE>(path.drive + 1);
  record->Attribute = found.attributes;
  ToDosTime(found.st.st_mtime, record->Time, record->Date);
  // Sizes beyond 32 bits are clamped to 0xFFFFFFFF.
  record->Size = found.st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(found.st.st_size);
  CopyName(record->Name, found.entry.shortName, sizeof record->Name);
  Succeed(r, 0);
}

void Function714E(DosRegisters& r) {
  ResolvedPath path = machine::Resolve(FarString(r.ds, r.dx), NameView::Long, true);
  if (path.error) return Fail(r, path.error);
  Found found{};
  // CL gives the attributes allowed and CH the attributes required.
  if (WORD error = FindMatch(path, NameView::Long, r.cl(), r.ch(), found)) return Fail(r, error);
  DosState& s = State();
  // The match is found before a slot is taken, so a failed find uses no slot. The lowest closed
  // slot is reused, and the table grows to at most 64.
  size_t slot = 0;
  while (slot < s.searches.size() && s.searches[slot]) ++slot;
  if (slot == s.searches.size()) {
    if (slot >= 64) return Fail(r, kTooManyOpenFiles);
    s.searches.push_back(false);
  }
  s.searches[slot] = true;
  BYTE* d = FarPointer(r.es, r.di);
  std::memset(d, 0, kLongFindDataBytes);
  // SI 1 asks for DOS date and time in each time slot; any other value gives 64-bit counts.
  bool dosFormat = r.si == 1;
  PutDword(d + 0, found.attributes);
  // The first slot, at offset 4, also takes the modification time; offset 12 holds the access time
  // and 20 the last write.
  PutFileTime(d + 4, found.st.st_mtim, dosFormat);
  PutFileTime(d + 12, found.st.st_atim, dosFormat);
  PutFileTime(d + 20, found.st.st_mtim, dosFormat);
  uint64_t size = static_cast<uint64_t>(found.st.st_size);
  // The size is written high dword first, then low dword.
  PutDword(d + 28, static_cast<DWORD>(size >> 32));
  PutDword(d + 32, static_cast<DWORD>(size));
  CopyName(reinterpret_cast<char*>(d + 44), found.entry.longName, 260);
  CopyName(reinterpret_cast<char*>(d + 304), found.entry.shortName, 14);
  r.cx = 0;  // every character of the names had its OEM form
  // Handles are slot + 1, so 0 is never a search handle; Function71A1 relies on this.
  Succeed(r, static_cast<WORD>(slot + 1));
}

void Function71A1(DosRegisters& r) {
  DosState& s = State();
  // BX must name a slot that exists and is still open.
  if (r.bx == 0 || r.bx > s.searches.size() || !s.searches[r.bx - 1]) return Fail(r, kInvalidHandle);
  s.searches[r.bx - 1] = false;
  Succeed(r, r.ax);
}

void Function7160(DosRegisters& r) {
  BYTE form = r.cl();
  if (form > 2) return Fail(r, kInvalidFunction);
  ResolvedPath path = machine::Resolve(FarString(r.ds, r.si), NameView::Long);
  if (path.error) return Fail(r, path.error);
  std::optional<std::string> result;
  if (form == 0) {
    result = machine::DosPathOf(path.folder, NameView::Long, path.drive);
    // Form 0 keeps the last name as given, joined to the folder's long DOS path, so that name need
    // not exist. Only for an empty, "." or ".." name is an existing entry's own path taken
    // instead.
    if (result && !path.dosName.empty() && path.dosName != "." && path.dosName != "..") {
      if (result->back() != '\\') *result += '\\';
      *result += path.dosName;
    } else if (result && path.exists && !path.name.empty()) {
      result = machine::DosPathOf(path.HostPath(), NameView::Long, path.drive);
    }
  } else {
    // Forms 1 (short) and 2 (long) need the entry to exist.
    if (!path.exists) return Fail(r, kFileNotFound);
    result = machine::DosPathOf(path.HostPath(), form == 1 ? NameView::Short : NameView::Long, path.drive);
  }
  // 260 characters plus the NUL fill the 261-byte buffer.
  if (!result || result->size() > 260) return Fail(r, kPathNotFound);
  CopyName(reinterpret_cast<char*>(FarPointer(r.es, r.di)), *result, 261);
  Succeed(r, r.ax);
}

void Function71A0(DosRegisters& r) {
  std::string root = FarString(r.ds, r.dx);
  int drive = PathDrive(root);
  WORD error = 0;
  if (!machine::DriveRoot(drive, &error)) return Fail(r, error);
  // The file system name is copied only when ES:DI is set and CX gives room for it.
  if (BYTE* name = FarPointer(r.es, r.di); name && r.cx > 0) CopyName(reinterpret_cast<char*>(name), "FAT", r.cx);
  bool longNames = machine::DriveHasLongNames(drive);
  r.bx = longNames ? 0x4006 : 0x0000;  // long names, case kept, Unicode on disk
  // CX is the longest name and DX the longest path: 255 and 260 with long names, 12 and 80
  // without.
  r.cx = longNames ? 255 : 12;
  r.dx = longNames ? 260 : 80;
  Succeed(r, r.ax);
}

void Function47(DosRegisters& r) {
  // DL 0 means the current drive; otherwise the drive is DL - 1.
  int drive = r.dl() == 0 ? machine::CurrentDrive() : r.dl() - 1;
  WORD error = 0;
  auto root = machine::DriveRoot(drive, &error);
  if (!root) return Fail(r, error == kNotReady ? kNotReady : kInvalidDrive);
  std::string folder = *root, text;
  // Each stored component is looked up in its parent to get its short name, so the result is the
  // 8.3 path without a drive or leading backslash. If a component is gone, the call fails.
  for (const std::string& name : machine::CurrentFolder(drive)) {
    std::optional<FolderEntry> e = machine::FindHostName(folder, name);
    if (!e) return Fail(r, kPathNotFound);
    if (!text.empty()) text += '\\';
    text += e->shortName;
    folder = folder == "/" ? "/" + name : folder + "/" + name;
  }
  // DOS keeps 64 bytes for the current directory.
  if (text.size() > 63) return Fail(r, kPathNotFound);
  CopyName(reinterpret_cast<char*>(FarPointer(r.ds, r.si)), text, 64);
  Succeed(r, 0x0100);
}

}  // namespace dos
