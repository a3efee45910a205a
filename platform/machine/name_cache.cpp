#include "machine/name_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <map>
#include <memory>

#include "keyboard/codepages.h"

namespace machine {
namespace {

std::unordered_map<std::string, std::unique_ptr<FolderListing>> listings;
std::map<std::string, std::string> hiddenNames;  // host folder -> hidden host name

bool IsHostFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a folder's modification time changes with every change made after
// it was last read, as on hosts with fine-grained timestamps on demand. Tried
// once, in a scratch folder of the host's temporary folder.
bool ProbeFolderTimes() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kxprobe.XXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  bool everyChange = true;
  for (int i = 0; i < 8 && everyChange; ++i) {
    struct stat before, after;
    std::string file = pattern + "/" + std::to_string(i);
    stat(pattern.c_str(), &before);
    int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    stat(pattern.c_str(), &after);
    everyChange = fd >= 0 && (before.st_mtim.tv_sec != after.st_mtim.tv_sec || before.st_mtim.tv_nsec != after.st_mtim.tv_nsec);
    unlink(file.c_str());
  }
  rmdir(pattern.c_str());
  return everyChange;
}

bool FolderTimesCatchEveryChange() {
  static const bool everyChange = ProbeFolderTimes();
  return everyChange;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool FolderTime(const std::string& folder, timespec& out) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  out = st.st_mtim;
  return true;
}

bool IsShortChar(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return false;
  if (c >= 0x80) return true;
  return std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(c)) == std::string_view::npos;
}

bool IsLongChar(unsigned char c) {
  if (c < 0x20) return false;
  return std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) == std::string_view::npos;
}

std::string HostToLongName(const std::string& hostName, bool& lossy) {
  std::string oem;
  lossy = false;
  for (size_t pos = 0; pos < hostName.size();) {
    char32_t u = codepage::DecodeUtf8(hostName, pos);
    auto b = u == 0xFFFD ? std::nullopt : codepage::UnicodeToOem(u);
    if (b && IsLongChar(*b)) {
      oem.push_back(static_cast<char>(*b));
    } else {
      oem.push_back('_');
      lossy = true;
    }
  }
  return oem;
}

// Basis of a generated alias: base and extension of the upper-case long name
// with the characters 8.3 names refuse dropped or replaced.
void AliasBasis(const std::string& longName, std::string& base, std::string& ext) {
  std::string upper = codepage::OemUpper(longName);
  size_t start = upper.find_first_not_of('.');
  if (start == std::string::npos) start = upper.size();
  size_t dot = upper.rfind('.');
  std::string_view basePart = upper;
  std::string_view extPart;
  if (dot != std::string::npos && dot > start) {
    basePart = std::string_view(upper).substr(0, dot);
    extPart = std::string_view(upper).substr(dot + 1);
  }
  auto clean = [](std::string_view in, size_t limit) {
    std::string out;
    for (char ch : in) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == ' ' || c == '.') continue;
      out.push_back(IsShortChar(c) ? ch : '_');
      if (out.size() == limit) break;
    }
    return out;
  };
  base = clean(basePart.substr(std::min(start, basePart.size())), 6);
  ext = clean(extPart, 3);
  if (base.empty()) base = "_";
}

void Index(FolderListing& listing, size_t i) {
  const FolderEntry& e = listing.entries[i];
  listing.byLongKey.emplace(codepage::OemUpper(e.longName), i);
  listing.byShortName.emplace(e.shortName, i);
  listing.byHostName.emplace(e.hostName, i);
}

std::string MakeAlias(FolderListing& listing, const std::string& longName) {
  std::string base, ext;
  AliasBasis(longName, base, ext);
  std::string key = base + "." + ext;
  int& next = listing.nextAlias[key];
  if (next == 0) next = 1;
  for (;; ++next) {
    std::string tail = "~" + std::to_string(next);
    std::string candidate = base.substr(0, 8 - std::min<size_t>(tail.size(), 7)) + tail;
    if (!ext.empty()) candidate += "." + ext;
    if (!listing.byShortName.count(candidate)) {
      ++next;
      return candidate;
    }
  }
}

// Gives the entry its short name and indexes it.
void Place(FolderListing& listing, FolderEntry entry, bool lossy, bool aliasOnly) {
  std::string upper = codepage::OemUpper(entry.longName);
  if (!lossy && IsValidShortName(upper) && !listing.byShortName.count(upper)) {
    entry.shortName = upper;
  } else if (aliasOnly) {
    entry.shortName = MakeAlias(listing, entry.longName);
  } else {
    return;
  }
  listing.entries.push_back(std::move(entry));
  Index(listing, listing.entries.size() - 1);
}

std::unique_ptr<FolderListing> ReadFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return nullptr;
  auto listing = std::make_unique<FolderListing>();
  FolderTime(folder, listing->modified);
  std::vector<std::pair<std::string, unsigned char>> names;
  auto hidden = hiddenNames.find(folder);
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    if (hidden != hiddenNames.end() && hidden->second == name) continue;
    names.emplace_back(std::move(name), d->d_type);
  }
  closedir(dir);
  // Sorted, so that aliases come out the same on every reading.
  std::sort(names.begin(), names.end());
  listing->entries.reserve(names.size());
  std::vector<std::pair<FolderEntry, bool>> pending;
  for (auto& [name, type] : names) {
    bool lossy = false;
    FolderEntry e{name, HostToLongName(name, lossy), {}, false};
    e.folder = type == DT_DIR || ((type == DT_UNKNOWN || type == DT_LNK) && IsHostFolder(folder + "/" + name));
    std::string upper = codepage::OemUpper(e.longName);
    if (!lossy && IsValidShortName(upper) && !listing->byShortName.count(upper)) {
      Place(*listing, std::move(e), false, false);
    } else {
      pending.emplace_back(std::move(e), lossy);
    }
  }
  for (auto& [e, lossy] : pending) Place(*listing, std::move(e), true, true);
  return listing;
}

