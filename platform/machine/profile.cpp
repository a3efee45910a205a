// Loading the machine profile and answering what it says about the PC.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "keyboard/codepages.h"
#include "machine/drives.h"
#include "machine/host_text.h"
#include "machine/machine.h"
#include "machine/state.h"

namespace machine {
namespace {

constexpr DWORD kWinFlagsBase = 0x0001 | 0x0004 | 0x0020 | 0x0400;  // protected mode, 386, enhanced, coprocessor
constexpr DWORD kWinFlagsNt = 0x4000;

// The host's working folder, or "/" when it cannot be read; Load resolves a profile's relative
// paths against it, and DefaultMachine takes drive C:'s current folder from it.
std::string HostCwd() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string("/") : cwd.string();
}

// Only yes, true, on and 1 or no, false, off and 0 count, the words without regard to case; any
// other text, the empty string included, returns fallback, so a misspelled value keeps the earlier
// setting and gives no warning.
bool ParseBool(const std::string& v, bool fallback) {
  if (EqualsIgnoreCase(v, "yes") || EqualsIgnoreCase(v, "true") || v == "1" || EqualsIgnoreCase(v, "on")) return true;
  if (EqualsIgnoreCase(v, "no") || EqualsIgnoreCase(v, "false") || v == "0" || EqualsIgnoreCase(v, "off")) return false;
  return fallback;
}

// A function-local static, so the flag is ready on its first use whichever caller comes first,
// including a load that State() starts on its own.
bool& QuietWarnings() {
  static bool quiet = false;
  return quiet;
}

void Warn(const std::string& what) {
  if (!QuietWarnings()) std::fprintf(stderr, "machine profile: %s\n", what.c_str());
}

std::string ToOem(const std::string& utf8) { return codepage::Utf8ToOemLossy(utf8); }

// Each known value sets version, DOS version, flags and long-name support together. An unknown
// value only warns, so the defaults or an earlier windows line stay in force.
void SetWindows(MachineState& m, const std::string& v) {
  if (v == "3.1" || v == "3.11" || EqualsIgnoreCase(v, "win31")) {
    m.version = 0x0A03;
    m.dosVersion = 0x0616;
    m.winFlags = kWinFlagsBase;
    m.longNames = false;
  } else if (v == "95" || v == "3.95" || EqualsIgnoreCase(v, "win95")) {
    m.version = 0x5F03;
    m.dosVersion = 0x0700;
    m.winFlags = kWinFlagsBase;
    m.longNames = true;
  } else if (EqualsIgnoreCase(v, "nt")) {
    m.version = 0x0A03;
    m.dosVersion = 0x0500;
    m.winFlags = kWinFlagsBase | kWinFlagsNt;
    m.longNames = true;
  } else {
    Warn("unknown windows = " + v);
  }
}

// A whole decimal number within [low, high]; nullopt for anything else.
std::optional<int> NumberIn(const std::string& text, int low, int high) {
  // At most six digits and no sign or blank, so atoi cannot overflow an int. For example "1024"
  // within [320, 8192] gives 1024, while "+800", "" and "99999999" give nullopt.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  int value = std::atoi(text.c_str());
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Sizes the window system can lay out: every measure stays far inside int.
constexpr int kMinDpi = 48, kMaxDpi = 480;
constexpr int kMinScreen = 320, kMaxScreen = 8192;

// Splits at the first x or X, so "800x600" and "800X600" both give 800 by 600, while "800x600x2"
// fails because its height part holds an x. Both sides must pass or neither is taken, and the
// warning names the defaults of a fresh MachineState.
void SetScreen(MachineState& m, const std::string& v) {
  size_t x = v.find_first_of("xX");
  auto width = x == std::string::npos ? std::nullopt : NumberIn(v.substr(0, x), kMinScreen, kMaxScreen);
  auto height = x == std::string::npos ? std::nullopt : NumberIn(v.substr(x + 1), kMinScreen, kMaxScreen);
  if (!width || !height) {
    Warn("screen = " + v + " is not WIDTHxHEIGHT with sides from " + std::to_string(kMinScreen) + " to " +
         std::to_string(kMaxScreen) + "; using " + std::to_string(MachineState{}.screenWidth) + "x" +
         std::to_string(MachineState{}.screenHeight));
    return;
  }
  m.screenWidth = *width;
  m.screenHeight = *height;
}

void SetDpi(MachineState& m, const std::string& v) {
  auto dpi = NumberIn(v, kMinDpi, kMaxDpi);
  if (!dpi) {
    Warn("dpi = " + v + " is not a number from " + std::to_string(kMinDpi) + " to " + std::to_string(kMaxDpi) +
         "; using " + std::to_string(MachineState{}.dpi));
    return;
  }
  m.dpi = *dpi;
}

// The host's temporary folder as the default TMP and TEMP give it, in DOS
// form; nullopt when no drive of the machine reaches it.
std::optional<std::string> HostTempValue(const char* name) {
  // An unset or empty variable falls back to TMPDIR, then to /tmp.
  const char* v = std::getenv(name);
  if (!v || !*v) v = std::getenv("TMPDIR");
  if (!v || !*v) v = "/tmp";
  // A folder whose names code page 850 lacks is reached through its aliases
  // while it exists; one that does not exist yet has no DOS name at all.
  auto dos = HostToDosPath(v);
  if (!dos) Warn(std::string(name) + ": " + v + " has no DOS form; left out of the environment");
  return dos;
}

// Each variable becomes NAME=VALUE and a NUL, as in "TMP=C:\TMP\0"; Finish adds the NUL that ends
// the whole block.
void AddEnvironment(std::string& block, const std::string& name, const std::string& value) {
  block += name;
  block += '=';
  block += value;
  block += '\0';
}

// Everything is reset first. Index 2 is drive C:, matching letter - 'A' in ApplyProfile; it maps
// the host root, and its current folder is the host's working folder.
void DefaultMachine(MachineState& m) {
  m = MachineState{};
  m.version = 0x5F03;
  m.dosVersion = 0x0700;
  m.winFlags = kWinFlagsBase;
  m.longNames = true;
  DriveState& c = m.drives[2];
  c.type = 3;  // DRIVE_FIXED
  c.root = "/";
  c.current = SplitHostPath(NormalHostPath(HostCwd(), "/"));
  m.currentDrive = 2;
}

// A and B default to type 2 and all other drives to 3; type 0 marks a drive as absent for
// ApplyProfile. A set clears the root. Only drive 0 takes its inserted disk number, 1 unless disk
// gives another through atoi; other drives only warn. A label is upper-cased OEM cut to 11
// characters.
void ApplyDrive(MachineState& m, int drive, const IniSection& s, const std::string& base) {
  DriveState& d = m.drives[drive];
  d = DriveState{};
  d.type = drive < 2 ? 2 : 3;
  if (auto* v = s.Find("type")) {
    if (EqualsIgnoreCase(*v, "removable")) d.type = 2;
    else if (EqualsIgnoreCase(*v, "fixed")) d.type = 3;
    else if (EqualsIgnoreCase(*v, "remote")) d.type = 4;
    else Warn("unknown drive type " + *v);
  }
  if (auto* v = s.Find("path")) d.root = NormalHostPath(*v, base);
  if (auto* v = s.Find("set")) {
    d.diskSet = NormalHostPath(*v, base);
    d.root.clear();
    if (drive == 0) {
      m.insertedDisk = 1;
      if (auto* n = s.Find("disk")) m.insertedDisk = std::atoi(n->c_str());
    } else {
      Warn("disk sets are held by drive A: only");
    }
  }
  if (auto* v = s.Find("label")) d.label = codepage::OemUpper(ToOem(*v)).substr(0, 11);
  if (auto* v = s.Find("long_names")) d.longNames = ParseBool(*v, true);
  if (d.root.empty() && d.diskSet.empty()) {
    Warn("drive without path or set");
    d.type = 0;
  }
}

void ApplyProfile(MachineState& m, const IniFile& ini, const std::string& base) {
  std::optional<std::string> current;
  if (const IniSection* s = ini.Find("machine")) {
    // The keys are read in this fixed order, so version and long_names override what windows set,
    // however the profile orders its lines.
    if (auto* v = s->Find("windows")) SetWindows(m, *v);
    // Base 0 reads "0x5F03" as hex, a leading 0 as octal, and anything else as decimal; the cast
    // keeps only the low 16 bits.
    if (auto* v = s->Find("version")) m.version = static_cast<WORD>(std::strtoul(v->c_str(), nullptr, 0));
    if (auto* v = s->Find("long_names")) m.longNames = ParseBool(*v, m.longNames);
    // Held until the drive sections are applied, because resolving it needs the drives.
    if (auto* v = s->Find("current")) current = ToOem(*v);
    if (auto* v = s->Find("windows_folder")) m.windowsFolder = ToOem(*v);
    if (auto* v = s->Find("ctl3d")) m.ctl3d = ParseBool(*v, m.ctl3d);
    if (auto* v = s->Find("screen")) SetScreen(m, *v);
    if (auto* v = s->Find("dpi")) SetDpi(m, *v);
  }
  bool anyDrive = false;
  for (const IniSection& s : ini.sections) {
    std::string_view name = s.name;
    // Only names of exactly seven characters, "drive " and one letter, count. The letter is
    // upper-cased through the OEM table, and anything outside A to Z is skipped.
    if (name.size() == 7 && EqualsIgnoreCase(name.substr(0, 6), "drive ")) {
      char letter = static_cast<char>(codepage::OemUpper(static_cast<unsigned char>(name[6])));
      if (letter < 'A' || letter > 'Z') continue;
      // The first drive section wipes every default drive, C: included, so a profile with drive
      // sections has only the drives it lists.
      if (!anyDrive) {
        for (auto& d : m.drives) d = DriveState{};
        anyDrive = true;
      }
      ApplyDrive(m, letter - 'A', s, base);
    } else if (name.size() > 8 && EqualsIgnoreCase(name.substr(0, 8), "win.ini:")) {
      // The text after "win.ini:" names the WIN.INI section, and its values are converted to ANSI,
      // the form WinIniValue reads from the file.
      IniSection& target = m.winIniOverrides.Add(name.substr(8));
      for (const auto& [k, v] : s.entries) target.entries.emplace_back(k, codepage::Utf8ToAnsiLossy(v));
    }
  }
  // Labels from files at the drive roots stay out of the DOS listings.
  for (int i = 0; i < 26; ++i) {
    // Drives backed by a disk set have an empty root and are skipped.
    if (!m.drives[i].root.empty()) SetHiddenName(m.drives[i].root, kLabelFile);
  }
  if (current) {
    std::string c = *current;
    int drive = m.currentDrive;
    // "D:\GAMES" selects drive 3. Without a colon, the current drive is kept. A bare "D:" gets a
    // backslash added before resolving.
    if (c.size() >= 2 && c[1] == ':') drive = codepage::OemUpper(static_cast<unsigned char>(c[0])) - 'A';
    if (drive >= 0 && drive < 26 && m.drives[drive].type != 0) {
      m.currentDrive = drive;
      // Cleared first, so when the folder is not found the drive's current folder stays at its
      // root.
      m.drives[drive].current.clear();
      ResolvedPath r = Resolve(c.size() > 2 ? c : c + "\\", NameView::Long);
      if (r.error == 0 && r.exists) {
        auto root = DriveRoot(drive);
        std::string host = r.HostPath();
        // The host path must lie below the root; the root itself leaves current empty. With root
        // "/" the whole path is kept, so "/games" stays "/games". With root "/mnt/c",
        // "/mnt/c/games" becomes "/games".
        if (root && host.size() > root->size()) {
          m.drives[drive].current = SplitHostPath(host.substr(*root == "/" ? 0 : root->size()));
        }
      } else if (!(r.error == 0 && r.name.empty())) {
        Warn("current folder not found: " + *current);
      }
    } else {
      Warn("current drive does not exist: " + *current);
    }
  } else if (anyDrive && m.drives[m.currentDrive].type == 0) {
    for (int i = 2; i < 26; ++i) {
      if (m.drives[i].type != 0) {
        m.currentDrive = i;
        break;
      }
    }
  }
  // A machine of its own drives keeps Windows where Windows is installed.
  if (anyDrive && m.windowsFolder.empty()) m.windowsFolder = "C:\\WINDOWS";
  if (const IniSection* s = ini.Find("environment")) {
    // An environment section replaces the whole block, and Finish then adds no TMP or TEMP.
    m.environment.clear();
    for (const auto& [k, v] : s->entries) AddEnvironment(m.environment, ToOem(k), ToOem(v));
  }
}

void Finish(MachineState& m, bool environmentGiven) {
  if (!environmentGiven) {
    m.environment.clear();
    for (const char* name : {"TMP", "TEMP"}) {
      if (auto value = HostTempValue(name)) AddEnvironment(m.environment, name, *value);
    }
  }
  m.environment += '\0';  // the empty string that ends the block
}

void LoadText(const std::string& text, const std::string& base) {
  MachineState& m = State();
  // The generation is taken before DefaultMachine resets m and is written back after it, so it
  // rises by one on every load. This is what lets LoadFromEnvironment tell that another load came
  // in between.
  unsigned generation = m.generation + 1;
  // Listings and hidden names are dropped before the new drives set their label names;
  // ForgetHiddenNames drops all listings too.
  ForgetAllFolders();
  ForgetHiddenNames();
  SetConfinedFolder(std::string());
  DefaultMachine(m);
  m.generation = generation;
  IniFile ini = ParseIni(text, IniComments::AlsoBehindValues);
  ApplyProfile(m, ini, base);
  Finish(m, ini.Find("environment") != nullptr);
}

std::string DefaultWindowsHostFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string data;
  // XDG_DATA_HOME is used only when it is an absolute path. Otherwise HOME/.local/share is used,
  // or /tmp/.local/share when HOME is unset or empty.
  if (xdg && *xdg == '/') {
    data = xdg;
  } else {
    const char* home = std::getenv("HOME");
    data = std::string(home && *home ? home : "/tmp") + "/.local/share";
  }
  return data + "/korvex/windows";
}

}  // namespace

