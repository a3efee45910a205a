#include "dos/host_files.h"

#include <fcntl.h>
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

}  // namespace

int OpenHostFile(const std::string& hostPath, int flags, mode_t mode) {
  bool writing = (flags & kWriting) != 0;
  if (!writing || machine::ConfinedFolder().empty()) return ::open(hostPath.c_str(), flags | O_CLOEXEC, mode);
  if (hostPath == machine::ConfinedFolder() || !machine::IsInsideConfinedFolder(hostPath)) {
    errno = EACCES;
    return -1;
  }
  std::string name;
  int dir = OpenParentBelowRoot(hostPath, name);
  if (dir < 0) return -1;
  int fd = ::openat(dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  int error = errno;
  ::close(dir);
  if (fd < 0) errno = error == ELOOP ? EACCES : error;
  return fd;
}

int MakeHostFolder(const std::string& hostPath) {
  if (machine::ConfinedFolder().empty() || LeadsToConfinedFolder(hostPath)) return ::mkdir(hostPath.c_str(), 0777);
  if (!machine::IsInsideConfinedFolder(hostPath)) {
    errno = EACCES;
    return -1;
  }
  std::string name;
  int dir = OpenParentBelowRoot(hostPath, name);
  if (dir < 0) return -1;
  int result = ::mkdirat(dir, name.c_str(), 0777);
  int error = errno;
  ::close(dir);
  errno = error;
  return result;
}

}  // namespace dos
