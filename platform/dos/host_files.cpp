#include "dos/host_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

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

// The folder a change below the confined folder went to last, kept open:
// a run writes file after file into the same folder, and the descriptor,
// once opened without following links, stays that folder whatever happens
// to its path.
struct LastFolder {
  std::string root, folder;
  int fd = -1;
  void Forget() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    root.clear();
    folder.clear();
  }
};
LastFolder& Last() {
  static LastFolder last;
  return last;
}

// A change to an entry strictly below the confined folder, made through
// its folder's descriptor; without confinement, made by path. Outside the
// confined folder, or the folder itself, the change is refused.
template <typename Change>
int ChangeEntry(const std::string& hostPath, Change change) {
  const std::string& root = machine::ConfinedFolder();
  if (root.empty()) return change(AT_FDCWD, hostPath.c_str());
  if (hostPath == root || !machine::IsInsideConfinedFolder(hostPath)) {
    errno = EACCES;
    return -1;
  }
  LastFolder& last = Last();
  size_t slash = hostPath.rfind('/');
  std::string_view parent(hostPath.data(), slash == 0 ? 1 : slash);
  std::string name = hostPath.substr(slash + 1);
  bool cached = last.fd >= 0 && last.root == root && last.folder == parent;
  if (!cached) {
    last.Forget();
    int dir = OpenParentBelowRoot(hostPath, name);
    if (dir < 0) return -1;
    last = LastFolder{root, std::string(parent), dir};
  }
  int result = change(last.fd, name.c_str());
  int error = errno;
  if (result < 0 && error == ENOENT && cached) {
    last.Forget();  // the folder went away behind our back: walk down afresh
    return ChangeEntry(hostPath, change);
  }
  errno = error == ELOOP ? EACCES : error;
  return result;
}

bool IsLinkAt(int dir, const char* name) {
  struct stat st;
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

HostChangeObserver changeObserver = nullptr;

void Observe(const std::string& hostPath) {
  if (changeObserver) changeObserver(hostPath);
}

}  // namespace

void SetHostChangeObserver(HostChangeObserver observer) { changeObserver = observer; }

int OpenHostFile(const std::string& hostPath, int flags, mode_t mode) {
  if (!(flags & kWriting)) return ::open(hostPath.c_str(), flags | O_CLOEXEC, mode);
  Observe(hostPath);
  return ChangeEntry(hostPath, [&](int dir, const char* name) {
    return ::openat(dir, name, flags | O_CLOEXEC | (dir == AT_FDCWD ? 0 : O_NOFOLLOW), mode);
  });
}

int MakeHostFolder(const std::string& hostPath) {
  Observe(hostPath);
  if (!machine::ConfinedFolder().empty() && LeadsToConfinedFolder(hostPath)) return ::mkdir(hostPath.c_str(), 0777);
  return ChangeEntry(hostPath, [](int dir, const char* name) { return ::mkdirat(dir, name, 0777); });
}

int RemoveHostEntry(const std::string& hostPath, bool folder) {
  Observe(hostPath);
  int result = ChangeEntry(hostPath, [&](int dir, const char* name) {
    if (dir != AT_FDCWD && IsLinkAt(dir, name)) return errno = EACCES, -1;
    return ::unlinkat(dir, name, folder ? AT_REMOVEDIR : 0);
  });
  int error = errno;
  if (folder) ForgetHostFolders();  // it may be the one kept open
  errno = error;
  return result;
}

int ChangeHostMode(const std::string& hostPath, mode_t mode) {
  Observe(hostPath);
  return ChangeEntry(hostPath, [&](int dir, const char* name) {
    if (dir != AT_FDCWD && IsLinkAt(dir, name)) return errno = EACCES, -1;
    return ::fchmodat(dir, name, mode, 0);
  });
}

// Kernels before 3.15 lack renameat2, and some file systems refuse its flag:
// there the target is looked for first, which leaves a short window in which
// another process could create it.
static int RenameWithoutReplacing(int fromDir, const char* fromName, int toDir, const char* toName) {
  if (::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE) == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -1;
  struct stat existing;
  if (::fstatat(toDir, toName, &existing, AT_SYMLINK_NOFOLLOW) == 0) return errno = EEXIST, -1;
  if (errno != ENOENT) return -1;
  return ::renameat(fromDir, fromName, toDir, toName);
}

int RenameHostEntry(const std::string& from, const std::string& to) {
  Observe(from);
  Observe(to);
  // Both folders are walked down afresh; the one of the source is held open
  // while the target's is looked for.
  ForgetHostFolders();
  int result = ChangeEntry(from, [&](int fromDir, const char* fromName) {
    if (fromDir != AT_FDCWD && IsLinkAt(fromDir, fromName)) return errno = EACCES, -1;
    int held = fromDir == AT_FDCWD ? AT_FDCWD : ::dup(fromDir);
    if (held == -1) return -1;
    int moved = ChangeEntry(to, [&](int toDir, const char* toName) {
      return RenameWithoutReplacing(held, fromName, toDir, toName);
    });
    int error = errno;
    if (held != AT_FDCWD) ::close(held);
    errno = error;
    return moved;
  });
  int error = errno;
  ForgetHostFolders();
  errno = error;
  return result;
}

void ForgetHostFolders() { Last().Forget(); }

}  // namespace dos