MachineState& State() {
  static MachineState state;
  // A host program that asks before loading a machine gets the one its
  // environment names, not a PC without drives.
  static bool loaded = false;
  if (!loaded) {
    // Set before loading, because LoadFromEnvironment and LoadText call State() again. Without it
    // those calls would start the load over and never end.
    loaded = true;
    LoadFromEnvironment();
  }
  return state;
}

// Relative drive paths in the text resolve against the host's working folder.
void Load(const std::string& profileText) { LoadText(profileText, HostCwd()); }

void SetQuietWarnings(bool quiet) { QuietWarnings() = quiet; }

void LoadFromEnvironment() {
  const char* path = std::getenv("KORVEX_MACHINE");
  std::string name = path ? path : "";
  std::string text;
  bool readable = true;
  if (!name.empty()) {
    auto content = ReadHostText(name);
    readable = content.has_value();
    text = content.value_or(std::string());
  }
  // The first question to the machine loads it; a task start that finds the
  // same profile in force keeps it, so its warnings are not given twice.
  static struct {
    bool valid = false;
    std::string name, text;
    unsigned generation = 0;
  } inForce;
  // The profile is kept only when the variable's name, the file's text and the generation are all
  // unchanged since the last load here. A Load call in between raises the generation and forces a
  // reload.
  if (inForce.valid && inForce.name == name && inForce.text == text && inForce.generation == State().generation) return;
  if (name.empty()) {
    Load("");
  } else if (!readable) {
    Warn("cannot read " + name + "; using the defaults");
    Load("");
  } else {
    // Relative paths inside a profile file resolve against the folder holding the file, not the
    // working folder.
    LoadText(text, NormalHostPath(std::filesystem::path(name).parent_path().string(), HostCwd()));
  }
  inForce = {true, name, text, State().generation};
}