FolderListing* Listing(const std::string& folder) {
  auto it = listings.find(folder);
  if (it != listings.end()) return it->second.get();
  auto listing = ReadFolder(folder);
  if (!listing) return nullptr;
  return (listings[folder] = std::move(listing)).get();
}

const FolderEntry* Lookup(const FolderListing& listing, std::string_view oemName, NameView view) {
  if (view == NameView::Long) {
    auto it = listing.byLongKey.find(codepage::OemUpper(oemName));
    if (it != listing.byLongKey.end()) return &listing.entries[it->second];
  }
  std::string shortName = NormalizeShortName(oemName);
  if (shortName.empty()) return nullptr;
  auto it = listing.byShortName.find(shortName);
  return it == listing.byShortName.end() ? nullptr : &listing.entries[it->second];
}

bool HostEntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool IsValidShortName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base) {
    if (!IsShortChar(static_cast<unsigned char>(c))) return false;
  }
  for (char c : ext) {
    if (!IsShortChar(static_cast<unsigned char>(c))) return false;
  }
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

std::string NormalizeShortName(std::string_view oem) {
  std::string upper = codepage::OemUpper(oem);
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  size_t dot = upper.find('.');
  std::string base = upper.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
  if (ext.find('.') != std::string::npos) return {};
  if (base.size() > 8) base.resize(8);
  if (ext.size() > 3) ext.resize(3);
  std::string name = ext.empty() ? base : base + "." + ext;
  return IsValidShortName(name) ? name : std::string();
}

bool IsValidLongName(std::string_view oem) {
  if (oem.empty()) return false;
  for (char c : oem) {
    if (!IsLongChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

const FolderListing* ListFolder(const std::string& hostFolder) { return Listing(hostFolder); }

const FolderEntry* FindInFolder(const std::string& hostFolder, std::string_view oemName, NameView view) {
  FolderListing* listing = Listing(hostFolder);
  if (!listing) return nullptr;
  if (const FolderEntry* e = Lookup(*listing, oemName, view)) return e;
  timespec now{};
  if (!FolderTime(hostFolder, now)) return nullptr;
  if (!SameTime(now, listing->modified)) {
    ForgetFolder(hostFolder);
    listing = Listing(hostFolder);
    return listing ? Lookup(*listing, oemName, view) : nullptr;
  }
  // The folder looks unchanged. Where the host's folder times are coarse, a
  // change in the same clock tick as our last look leaves the time alone:
  // there, try the likely spellings on the host.
  if (FolderTimesCatchEveryChange()) return nullptr;
  std::string asGiven = codepage::OemToUtf8(oemName);
  std::string upper = codepage::OemToUtf8(codepage::OemUpper(oemName));
  std::string lower = asGiven;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  for (const std::string* name : {&asGiven, &upper, &lower}) {
    if ((name != &asGiven && *name == asGiven) || (name == &lower && lower == upper)) continue;
    if (listing->byHostName.count(*name) || !HostEntryExists(hostFolder + "/" + *name)) continue;
    NoteAdded(hostFolder, *name);
    listing = Listing(hostFolder);
    if (const FolderEntry* e = listing ? Lookup(*listing, oemName, view) : nullptr) return e;
  }
  return nullptr;
}

const FolderEntry* FindHostName(const std::string& hostFolder, const std::string& hostName) {
  FolderListing* listing = Listing(hostFolder);
  if (!listing) return nullptr;
  auto it = listing->byHostName.find(hostName);
  if (it != listing->byHostName.end()) return &listing->entries[it->second];
  if (!HostEntryExists(hostFolder + "/" + hostName)) return nullptr;
  NoteAdded(hostFolder, hostName);
  listing = Listing(hostFolder);
  it = listing->byHostName.find(hostName);
  return it == listing->byHostName.end() ? nullptr : &listing->entries[it->second];
}

void NoteAdded(const std::string& hostFolder, const std::string& hostName) {
  auto it = listings.find(hostFolder);
  if (it == listings.end()) return;  // read afresh when next needed
  FolderListing& listing = *it->second;
  if (!listing.byHostName.count(hostName)) {
    bool lossy = false;
    FolderEntry e{hostName, HostToLongName(hostName, lossy), {}, false};
    e.folder = IsHostFolder(hostFolder + "/" + hostName);
    Place(listing, std::move(e), lossy, true);
  }
  FolderTime(hostFolder, listing.modified);
}

void NoteRemoved(const std::string& hostFolder, const std::string& hostName) {
  auto it = listings.find(hostFolder);
  if (it != listings.end() && it->second->byHostName.count(hostName)) ForgetFolder(hostFolder);
}

void ForgetFolder(const std::string& hostFolder) { listings.erase(hostFolder); }

void ForgetAllFolders() { listings.clear(); }

void ForgetHiddenNames() {
  hiddenNames.clear();
  listings.clear();
}

void SetHiddenName(const std::string& hostFolder, const std::string& hostName) {
  auto [it, added] = hiddenNames.emplace(hostFolder, hostName);
  if (!added && it->second == hostName) return;
  it->second = hostName;
  ForgetFolder(hostFolder);
}

}  // namespace machine
