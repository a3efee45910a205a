// kxmake's readers from any bytes: the bytes as a finished file for kxmake
// info, list and test, and as an archive for the walk on its own, in one
// part and split into two parts of a disk set, each entry checked with a
// password.
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "archive_walk.h"
#include "finished_file.h"
#include "sandbox.h"
#include "sfx_file.h"

namespace {

const std::string kPassword = "geheim";

// A descriptor from which kxmake test reads the password, as --password-fd
// gives it; closed again however the test ends.
struct PasswordPipe {
  int fd = -1;
  PasswordPipe() {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    std::string line = kPassword + "\n";
    if (write(ends[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
    close(ends[1]);
    fd = ends[0];
  }
  ~PasswordPipe() { close(fd); }
  PasswordPipe(const PasswordPipe&) = delete;
  PasswordPipe& operator=(const PasswordPipe&) = delete;
};

void InfoListTest(const std::string& bytes) {
  try {
    (void)DescribeFinishedFile(bytes);
  } catch (const std::exception&) {
  }
  std::string path = (kxfuzz::TheSandbox().Root() / "archiv.exe").string();
  std::ofstream(path, std::ios::binary) << bytes;
  try {
    FinishedFile file = OpenFinished(path);
    try {
      (void)ListEntries(file);
    } catch (const std::exception&) {
    }
    PasswordPipe pipe;
    PasswordSource source{pipe.fd};
    (void)TestFinished(file, source);
  } catch (const std::exception&) {
  }
}

void Walk(const std::vector<std::string>& parts, bool spanning) {
  WalkResult walk = WalkArchive(parts, 0, spanning);
  for (const auto& entry : walk.entries) (void)CheckEntryData(entry, entry.Encrypted() ? &kPassword : nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  InfoListTest(bytes);
  try {
    Walk({bytes}, false);
  } catch (const std::exception&) {
  }
  // Disk 1 ends where the last byte says, within the archive.
  if (size > 1) {
    size_t cut = data[size - 1] * (size - 1) / 255;
    try {
      Walk({bytes.substr(0, cut), bytes.substr(cut, size - 1 - cut)}, true);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
