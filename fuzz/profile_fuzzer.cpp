// The machine profile from any text: loaded, asked everything the program and
// the stand-in ask of it, and a message box laid out on its screen.
#include <cstdint>
#include <string>

#include "kernel/task_control.h"
#include "machine/machine.h"
#include "screen/screen.h"
#include "user/user.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  machine::SetQuietWarnings(true);
  screen::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  machine::Load(std::string(reinterpret_cast<const char*>(data), size));
  (void)machine::VersionWord();
  (void)machine::DosVersionWord();
  (void)machine::WinFlags();
  (void)machine::OffersLongNames();
  (void)machine::EnvironmentBlock();
  (void)machine::WindowsFolder();
  (void)machine::WinIniValue("windows", "load");
  (void)machine::WinIniKeys("fonts");
  (void)machine::ProvidesCtl3d();
  for (int drive = 0; drive < 26; ++drive) {
    if (!machine::DriveType(drive)) continue;
    std::string root = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    if (auto host = machine::DosToHostPath(root + "SETUP.EXE")) (void)machine::HostToDosPath(*host);
  }
  (void)machine::InsertedDisk();
  // The first box measures its text with the profile's dpi and screen.
  screen::UseScript("answer IDOK\n");
  try {
    MessageBox(nullptr, "Korvex Self-Extractor: eine Zeile,\ndie zweite Zeile.", "Titel", MB_OK | MB_ICONHAND);
  } catch (const kernel::TaskEnded&) {
  }
  return 0;
}
