// Which host file a DOS name reaches, through every kind of call that takes a
// name, on a machine without long names (3.1) and one with them (95): what the
// folder holds on the host, the call and the name, and the host file it must
// reach or the error it must give.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "dos_fixture.h"

using namespace dostest;

namespace {

// Each call under test is named by its DOS function number. The Long forms are the 71xx long-name
// functions, and Perform gives them the extra registers they take.
enum class Call {
  Open3D, Create3C, Find4E, MakeFolder39, RemoveFolder3A, Delete41, SetReadOnly43, Rename56,
  LongOpen716C, LongCreate716C, LongFind714E, LongMakeFolder7139, LongRemoveFolder713A, LongDelete7141,
  LongSetReadOnly7143, LongRename7156
};

// Each table row lists the host entries, created in order so that an entry's index fixes its
// content size, then the machine, the call and the DOS name, and finally the expected entry or DOS
// error.
struct NameCase {
  const char* what;
  std::vector<std::string> host;  // "dir/" a folder, "name -> target" a link, else a file
  Windows machine;
  Call call;
  std::string dosName;        // "@host name": the short alias of that host entry
  std::string reaches = "";   // the host entry the call reached or made
  WORD error = 0;             // else the DOS error
  bool confined = false;      // writes confined to C:\OUT, as during a run
  const char* renameTo = "";  // the new name of a rename
};

// The DOS error codes the table expects.
constexpr WORD kNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kNoMoreFiles = 0x12;
constexpr size_t kWritten = 200;  // larger than any fixture file

// Every host file holds a different number of bytes, so its size names it.
std::string ContentOf(size_t index) { return std::string(index + 1, static_cast<char>('a' + index % 26)); }

// Builds the fixture in order. "a -> b" makes a symbolic link at a whose target b is stored as
// written, so relative targets resolve from the link's folder; the link's parent folders are made
// first. A trailing slash makes a folder. Anything else becomes a file holding ContentOf its
// index, e.g. the third entry holds "ccc".
void MakeHostEntries(const TempFolder& c, const std::vector<std::string>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    if (auto arrow = entry.find(" -> "); arrow != std::string::npos) {
      std::string at = c / entry.substr(0, arrow);
      fs::create_directories(fs::path(at).parent_path());
      fs::create_symlink(entry.substr(arrow + 4), at);
    } else if (entry.back() == '/') {
      fs::create_directories(c / entry);
    } else {
      c.Write(entry, ContentOf(i));
    }
  }
}

// The fixture entry of the given size, or of the size a call wrote.
std::string EntryOfSize(const TempFolder& c, const std::vector<std::string>& entries, size_t size) {
  // kWritten is larger than any fixture file, so the only regular file of that size is the one the
  // call wrote. It is searched for over the whole tree, skipping links, and returned relative to
  // the drive folder.
  if (size == kWritten) {
    for (auto it = fs::recursive_directory_iterator(c.path); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file() && !it->is_symlink() && it->file_size() == kWritten)
        return fs::relative(it->path(), c.path).string();
    return "?";
  }
  // Otherwise the entry at index size-1 is the match, because ContentOf(i) has i+1 bytes; for
  // example, a read of 2 bytes names the second entry. Folders and links have no content and are
  // skipped. "?" means nothing matched, so the comparison with reaches fails.
  for (size_t i = 0; i < entries.size(); ++i)
    if (ContentOf(i).size() == size && entries[i].back() != '/' && entries[i].find(" -> ") == std::string::npos)
      return entries[i];
  return "?";
}

// Records what a call did: the fixture entry it reached, or the DOS error left in AX when carry
// was set.
struct Outcome {
  std::string reached;
  WORD error = 0;
};

