// Loaded modules: the program itself, the system modules, libraries the
// program loads, and modules tests add (to stand for running programs).
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "kernel/task_control.h"
#include "machine/drives.h"
#include "machine/machine.h"
#include "screen/screen.h"

namespace kernel {
HINSTANCE OwnInstance();

namespace {

struct Module {
  uintptr_t handle;
  std::string name;     // module name, upper case
  std::string dosPath;  // empty: derived when asked (own program, system modules)
  bool system = false;
  bool ctl3d = false;
};

// A loaded module keeps the path it was loaded from, so the DOS paths of the
// program and of the system modules are worked out once per machine load,
// not on every lookup (the in-use test asks once per extracted file).
struct PathCache {
  unsigned generation = ~0u;
  std::string ownHostPath;
  std::string ownDosPath;
  std::string systemFolder;  // the Windows folder's SYSTEM folder, with a trailing backslash
};

struct ModuleTable {
  std::string ownHostPath;
  PathCache paths;
  std::vector<Module> added;
  std::vector<Module> modules;  // OtherModules(), while still true
  unsigned modulesGeneration = ~0u;
  bool modulesDirty = true;
  bool ctl3dLoaded = false;
  std::vector<std::string> ctl3dCalls;
};

ModuleTable& Table() {
  static ModuleTable table;
  return table;
}

const char* const kSystemModules[][2] = {
    {"KERNEL", "KRNL386.EXE"}, {"USER", "USER.EXE"},         {"GDI", "GDI.EXE"},
    {"KEYBOARD", "KEYBOARD.DRV"}, {"SYSTEM", "SYSTEM.DRV"}, {"DISPLAY", "VGA.DRV"},
    {"MOUSE", "MOUSE.DRV"},   {"SOUND", "SOUND.DRV"},
};
constexpr uintptr_t kSystemBase = 0x0100;  // system module n has kSystemBase + 8 n
constexpr uintptr_t kCtl3dHandle = 0x0300;
constexpr uintptr_t kAddedBase = 0x0400;

std::string Upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string OwnHostPath() {
  if (!Table().ownHostPath.empty()) return Table().ownHostPath;
  static const std::string self = [] {
    char buffer[PATH_MAX];
    char* resolved = realpath("/proc/self/exe", buffer);
    return resolved ? std::string(resolved) : std::string();
  }();
  return self;
}

const PathCache& Paths() {
  PathCache& paths = Table().paths;
  std::string host = OwnHostPath();
  if (paths.generation != machine::Generation() || paths.ownHostPath != host) {
    auto dos = machine::HostToDosPath(host);
    paths.ownDosPath = dos ? *dos : std::string();
    paths.systemFolder = machine::WindowsFolder() + "\\SYSTEM\\";
    paths.ownHostPath = host;
    paths.generation = machine::Generation();
  }
  return paths;
}

std::string SystemDosPath(const char* file) { return Paths().systemFolder + file; }

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find('.');
  return Upper(dot == std::string::npos ? name : name.substr(0, dot));
}

// All modules with their paths as the program would see them now. The
// program's own module comes last: its path is the only one worked out from
// the host. Kept until a machine load or a module change, since the in-use
// test asks once per extracted file.
const std::vector<Module>& OtherModules() {
  ModuleTable& table = Table();
  if (table.modulesGeneration != machine::Generation() || table.modulesDirty) {
    table.modules.clear();
    for (size_t i = 0; i < std::size(kSystemModules); ++i)
      table.modules.push_back({kSystemBase + 8 * i, kSystemModules[i][0], SystemDosPath(kSystemModules[i][1]), true});
    if (table.ctl3dLoaded) table.modules.push_back({kCtl3dHandle, "CTL3DV2", SystemDosPath("CTL3DV2.DLL"), false, true});
    for (const auto& module : table.added) table.modules.push_back(module);
    table.modulesGeneration = machine::Generation();
    table.modulesDirty = false;
  }
  return table.modules;
}

// Made again only when the program's path changes: the program asks for a
// module by its file before every file it extracts.
const Module& OwnModule() {
  static Module own;
  const uintptr_t handle = reinterpret_cast<uintptr_t>(OwnInstance());
  const std::string& dosPath = Paths().ownDosPath;
  if (own.handle != handle || own.dosPath != dosPath) {
    own = Module{handle, "", dosPath};
    own.name = BaseName(dosPath);
  }
  return own;
}

// Whether a DOS path names a module's file: the same host file (device and
// inode) when the wanted file exists, else the same DOS path. Spelling does
// not count: case, long or short names, host form, a trailing dot or blank.
bool NamesModuleFile(const Module& m, LPCSTR wantedDos, const struct stat* wanted) {
  if (m.dosPath.empty()) return false;
  if (!wanted) return strcasecmp(m.dosPath.c_str(), wantedDos) == 0;
  std::optional<std::string> host = m.handle == reinterpret_cast<uintptr_t>(OwnInstance())
                                        ? std::optional<std::string>(OwnHostPath())
                                        : machine::DosToHostPath(m.dosPath);
  struct stat st;
  return host && stat(host->c_str(), &st) == 0 && st.st_dev == wanted->st_dev && st.st_ino == wanted->st_ino;
}

template <typename Match>
const Module* FindModule(Match match) {
  static Module found;  // the program has one thread
  for (const auto& candidate : OtherModules())
    if (match(candidate)) return &(found = candidate);
  const Module& own = OwnModule();
  return match(own) ? &(found = own) : nullptr;
}

// The fake 3-D controls library: it records what the program asks of it.
BOOL FakeCtl3dRegister(HINSTANCE) {
  Table().ctl3dCalls.push_back("Ctl3dRegister");
  screen::RecordLibraryCall("Ctl3dRegister");
  return TRUE;
}
BOOL FakeCtl3dAutoSubclass(HINSTANCE) {
  Table().ctl3dCalls.push_back("Ctl3dAutoSubclass");
  screen::RecordLibraryCall("Ctl3dAutoSubclass");
  return TRUE;
}
BOOL FakeCtl3dUnregister(HINSTANCE) {
  Table().ctl3dCalls.push_back("Ctl3dUnregister");
  screen::RecordLibraryCall("Ctl3dUnregister");
  return TRUE;
}

}  // namespace

