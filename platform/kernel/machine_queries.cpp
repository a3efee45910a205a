// KERNEL's questions about the machine, answered from the machine profile.
#include <cstring>
#include <string>

#include "kernel/kernel.h"
#include "machine/machine.h"

DWORD GetVersion() { return static_cast<DWORD>(machine::DosVersionWord()) << 16 | machine::VersionWord(); }

DWORD GetWinFlags() { return machine::WinFlags(); }

LPSTR GetDOSEnvironment() {
  // The task's own copy of the block, as the platform hands out a selector to it.
  static std::string block;
  block = machine::EnvironmentBlock();
  return block.data();
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  std::string folder = machine::MakeWindowsFolder();
  if (folder.empty()) return 0;
  if (folder.size() + 1 > size) return static_cast<UINT>(folder.size() + 1);  // the size it needs
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

UINT GetDriveType(int drive) { return machine::DriveType(drive); }

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
  if (size <= 0) return 0;
  std::string value;
  if (key == nullptr) {
    // All keys of the section, each NUL-terminated, with a second NUL at the end.
    for (const auto& k : machine::WinIniKeys(section ? section : "")) {
      value += k;
      value += '\0';
    }
    size_t n = value.size() + 1 <= static_cast<size_t>(size) ? value.size() : static_cast<size_t>(size) - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  auto found = machine::WinIniValue(section ? section : "", key);
  value = found ? *found : std::string(defaultValue ? defaultValue : "");
  size_t n = value.size() < static_cast<size_t>(size) ? value.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
