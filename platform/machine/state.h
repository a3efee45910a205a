// The loaded machine, shared by the files of the machine module only.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "machine/ini.h"
#include "types.h"

namespace machine {

struct DriveState {
  UINT type = 0;                             // 0: no such drive
  std::string root;                          // host folder (absolute, normal form); empty for a disk set
  std::string diskSet;                       // host folder holding disk1, disk2, ...
  std::optional<std::string> label;          // from the profile (OEM)
  bool longNames = true;                     // the volume supports long names
  std::vector<std::string> current;          // current folder: host names below the root
};

struct MachineState {
  WORD version = 0x5F03;
  WORD dosVersion = 0x0700;
  DWORD winFlags = 0;
  bool longNames = true;
  std::array<DriveState, 26> drives{};
  int currentDrive = 2;
  int insertedDisk = 0;
  std::string environment;        // the block, ended by the empty string
  std::string windowsFolder;      // DOS path; empty: the default under the user's data folder
  IniFile winIniOverrides;        // [win.ini:Section] entries of the profile (ANSI)
  bool ctl3d = true;
  int screenWidth = 640, screenHeight = 480, dpi = 96;
  unsigned generation = 0;
};

MachineState& State();

constexpr const char* kLabelFile = ".label";  // a volume's label, in its root folder

// Host path helpers: absolute normal form, and splitting into names.
std::string NormalHostPath(const std::string& path, const std::string& base);
std::vector<std::string> SplitHostPath(const std::string& path);

}  // namespace machine