WORD VersionWord() { return State().version; }
WORD DosVersionWord() { return State().dosVersion; }
DWORD WinFlags() { return State().winFlags; }
bool OffersLongNames() { return State().longNames; }
const std::string& EnvironmentBlock() { return State().environment; }
bool ProvidesCtl3d() { return State().ctl3d; }
int ScreenWidth() { return State().screenWidth; }
int ScreenHeight() { return State().screenHeight; }
int ScreenDpi() { return State().dpi; }
unsigned Generation() { return State().generation; }

// The profile's folder if one was given, else the DOS form of the host data folder; empty when no
// drive reaches it.
std::string WindowsFolder() {
  MachineState& m = State();
  if (!m.windowsFolder.empty()) return m.windowsFolder;
  auto dos = HostToDosPath(DefaultWindowsHostFolder());
  return dos ? *dos : std::string();
}

std::string MakeWindowsFolder() {
  // A Windows machine always has its Windows folder; the stand-in makes it
  // the first time a program asks where it is, and not before.
  std::string folder = WindowsFolder();
  if (folder.empty()) return folder;
  ResolvedPath r = Resolve(folder, NameView::Long);
  // Creation errors are ignored through ec and the folder name is returned all the same. Listings
  // are dropped so that lookups see the new folders.
  if (!r.exists) {
    if (auto h = DosToHostPath(folder)) {
      std::error_code ec;
      std::filesystem::create_directories(*h, ec);
      ForgetAllFolders();
    }
  }
  return folder;
}