void SetModulePath(const std::string& hostPath) { Table().ownHostPath = hostPath; }

void AddLoadedModule(const std::string& moduleName, const std::string& dosPath) {
  auto& table = Table();
  table.added.push_back({kAddedBase + 8 * table.added.size(), Upper(moduleName), dosPath});
  table.modulesDirty = true;
}

void ResetModules() {
  auto& table = Table();
  table.added.clear();
  table.ctl3dLoaded = false;
  table.modulesDirty = true;
  table.ctl3dCalls.clear();
}

const std::vector<std::string>& Ctl3dCalls() { return Table().ctl3dCalls; }

}  // namespace kernel

int GetModuleFileName(HINSTANCE module, LPSTR fileName, int size) {
  if (!fileName || size <= 0) return 0;
  uintptr_t wanted = module ? reinterpret_cast<uintptr_t>(module) : reinterpret_cast<uintptr_t>(kernel::OwnInstance());
  const kernel::Module* found = kernel::FindModule([&](const kernel::Module& m) { return m.handle == wanted; });
  lstrcpyn(fileName, found ? found->dosPath.c_str() : "", size);
  return lstrlen(fileName);
}

HMODULE GetModuleHandle(LPCSTR moduleName) {
  if (reinterpret_cast<uintptr_t>(moduleName) < 0x10000) return nullptr;
  bool isPath = std::strpbrk(moduleName, "\\/:.") != nullptr;
  struct stat wantedFile;
  bool wantedExists = false;
  if (isPath) {
    // A name the folder listings do not know is no file: no host call. A
    // module's file was there before the program started, so the listing
    // need not be brought in step for a name it lacks (a new file, each time
    // the program asks before making one).
    bool listed = false;
    auto wantedHost = machine::ListedHostPath(moduleName, &listed);
    wantedExists = wantedHost && listed && stat(wantedHost->c_str(), &wantedFile) == 0;
  }
  const kernel::Module* found = kernel::FindModule([&](const kernel::Module& m) {
    return isPath ? kernel::NamesModuleFile(m, moduleName, wantedExists ? &wantedFile : nullptr)
                  : (!m.name.empty() && strcasecmp(m.name.c_str(), moduleName) == 0);
  });
  return found ? reinterpret_cast<HMODULE>(found->handle) : nullptr;
}

HINSTANCE LoadLibrary(LPCSTR libraryName) {
  constexpr uintptr_t kFileNotFound = 2;
  if (!libraryName) return reinterpret_cast<HINSTANCE>(kFileNotFound);
  std::string name = kernel::BaseName(libraryName);
  if ((name == "CTL3DV2" || name == "CTL3D") && machine::ProvidesCtl3d()) {
    kernel::Table().ctl3dLoaded = true;
    kernel::Table().modulesDirty = true;
    return reinterpret_cast<HINSTANCE>(kernel::kCtl3dHandle);
  }
  for (const auto& loaded : kernel::OtherModules())  // already loaded: one more user
    if (loaded.name == name) return reinterpret_cast<HINSTANCE>(loaded.handle);
  return reinterpret_cast<HINSTANCE>(kFileNotFound);
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR procName) {
  // Ordinals (numbers below 10000h in place of a name) are not exported by the fake.
  if (reinterpret_cast<uintptr_t>(module) != kernel::kCtl3dHandle || !kernel::Table().ctl3dLoaded ||
      reinterpret_cast<uintptr_t>(procName) < 0x10000)
    return nullptr;
  std::string name = procName;
  if (name == "Ctl3dRegister") return reinterpret_cast<FARPROC>(&kernel::FakeCtl3dRegister);
  if (name == "Ctl3dAutoSubclass") return reinterpret_cast<FARPROC>(&kernel::FakeCtl3dAutoSubclass);
  if (name == "Ctl3dUnregister") return reinterpret_cast<FARPROC>(&kernel::FakeCtl3dUnregister);
  return nullptr;
}
