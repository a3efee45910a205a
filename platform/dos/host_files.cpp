#include "dos/host_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/drives.h"

namespace dos {
namespace {

constexpr int kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;

// The confined folder itself or one on the way to it: made as the user named it.
bool LeadsToConfinedFolder(const std::string& hostPath) {
  const std::string& root = machine::ConfinedFolder();
  return hostPath == root || (root.compare(0, hostPath.size(), hostPath) == 0 && root[hostPath.size()] == '/');
}

// Opens the folder that holds hostPath, walking down from the confined folder
// without following links; name receives the last name. -1 with errno set.
int OpenParentBelowRoot(const std::string& hostPath, std::string& name) {
  const std::string& root = machine::ConfinedFolder();
  int dir = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  size_t pos = root == "/" ? 1 : root.size() + 1;
  for (;;) {
    size_t slash = hostPath.find('/', pos);
    if (slash == std::string::npos) {
      name = hostPath.substr(pos);
      return dir;
    }
    std::string part = hostPath.substr(pos, slash - pos);
    int next = ::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = errno;
    ::close(dir);
    if (next < 0) {
      // A link (or a file) where a folder should be.
      errno = error == ENOTDIR || error == ELOOP ? EACCES : error;
      return -1;
    }
    dir = next;
    pos = slash + 1;
  }
}

// A change to an entry strictly below the confined folder, made through
// its folder's descriptor; without confinement, made by path. Outside the
// confined folder, or the folder itself, the change is refused.
template <typename Change>
int ChangeEntry(const std::string& hostPath, Change change) {
  if (machine::ConfinedFolder().empty()) return change(AT_FDCWD, hostPath.c_str());
  if (hostPath == machine::ConfinedFolder() || !machine::IsInsideConfinedFolder(hostPath)) {
    errno = EACCES;
    return -1;
  }
  std::string name;
  int dir = OpenParentBelowRoot(hostPath, name);
  if (dir < 0) return -1;
  int result = change(dir, name.c_str());
  int error = errno;
  ::close(dir);
  errno = error == ELOOP ? EACCES : error;
  return result;
}

bool IsLinkAt(int dir, const char* name) {
  struct stat st;
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

int OpenHostFile(const std::string& hostPath, int flags, mode_t mode) {
  if (!(flags & kWriting)) return ::open(hostPath.c_str(), flags | O_CLOEXEC, mode);
  return ChangeEntry(hostPath, [&](int dir, const char* name) {
    return ::openat(dir, name, flags | O_CLOEXEC | (dir == AT_FDCWD ? 0 : O_NOFOLLOW), mode);
  });
}

int MakeHostFolder(const std::string& hostPath) {
  if (!machine::ConfinedFolder().empty() && LeadsToConfinedFolder(hostPath)) return ::mkdir(hostPath.c_str(), 0777);
  return ChangeEntry(hostPath, [](int dir, const char* name) { return ::mkdirat(dir, name, 0777); });
}

int RemoveHostEntry(const std::string& hostPath, bool folder) {
  return ChangeEntry(hostPath, [&](int dir, const char* name) {
    if (dir != AT_FDCWD && IsLinkAt(dir, name)) return errno = EACCES, -1;
    return ::unlinkat(dir, name, folder ? AT_REMOVEDIR : 0);
  });
}

int ChangeHostMode(const std::string& hostPath, mode_t mode) {
  return ChangeEntry(hostPath, [&](int dir, const char* name) {
    if (dir != AT_FDCWD && IsLinkAt(dir, name)) return errno = EACCES, -1;
    return ::fchmodat(dir, name, mode, 0);
  });
}

int RenameHostEntry(const std::string& from, const std::string& to) {
  return ChangeEntry(from, [&](int fromDir, const char* fromName) {
    if (fromDir != AT_FDCWD && IsLinkAt(fromDir, fromName)) return errno = EACCES, -1;
    return ChangeEntry(to, [&](int toDir, const char* toName) {
      return ::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE);
    });
  });
}

}  // namespace dos