std::optional<std::string> WinIniValue(const std::string& section, const std::string& key) {
  MachineState& m = State();
  // A value from the profile's win.ini: sections wins over the file. The file is read and parsed
  // again on every call.
  if (const IniSection* s = m.winIniOverrides.Find(section)) {
    if (const std::string* v = s->Find(key)) return *v;
  }
  // The WIN.INI file of the Windows folder, as Windows keeps it (ANSI).
  std::string folder = WindowsFolder();
  if (folder.empty()) return std::nullopt;
  ResolvedPath r = Resolve(folder + "\\WIN.INI", NameView::Long);
  if (r.error || !r.exists) return std::nullopt;
  IniFile ini = ParseIni(ReadHostText(r.HostPath()).value_or(std::string()));
  if (const IniSection* s = ini.Find(section)) {
    if (const std::string* v = s->Find(key)) return *v;
  }
  return std::nullopt;
}

std::vector<std::string> WinIniKeys(const std::string& section) {
  std::vector<std::string> keys;
  // Override keys come first, then file keys not seen yet, compared without regard to case. The
  // order of first appearance is kept; the check is linear per key.
  auto add = [&](const IniSection* s) {
    if (!s) return;
    for (const auto& [k, v] : s->entries) {
      bool seen = false;
      for (const auto& existing : keys) seen = seen || EqualsIgnoreCase(existing, k);
      if (!seen) keys.push_back(k);
    }
  };
  add(State().winIniOverrides.Find(section));
  std::string folder = WindowsFolder();
  if (!folder.empty()) {
    ResolvedPath r = Resolve(folder + "\\WIN.INI", NameView::Long);
    if (!r.error && r.exists) {
      IniFile ini = ParseIni(ReadHostText(r.HostPath()).value_or(std::string()));
      add(ini.Find(section));
    }
  }
  return keys;
}

int InsertedDisk() { return State().insertedDisk; }

// A negative number is stored as 0.
void InsertDisk(int number) { State().insertedDisk = number < 0 ? 0 : number; }

}  // namespace machine
