/*
 * Reads a whole host file into a string with open and read in 8192-byte blocks; a failed open or
 * read closes nothing left open and gives nullopt.
 */
#include "machine/host_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace machine {

std::optional<std::string> ReadHostText(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char block[8192];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    // A read interrupted by a signal is tried again rather than taken as failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace machine
