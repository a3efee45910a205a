// The drive table as the DOS module sees it: which host folder each drive
// letter stands for, and the resolution of DOS paths to host entries.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/name_cache.h"
#include "types.h"

namespace machine {

constexpr WORD kErrorPathNotFound = 0x03;
constexpr WORD kErrorInvalidDrive = 0x0F;
constexpr WORD kErrorNotReady = 0x15;
constexpr size_t kMaxDosPath = 259;  // characters, without the NUL

// The host folder of a drive's root; nullopt when the drive does not exist
// or (drive A: with its disk set) holds no disk. error says which.
std::optional<std::string> DriveRoot(int drive, WORD* error = nullptr);
int CurrentDrive();
// Host names of the current folder of a drive, below its root.
const std::vector<std::string>& CurrentFolder(int drive);
// Whether the volume in the drive supports long names (71A0h).
bool DriveHasLongNames(int drive);
// The volume label (OEM, upper case, at most 11 characters); nullopt when
// the volume has none.
std::optional<std::string> VolumeLabel(int drive);
// Counts machine loads, so that the DOS module can start afresh on a new machine.
unsigned Generation();

struct ResolvedPath {
  WORD error = 0;          // DOS error when the path cannot name an entry
  int drive = 0;
  std::string folder;      // host folder that holds (or would hold) the entry
  std::string name;        // host name of the entry; empty for a drive root or a path ending in a separator
  std::string dosName;     // the last component as given (OEM), a pattern for find-first
  bool exists = false;     // the entry exists
  std::optional<FolderEntry> entry;  // what the listing holds of it, when it exists and has a name
  bool hasWildcards = false;
  std::string HostPath() const { return name.empty() ? folder : folder == "/" ? "/" + name : folder + "/" + name; }
};
// Resolves a DOS path (OEM, either separator, absolute, drive-relative or
// relative to the current folder) through the names the view sees. A path
// that begins with '/' is rooted, so host paths work as they are on a drive
// that maps the host's root. Wildcards are allowed in the last component
// only when asked for.
ResolvedPath Resolve(std::string_view dosPath, NameView view, bool allowWildcards = false);
// The folder below which the program's writes are kept (host path; empty:
// none). Below it, a symbolic link is no entry to DOS: lookups do not see it
// or pass through it, and the file functions neither follow nor replace it.
void SetConfinedFolder(const std::string& hostFolder);
const std::string& ConfinedFolder();
// Whether a host path is the confined folder or lies below it.
bool IsInsideConfinedFolder(const std::string& hostPath);
// The DOS path (drive, long or short names as the view gives) of a host
// entry, on the given drive or (-1) on the drive whose root holds it most closely.
std::optional<std::string> DosPathOf(const std::string& hostPath, NameView view, int drive = -1);

}  // namespace machine