// Runs one call on the name and works out which host entry it touched from the side effect. That
// is the read size for opens and finds, the written file for creates, a changed lstat mode for
// removes, renames and attribute changes, and a new folder for make-folder calls. Carry starts
// set, so only a call that clears it counts as a success.
Outcome Perform(const TempFolder& c, const NameCase& k, const char* name) {
  DosRegisters r;
  r.carry = true;
  Outcome out;
  // A created file is written kWritten bytes so it can be found by size. An opened one is read
  // into a buffer one byte larger than kWritten, so any fixture file fits and AX returns its full
  // size. The handle is closed either way.
  auto handleOpened = [&](WORD handle, bool write) {
    if (write) {
      std::string data(kWritten, 'w');
      DosRegisters w{0x4000, handle, static_cast<WORD>(kWritten), 0, 0, 0, data.data(), nullptr, true};
      DOS3Call(w);
      out.reached = EntryOfSize(c, k.host, kWritten);
    } else {
      char buffer[kWritten + 1];
      DosRegisters rd{0x3F00, handle, sizeof buffer, 0, 0, 0, buffer, nullptr, true};
      DOS3Call(rd);
      out.reached = EntryOfSize(c, k.host, rd.ax);
    }
    DosRegisters close{0x3E00, handle, 0, 0, 0, 0, nullptr, nullptr, true};
    DOS3Call(close);
    // The written file is looked for again after the close, so the result reflects the file as
    // closed.
    if (write) out.reached = EntryOfSize(c, k.host, kWritten);
  };
  // Lists every real folder below the drive, excluding links, relative to the drive. The list from
  // before the call is compared with the one after to find the folder the call made.
  auto folders = [&] {
    std::vector<std::string> all;
    for (auto it = fs::recursive_directory_iterator(c.path); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_directory() && !it->is_symlink()) all.push_back(fs::relative(it->path(), c.path).string());
    return all;
  };
  const std::vector<std::string> foldersBefore = folders();
  // The fixture entry that a call removed, moved or made read-only.
  auto state = [&](const std::string& entry) {
    struct stat st;
    std::string at = c / entry.substr(0, entry.find(" -> "));
    if (!at.empty() && at.back() == '/') at.pop_back();
    // lstat reads a link's own mode, not its target's. A missing entry gives -1, so both a removal
    // and a rename away count as a change, as does setting the read-only bit.
    return lstat(at.c_str(), &st) == 0 ? static_cast<int>(st.st_mode) : -1;
  };
  std::vector<int> statesBefore;
  for (const auto& e : k.host) statesBefore.push_back(state(e));
  // Returns the first fixture entry whose mode changed, with any link target and trailing slash
  // removed, which is the same form the table's reaches field uses.
  auto changedEntry = [&] {
    for (size_t i = 0; i < k.host.size(); ++i)
      if (state(k.host[i]) != statesBefore[i]) {
        std::string e = k.host[i].substr(0, k.host[i].find(" -> "));
        return e.back() == '/' ? e.substr(0, e.size() - 1) : e;
      }
    return std::string("?");
  };
  auto madeFolder = [&] {
    for (const auto& folder : folders())
      if (std::find(foldersBefore.begin(), foldersBefore.end(), folder) == foldersBefore.end()) return folder;
    return std::string("?");
  };
  switch (k.call) {
    case Call::Open3D:
    case Call::Create3C:
      r.ax = k.call == Call::Open3D ? 0x3D00 : 0x3C00;
      r.ds = const_cast<char*>(name);
      DOS3Call(r);
      if (!r.carry) handleOpened(r.ax, k.call == Call::Create3C);
      break;
    case Call::LongOpen716C:
    case Call::LongCreate716C:
      r.ax = 0x716C;
      // The open and create forms of 716C differ only in these two registers.
      r.bx = k.call == Call::LongOpen716C ? 0 : 2;
      r.dx = k.call == Call::LongOpen716C ? 0x01 : 0x12;
      r.ds = const_cast<char*>(name);
      DOS3Call(r);
      if (!r.carry) handleOpened(r.ax, k.call == Call::LongCreate716C);
      break;
    case Call::Find4E: {
      // The classic find writes its result into the 43-byte area set by the 1A call, and the found
      // entry's size is read from offset 26.
      BYTE dta[43] = {};
      DosRegisters set{0x1A00, 0, 0, 0, 0, 0, dta, nullptr, true};
      DOS3Call(set);
      r.ax = 0x4E00;
      r.cx = 0x37;
      r.ds = const_cast<char*>(name);
      DOS3Call(r);
      DWORD size;
      // The size is read even after a failed find, but it is used only when carry is clear.
      std::memcpy(&size, dta + 26, 4);
      if (!r.carry) out.reached = EntryOfSize(c, k.host, size);
      break;
    }
    case Call::LongFind714E: {
      // The long find fills a 318-byte record, whose size field is read from offset 32. It returns
      // a search handle in AX, which is closed with 71A1 so no search stays open.
      BYTE data[318] = {};
      r.ax = 0x714E;
      r.cx = 0x37;
      r.si = 1;
      r.ds = const_cast<char*>(name);
      r.es = data;
      DOS3Call(r);
      DWORD size;
      std::memcpy(&size, data + 32, 4);
      if (!r.carry) {
        out.reached = EntryOfSize(c, k.host, size);
        DosRegisters close{0x71A1, r.ax, 0, 0, 0, 0, nullptr, nullptr, true};
        DOS3Call(close);
      }
      break;
    }
    case Call::RemoveFolder3A:
    case Call::LongRemoveFolder713A:
    case Call::Delete41:
    case Call::LongDelete7141:
    case Call::Rename56:
    case Call::LongRename7156:
    case Call::SetReadOnly43:
    case Call::LongSetReadOnly7143: {
      // classic separates the 3A/41/56/43 forms from their 71xx counterparts, and function holds
      // the shared number. AX is therefore function<<8 for classic calls and 0x7100|function for
      // long ones: 0x41 gives 0x4100 or 0x7141.
      const bool classic = k.call == Call::RemoveFolder3A || k.call == Call::Delete41 || k.call == Call::Rename56 ||
                           k.call == Call::SetReadOnly43;
      const WORD function = k.call == Call::RemoveFolder3A || k.call == Call::LongRemoveFolder713A ? 0x3A
                            : k.call == Call::Delete41 || k.call == Call::LongDelete7141       ? 0x41
                            : k.call == Call::Rename56 || k.call == Call::LongRename7156       ? 0x56
                                                                                               : 0x43;
      r.ax = classic ? static_cast<WORD>(function << 8) : static_cast<WORD>(0x7100 | function);
      if (function == 0x43) {
        if (classic) r.ax |= 1;  // AL = 1: set
        r.bx = 1;                // BL = 1: set, for the long form
        r.cx = 0x01;             // read-only
      }
      r.ds = const_cast<char*>(name);
      // ES carries the table's renameTo, which is empty unless the row is a rename.
      r.es = const_cast<char*>(k.renameTo);
      DOS3Call(r);
      if (!r.carry) out.reached = changedEntry();
      break;
    }
    case Call::MakeFolder39:
    case Call::LongMakeFolder7139:
      r.ax = k.call == Call::MakeFolder39 ? 0x3900 : 0x7139;
      r.ds = const_cast<char*>(name);
      DOS3Call(r);
      if (!r.carry) out.reached = madeFolder();
      break;
  }
  // On failure AX holds the DOS error, which is what the rows' error field is compared against.
  if (r.carry) out.error = r.ax;
  return out;
}

