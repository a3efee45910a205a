// A fuzz target's machine: drive C: is a folder of its own below the host's
// temporary folder, made once per process and removed when it ends, beside
// a folder that can stand in for the host's temporary folder (TMPDIR).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kxfuzz {

class Sandbox {
 public:
  Sandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kxfuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    base_ = pattern;
    root_ = base_ / "C";
    hostTemp_ = base_ / "tmp";
    std::filesystem::create_directory(root_);
    std::filesystem::create_directory(hostTemp_);
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  // An empty folder for TMPDIR: a run must leave it empty.
  const std::filesystem::path& HostTemp() const { return hostTemp_; }
  const std::filesystem::path& Root() const { return root_; }
  // The profile of a machine whose drive C: is the sandbox, current folder C:\.
  std::string Profile(const std::string& extra = "") const {
    return "[machine]\nwindows = 95\ncurrent = C:\\\n[drive C]\npath = " + root_.string() +
           "\nlabel = KXFUZZ\n[environment]\nTMP = C:\\\n" + extra;
  }
  // Empties the sandbox for the next input.
  void Clear() const {
    std::error_code ignored;
    // A run may leave read-only files and folders behind.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      if (!it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    for (const auto& entry : std::filesystem::directory_iterator(root_, ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  }

 private:
  std::filesystem::path base_, root_, hostTemp_;
};

// One sandbox per fuzzing process.
inline Sandbox& TheSandbox() {
  static Sandbox sandbox;
  return sandbox;
}

}  // namespace kxfuzz
