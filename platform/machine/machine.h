// The emulated machine: what the profile named by KORVEX_MACHINE (or the
// defaults for a Linux user) says the PC is. Every stand-in module asks here;
// only this module and the DOS module touch host paths directly.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "types.h"

namespace machine {

// Loads the profile named by KORVEX_MACHINE, or the defaults. Called by
// RunTask; tests call Load() with a profile text (empty = defaults) to
// switch machines between cases.
void LoadFromEnvironment();
void Load(const std::string& profileText);
// Keeps the profile's warnings off standard error (a fuzzer loads millions of profiles).
void SetQuietWarnings(bool quiet);

WORD VersionWord();      // low word of GetVersion: 0x0A03 Windows 3.1, 0x5F03 Windows 95
WORD DosVersionWord();   // high word of GetVersion: DOS major version in the high byte
DWORD WinFlags();        // WF_WINNT on Windows NT
bool OffersLongNames();  // whether the 71xxh functions answer (else 7100h)

// The DOS environment block: NAME=value strings, each NUL-terminated, ended by an empty one.
const std::string& EnvironmentBlock();
std::string WindowsFolder();      // DOS path, e.g. C:\WINDOWS; not made on the host
std::string MakeWindowsFolder();  // the same, made on the host first when it is missing
// WIN.INI lookup; nullopt when the section or key is missing.
std::optional<std::string> WinIniValue(const std::string& section, const std::string& key);
std::vector<std::string> WinIniKeys(const std::string& section);  // the keys of a section, in order
bool ProvidesCtl3d();  // whether LoadLibrary of the 3-D controls library succeeds

int ScreenWidth();   // pixels
int ScreenHeight();  // pixels
int ScreenDpi();     // LOGPIXELSX/Y

// Drives: 0 = A:. 0 when the drive does not exist, else DRIVE_REMOVABLE/FIXED/REMOTE.
UINT DriveType(int drive);
// Path mapping between DOS paths (OEM code page, either separator) and host
// paths (UTF-8). Resolution is relative to the emulated current drive and folder.
std::optional<std::string> DosToHostPath(const std::string& dosPath);
// The same, with the last name looked up in its folder's listing as it
// stands, without asking whether the folder changed since: for questions
// only an entry present all along can answer yes to. listed says whether
// the listing holds it, so that a caller need not ask the host again.
std::optional<std::string> ListedHostPath(const std::string& dosPath, bool* listed);
std::optional<std::string> HostToDosPath(const std::string& hostPath);

// Drive A:'s disk set: which disk of the set is in the drive (1-based; 0 = none).
int InsertedDisk();
void InsertDisk(int number);

}  // namespace machine