const std::string kUnmappable = "\xE6\x97\xA5.txt";  // a host name without a code page 850 form

// A row whose reaches is empty and whose error is set expects the call to fail. For rows that
// write, the check after the call also makes sure nothing lands in the elsewhere folder.
const NameCase kCases[] = {
    // Names that share their first eight characters and their extension.
    {"a new long name is its own file", {"inc/features.h"}, Windows::Win95, Call::LongCreate716C, "C:\\inc\\features-time64.h", "inc/features-time64.h"},
    {"a missing long name is not its 8.3 neighbour", {"inc/features.h"}, Windows::Win95, Call::LongOpen716C, "C:\\inc\\features-time64.h", "", kNotFound},
    {"classic call on a long-name machine: no truncation", {"inc/features.h"}, Windows::Win95, Call::Open3D, "C:\\INC\\FEATURES-TIME64.H", "", kNotFound},
    {"classic call without long names truncates as DOS does", {"inc/features.h"}, Windows::Win31, Call::Create3C, "C:\\INC\\FEATURES-TIME64.H", "inc/features.h"},
    {"both neighbours present: the longer", {"doc/releases.md", "doc/releases-node-api.md"}, Windows::Win95, Call::LongOpen716C, "C:\\doc\\releases-node-api.md", "doc/releases-node-api.md"},
    {"both neighbours present: the shorter, any case", {"doc/releases.md", "doc/releases-node-api.md"}, Windows::Win95, Call::LongOpen716C, "C:\\DOC\\RELEASES.MD", "doc/releases.md"},
    {"a find does not fall back to 8.3", {"v8/v8-value.h"}, Windows::Win95, Call::LongFind714E, "C:\\v8\\v8-value-serializer.h", "", kNotFound},
    {"a folder does not fall back to 8.3", {"v8/v8-value.h"}, Windows::Win95, Call::LongMakeFolder7139, "C:\\v8\\v8-value-serializer.h", "v8/v8-value-serializer.h"},
    {"8.3 only for a legal 8.3 name", {"verylongname.txt"}, Windows::Win95, Call::LongOpen716C, "C:\\VERYLONG.TXT", "", kNotFound},
    {"truncated name is no alias", {"verylongname.txt"}, Windows::Win31, Call::Open3D, "C:\\VERYLONGNAME.TXT", "", kNotFound},
    {"the alias reaches the long name", {"verylongname.txt"}, Windows::Win31, Call::Open3D, "@verylongname.txt", "verylongname.txt"},
    {"the alias through the long-name call", {"Long File Name.txt"}, Windows::Win95, Call::LongOpen716C, "@Long File Name.txt", "Long File Name.txt"},
    {"the alias in a classic find", {"Long Folder/x.txt"}, Windows::Win31, Call::Find4E, "@Long Folder/x.txt", "Long Folder/x.txt"},
    // Case twins: the exact one wins; the other keeps its alias.
    {"case twin, lower exact", {"README.TXT", "readme.txt"}, Windows::Win95, Call::LongOpen716C, "C:\\readme.txt", "readme.txt"},
    {"case twin, upper exact", {"README.TXT", "readme.txt"}, Windows::Win95, Call::LongOpen716C, "C:\\README.TXT", "README.TXT"},
    {"case twin, classic call upper-cases", {"README.TXT", "readme.txt"}, Windows::Win31, Call::Open3D, "C:\\readme.txt", "README.TXT"},
    {"case twin, by its alias", {"README.TXT", "readme.txt"}, Windows::Win31, Call::Open3D, "@readme.txt", "readme.txt"},
    {"case twin, long find", {"README.TXT", "readme.txt"}, Windows::Win95, Call::LongFind714E, "C:\\readme.txt", "readme.txt"},
    {"case twin, create replaces the exact one", {"README.TXT", "readme.txt"}, Windows::Win95, Call::LongCreate716C, "C:\\readme.txt", "readme.txt"},
    // Host names DOS cannot spell: reachable by their alias only.
    {"placeholder form is another file", {kUnmappable, "_.txt"}, Windows::Win95, Call::LongOpen716C, "C:\\_.txt", "_.txt"},
    {"placeholder form captures nothing", {kUnmappable}, Windows::Win95, Call::LongOpen716C, "C:\\_.txt", "", kNotFound},
    {"placeholder form is made anew", {kUnmappable}, Windows::Win95, Call::LongCreate716C, "C:\\_.txt", "_.txt"},
    {"unmappable name by its alias", {kUnmappable, "_.txt"}, Windows::Win95, Call::LongOpen716C, "@" + kUnmappable, kUnmappable},
    {"unmappable name by its alias, classic", {kUnmappable}, Windows::Win31, Call::Open3D, "@" + kUnmappable, kUnmappable},
    {"a character DOS refuses", {"what?.txt"}, Windows::Win95, Call::LongOpen716C, "C:\\what_.txt", "", kNotFound},
    {"a trailing dot on the host", {"name."}, Windows::Win95, Call::LongOpen716C, "C:\\name", "", kNotFound},
    {"a trailing dot by its alias", {"name."}, Windows::Win95, Call::LongOpen716C, "@name.", "name."},
    // Links below the folder a run extracts into: never seen, followed or replaced.
    {"link to a folder", {"OUT/", "elsewhere/", "OUT/link -> ../elsewhere"}, Windows::Win95, Call::LongCreate716C, "C:\\OUT\\link\\x.txt", "", kPathNotFound, true},
    {"link to a folder, classic", {"OUT/", "elsewhere/", "OUT/link -> ../elsewhere"}, Windows::Win31, Call::Create3C, "C:\\OUT\\LINK\\X.TXT", "", kPathNotFound, true},
    {"link in place of a new folder", {"OUT/", "elsewhere/", "OUT/link -> ../elsewhere"}, Windows::Win95, Call::LongMakeFolder7139, "C:\\OUT\\link", "", kAccessDenied, true},
    {"link deep down", {"OUT/a/b/", "elsewhere/", "OUT/a/b/deep -> ../../../elsewhere"}, Windows::Win95, Call::LongCreate716C, "C:\\OUT\\a\\b\\deep\\x.txt", "", kPathNotFound, true},
    {"link to a file", {"OUT/a/", "elsewhere/f.txt", "OUT/a/f.txt -> ../../elsewhere/f.txt"}, Windows::Win95, Call::LongCreate716C, "C:\\OUT\\a\\f.txt", "", kAccessDenied, true},
    {"link to a file, classic", {"OUT/A/", "elsewhere/f.txt", "OUT/A/F.TXT -> ../../elsewhere/f.txt"}, Windows::Win31, Call::Create3C, "C:\\OUT\\A\\F.TXT", "", kAccessDenied, true},
    {"link to a file is not read either", {"OUT/a/", "elsewhere/f.txt", "OUT/a/f.txt -> ../../elsewhere/f.txt"}, Windows::Win95, Call::LongOpen716C, "C:\\OUT\\a\\f.txt", "", kNotFound, true},
    {"link not found by a find", {"OUT/", "elsewhere/f.txt", "OUT/f.txt -> ../elsewhere/f.txt"}, Windows::Win31, Call::Find4E, "C:\\OUT\\F.TXT", "", kNoMoreFiles, true},
    {"nothing written outside", {"OUT/", "elsewhere/"}, Windows::Win95, Call::LongCreate716C, "C:\\elsewhere\\y.txt", "", kAccessDenied, true},
    {"no folder made outside", {"OUT/", "other/"}, Windows::Win31, Call::MakeFolder39, "C:\\OTHER\\NEW", "", kAccessDenied, true},
    {"a folder made inside", {"OUT/a/"}, Windows::Win95, Call::LongMakeFolder7139, "C:\\OUT\\a\\new", "OUT/a/new", 0, true},
    {"outside a run links are followed", {"elsewhere/f.txt", "lnk -> elsewhere"}, Windows::Win95, Call::LongOpen716C, "C:\\lnk\\f.txt", "elsewhere/f.txt"},
    // Deleting, removing, renaming and attributes find their entry by the same rules.
    {"delete: no 8.3 neighbour", {"inc/features.h"}, Windows::Win95, Call::LongDelete7141, "C:\\inc\\features-time64.h", "", kNotFound},
    {"delete: DOS truncation", {"inc/features.h"}, Windows::Win31, Call::Delete41, "C:\\INC\\FEATURES-TIME64.H", "inc/features.h"},
    {"delete: the exact case twin", {"README.TXT", "readme.txt"}, Windows::Win95, Call::LongDelete7141, "C:\\readme.txt", "readme.txt"},
    {"attributes: by alias", {"README.TXT", "readme.txt"}, Windows::Win31, Call::SetReadOnly43, "@readme.txt", "readme.txt"},
    {"attributes: long name", {"Long File Name.txt"}, Windows::Win95, Call::LongSetReadOnly7143, "C:\\long file name.TXT", "Long File Name.txt"},
    {"rename: the named one moves", {"doc/releases.md", "doc/releases-node-api.md"}, Windows::Win95, Call::LongRename7156, "C:\\doc\\releases-node-api.md", "doc/releases-node-api.md", 0, false, "C:\\doc\\api.md"},
    {"rename: onto an existing name", {"doc/releases.md", "doc/notes.md"}, Windows::Win95, Call::LongRename7156, "C:\\doc\\releases.md", "", kAccessDenied, false, "C:\\doc\\NOTES.MD"},
    {"rename: classic, by alias", {"verylongname.txt"}, Windows::Win31, Call::Rename56, "@verylongname.txt", "verylongname.txt", 0, false, "C:\\SHORT.TXT"},
    {"remove folder: no 8.3 neighbour", {"v8/v8-value/"}, Windows::Win95, Call::LongRemoveFolder713A, "C:\\v8\\v8-value-serializer", "", kPathNotFound},
    {"remove folder: the named one", {"v8/v8-value/", "v8/v8-value-serializer/"}, Windows::Win95, Call::LongRemoveFolder713A, "C:\\v8\\v8-value-serializer", "v8/v8-value-serializer"},
    {"delete: a link below the target is not seen", {"OUT/", "elsewhere/f.txt", "OUT/f.txt -> ../elsewhere/f.txt"}, Windows::Win95, Call::LongDelete7141, "C:\\OUT\\f.txt", "", kNotFound, true},
    {"delete: nothing outside", {"OUT/", "elsewhere/f.txt"}, Windows::Win95, Call::LongDelete7141, "C:\\elsewhere\\f.txt", "", kAccessDenied, true},
    {"rename: nothing moves in from outside", {"OUT/", "elsewhere/f.txt"}, Windows::Win95, Call::LongRename7156, "C:\\elsewhere\\f.txt", "", kAccessDenied, true, "C:\\OUT\\f.txt"},
    {"rename: nothing moves out", {"OUT/f.txt", "elsewhere/"}, Windows::Win95, Call::LongRename7156, "C:\\OUT\\f.txt", "", kAccessDenied, true, "C:\\elsewhere\\f.txt"},
    {"attributes: not through a link", {"OUT/a/", "elsewhere/f.txt", "OUT/a/f.txt -> ../../elsewhere/f.txt"}, Windows::Win95, Call::LongSetReadOnly7143, "C:\\OUT\\a\\f.txt", "", kNotFound, true},
};

