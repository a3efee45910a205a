// The drive table and the resolution of DOS paths to host entries.
#include "machine/drives.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "keyboard/codepages.h"
#include "machine/host_text.h"
#include "machine/machine.h"
#include "machine/state.h"

namespace machine {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string JoinHost(const std::string& root, const std::vector<std::string>& names) {
  std::string out = root;
  for (const auto& n : names) {
    if (out.empty() || out.back() != '/') out += '/';
    out += n;
  }
  return out;
}

// Long names lose trailing dots and blanks, as the long-name platform does.
std::string_view StripTrailing(std::string_view name) {
  if (name == "." || name == "..") return name;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

bool HasWildcards(std::string_view s) {
  for (char c : s)
    if (c == '*' || c == '?') return true;
  return false;
}

// The host folder below which the program's writes are confined; empty: none.
std::string& ConfinedRoot() {
  static std::string root;
  return root;
}

bool IsAtOrBelow(const std::string& path, const std::string& root) {
  if (root.empty()) return false;
  if (root == "/") return true;
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

struct KnownPrefix {
  std::string root;                // the drive's root when it was walked (disks change)
  std::vector<std::string> names;  // host folder names below the root
  std::string hostFolder;          // the root and the names joined
};
struct PrefixCache {
  unsigned epoch = ~0u;
  std::unordered_map<std::string, KnownPrefix> folders;  // drive, view and DOS folder text
};
constexpr size_t kPrefixesKept = 256;

PrefixCache& Prefixes() {
  static PrefixCache cache;
  return cache;
}

// A name as DOS takes it: cut to 8.3 by the classic functions of a machine
// without long names, else without its trailing dots and blanks. Empty when
// the name cannot be a name at all.
std::string NameAsGiven(std::string_view part, bool truncate) {
  if (truncate) return NormalizeShortName(part);
  std::string_view name = StripTrailing(part);
  return IsValidLongName(name) ? std::string(name) : std::string();
}

// Resolves dosPath. lenient: folders missing on the way are taken as named
// (for DosToHostPath), instead of failing with "path not found".
// confirmLastMiss: a last part its folder's listing lacks is confirmed
// missing by asking whether the folder changed (see FindInFolder).
ResolvedPath Walk(std::string_view path, NameView view, bool allowWildcards, bool lenient, bool confirmLastMiss = true) {
  ResolvedPath r;
  if (path.size() > kMaxDosPath) {
    r.error = kErrorPathNotFound;
    return r;
  }
  bool truncate = view == NameView::Short && !OffersLongNames();
  int drive = CurrentDrive();
  if (path.size() >= 2 && path[1] == ':') {
    int letter = codepage::OemUpper(static_cast<unsigned char>(path[0]));
    if (letter < 'A' || letter > 'Z') {
      r.error = kErrorPathNotFound;
      return r;
    }
    drive = letter - 'A';
    path.remove_prefix(2);
  }
  r.drive = drive;
  WORD error = 0;
  auto root = DriveRoot(drive, &error);
  if (!root) {
    r.error = error == kErrorInvalidDrive ? kErrorPathNotFound : error;
    return r;
  }
  std::vector<std::string> folder;
  bool rooted = !path.empty() && IsSeparator(path.front());
  if (!rooted) folder = CurrentFolder(drive);
  std::vector<std::string_view> parts;
  parts.reserve(1 + static_cast<size_t>(std::count_if(path.begin(), path.end(), IsSeparator)));
  for (size_t pos = 0; pos < path.size();) {
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  bool trailing = !path.empty() && IsSeparator(path.back());
  size_t folderParts = parts.empty() ? 0 : trailing ? parts.size() : parts.size() - 1;
  bool missing = false;  // lenient walk: a folder on the way does not exist
  // Below the confined folder a symbolic link is no entry: nothing is found
  // through it, and nothing is made in its place.
  auto find = [&](const std::string& hostFolder, const std::string& name) {
    return FindInFolder(hostFolder, name, IsAtOrBelow(hostFolder, ConfinedRoot()));
  };
  // The folders of an absolute path resolved before, while no folder has
  // come or gone since: a run names the same folders file after file.
  PrefixCache& cache = Prefixes();
  if (cache.epoch != FolderPathsEpoch()) {
    cache.epoch = FolderPathsEpoch();
    cache.folders.clear();
  }
  std::string key;
  size_t walked = 0;
  const KnownPrefix* known = nullptr;  // stands for `folder` until a part changes it
  if (rooted && folderParts > 0) {
    // The folders' text: up to the last separator (a rooted path has one).
    size_t end = path.size();
    if (!trailing) {
      while (!IsSeparator(path[end - 1])) --end;
      --end;
    }
    key.reserve(end + 3);
    key.push_back(static_cast<char>('A' + drive));
    key.push_back(truncate ? 's' : 'l');
    key.append(path.substr(0, end));
    auto hit = cache.folders.find(key);
    if (hit != cache.folders.end() && hit->second.root == *root) {
      known = &hit->second;
      walked = folderParts;
    }
  }
  for (size_t i = walked; i < folderParts; ++i) {
    std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (folder.empty()) {
        r.error = kErrorPathNotFound;
        return r;
      }
      folder.pop_back();
      continue;
    }
    std::string name = HasWildcards(part) ? std::string() : NameAsGiven(part, truncate);
    if (name.empty()) {
      r.error = kErrorPathNotFound;
      return r;
    }
    std::optional<FolderEntry> e;
    if (!missing) e = find(JoinHost(*root, folder), name);
    if (e && e->folder) {
      folder.push_back(e->hostName);
    } else if (lenient && !e) {
      missing = true;
      folder.push_back(codepage::OemToUtf8(name));
    } else {
      r.error = kErrorPathNotFound;
      return r;
    }
  }
  if (!key.empty() && walked == 0 && !missing) {
    if (cache.folders.size() >= kPrefixesKept) cache.folders.clear();
    cache.folders[key] = KnownPrefix{*root, folder, JoinHost(*root, folder)};
  }
  if (parts.empty() || trailing) {
    r.folder = known ? known->hostFolder : JoinHost(*root, folder);
    r.exists = !missing;
    return r;
  }
  std::string_view last = parts.back();
  if (last == "." || last == "..") {
    if (known) folder = known->names;
    if (last == "..") {
      if (folder.empty()) {
        r.error = kErrorPathNotFound;
        return r;
      }
      folder.pop_back();
    }
    if (!folder.empty()) {
      r.name = folder.back();
      r.dosName = std::string(last);
      folder.pop_back();
    }
    r.folder = JoinHost(*root, folder);
    r.exists = !missing;
    return r;
  }
  r.folder = known ? known->hostFolder : JoinHost(*root, folder);
  if (HasWildcards(last)) {
    r.dosName = std::string(view == NameView::Long ? StripTrailing(last) : last);
    if (!allowWildcards) r.error = kErrorPathNotFound;
    r.hasWildcards = true;
    return r;
  }
  std::string name = NameAsGiven(last, truncate);
  r.dosName = name;
  if (name.empty()) {
    r.error = kErrorPathNotFound;
    return r;
  }
  std::optional<FolderEntry> e;
  if (!missing)
    e = FindInFolder(r.folder, name, IsAtOrBelow(r.folder, ConfinedRoot()), confirmLastMiss);
  if (e) {
    r.name = e->hostName;
    r.exists = true;
    r.entry = std::move(e);
  } else {
    r.name = codepage::OemToUtf8(name);
  }
  return r;
}

std::string ReadLabelFile(const std::string& root) {
  auto text = ReadHostText(root + "/" + kLabelFile);
  if (!text || text->empty()) return {};
  std::string line = text->substr(0, text->find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

}  // namespace

std::string NormalHostPath(const std::string& path, const std::string& base) {
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(base) / p;
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "/" : out;
}

std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> names;
  for (size_t pos = 0; pos < path.size();) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) names.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return names;
}

UINT DriveType(int drive) { return drive >= 0 && drive < 26 ? State().drives[drive].type : 0; }

std::optional<std::string> DriveRoot(int drive, WORD* error) {
  auto fail = [&](WORD code) -> std::optional<std::string> {
    if (error) *error = code;
    return std::nullopt;
  };
  if (DriveType(drive) == 0) return fail(kErrorInvalidDrive);
  const DriveState& d = State().drives[drive];
  if (d.diskSet.empty()) return d.root;
  int disk = State().insertedDisk;
  if (disk <= 0) return fail(kErrorNotReady);
  std::string root = d.diskSet + "/disk" + std::to_string(disk);
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(kErrorNotReady);
  SetHiddenName(root, kLabelFile);
  return root;
}

int CurrentDrive() { return State().currentDrive; }

const std::vector<std::string>& CurrentFolder(int drive) {
  static const std::vector<std::string> none;
  if (drive < 0 || drive >= 26 || !State().drives[drive].diskSet.empty()) return none;
  return State().drives[drive].current;
}

bool DriveHasLongNames(int drive) { return DriveType(drive) != 0 && State().drives[drive].longNames; }

std::optional<std::string> VolumeLabel(int drive) {
  auto root = DriveRoot(drive);
  if (!root) return std::nullopt;
  const DriveState& d = State().drives[drive];
  std::string label;
  if (d.label && d.diskSet.empty()) {
    label = *d.label;
  } else {
    label = codepage::OemUpper(codepage::Utf8ToOemLossy(ReadLabelFile(*root)));
    if (label.empty()) {
      // Disks of a set may be unlabelled; other drives always have a label.
      if (!d.diskSet.empty()) return std::nullopt;
      label = std::string("DRIVE_") + static_cast<char>('A' + drive);
    }
  }
  if (label.size() > 11) label.resize(11);
  return label;
}

ResolvedPath Resolve(std::string_view dosPath, NameView view, bool allowWildcards) {
  return Walk(dosPath, view, allowWildcards, false);
}

std::optional<std::string> DosPathOf(const std::string& hostPath, NameView view, int onDrive) {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  std::string path = NormalHostPath(hostPath, ec ? "/" : cwd);
  int best = -1;
  std::string bestRoot;
  for (int drive = 0; drive < 26; ++drive) {
    if (onDrive >= 0 && drive != onDrive) continue;
    auto root = DriveRoot(drive);
    if (!root) continue;
    bool under = *root == "/" || path == *root || (path.compare(0, root->size(), *root) == 0 && path[root->size()] == '/');
    if (under && (best < 0 || root->size() > bestRoot.size())) {
      best = drive;
      bestRoot = *root;
    }
  }
  if (best < 0) return std::nullopt;
  std::string dos = std::string(1, static_cast<char>('A' + best)) + ":\\";
  std::string folder = bestRoot;
  bool first = true;
  for (const auto& name : SplitHostPath(path.substr(bestRoot == "/" ? 0 : bestRoot.size()))) {
    std::optional<FolderEntry> e = FindHostName(folder, name);
    std::string part;
    if (e) {
      part = view == NameView::Long ? e->longName : e->shortName;
    } else {
      auto oem = codepage::Utf8ToOem(name);
      if (!oem) return std::nullopt;
      part = *oem;
    }
    if (!first) dos += '\\';
    dos += part;
    first = false;
    folder = folder == "/" ? "/" + name : folder + "/" + name;
  }
  return dos;
}

std::optional<std::string> DosToHostPath(const std::string& dosPath) {
  // As the machine's own file functions take the path: cut to 8.3 where they cut.
  ResolvedPath r = Walk(dosPath, OffersLongNames() ? NameView::Long : NameView::Short, false, true);
  if (r.error) return std::nullopt;
  return r.HostPath();
}

std::optional<std::string> ListedHostPath(const std::string& dosPath, bool* listed) {
  ResolvedPath r = Walk(dosPath, OffersLongNames() ? NameView::Long : NameView::Short, false, true, false);
  if (r.error) return std::nullopt;
  *listed = r.exists;
  return r.HostPath();
}

void SetConfinedFolder(const std::string& hostFolder) {
  ConfinedRoot() = hostFolder;
  ChangeFolderPaths();
}
const std::string& ConfinedFolder() { return ConfinedRoot(); }
bool IsInsideConfinedFolder(const std::string& hostPath) { return IsAtOrBelow(hostPath, ConfinedRoot()); }

std::optional<std::string> HostToDosPath(const std::string& hostPath) {
  return DosPathOf(hostPath, OffersLongNames() ? NameView::Long : NameView::Short);
}

}  // namespace machine