// Lets gtest print a failing parameter by its description instead of its raw bytes.
void PrintTo(const NameCase& k, std::ostream* os) { *os << k.what; }

class NameResolution : public ::testing::TestWithParam<NameCase> {};

// Builds the host entries, loads a machine with C: on the temporary folder, and turns an @ name
// into that entry's short DOS path before the call.
TEST_P(NameResolution, ReachesItsHostFile) {
  const NameCase& k = GetParam();
  TempFolder c;
  MakeHostEntries(c, k.host);
  machine::Load(Profile(k.machine, c.path));
  std::string name = k.dosName;
  // The alias is taken before a new neighbour arrives and the cached listings are dropped, so the
  // call reaches its entry only if the alias survives a fresh reading.
  if (name[0] == '@') {
    name = ShortDosPath(c / name.substr(1));
    ASSERT_FALSE(name.empty()) << k.what;
    c.Write("zz neighbour that arrives later.txt", "");
    machine::ForgetAllFolders();  // aliases hold across a new reading
  }
  // Write confinement is set only around the call and cleared right after it, so it never carries
  // into setup, the checks or the next case.
  if (k.confined) DosConfineWrites("C:\\OUT");
  Outcome out = Perform(c, k, name.c_str());
  DosConfineWrites(nullptr);
  EXPECT_EQ(out.error, k.error) << k.what << ": " << name;
  EXPECT_EQ(out.reached, k.reaches) << k.what << ": " << name;
  // For every row, no call may leave x.txt or y.txt in the elsewhere folder, the names that the
  // link and outside-write rows aim at.
  EXPECT_FALSE(fs::exists(c / "elsewhere/x.txt") || fs::exists(c / "elsewhere/y.txt")) << k.what;
}

// A gtest parameter name may hold only letters, digits and underscores, so each other character of
// the description becomes _. The leading row index keeps names unique, and the unsigned char cast
// keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Table, NameResolution, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = std::to_string(info.index) + "_";
  for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

}  // namespace
