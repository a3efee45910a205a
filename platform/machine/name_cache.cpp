#include "machine/name_cache.h"

#include <dirent.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>

#include "keyboard/codepages.h"

namespace machine {
namespace {

std::map<std::string, std::string> hiddenNames;  // host folder -> hidden host name

// Listings by host folder, with the order of their last use (front: newest).
struct CachedListing {
  std::unique_ptr<FolderListing> listing;
  std::list<std::string>::iterator use;
};
std::unordered_map<std::string, CachedListing> listings;
std::list<std::string> uses;
size_t entriesKept = 0;  // in all listings
unsigned folderPathsEpoch = 0;

void Drop(std::unordered_map<std::string, CachedListing>::iterator it) {
  entriesKept -= it->second.listing->entries.size();
  uses.erase(it->second.use);
  listings.erase(it);
}
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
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

// The long name DOS shows for a host name; exact is false when a character
// had to be replaced, or when DOS would not keep the name as it is (a
// trailing dot or blank is dropped from every name DOS is given).
std::string HostToLongName(const std::string& hostName, bool& exact) {
  std::string oem;
  exact = true;
  for (size_t pos = 0; pos < hostName.size();) {
    char32_t u = codepage::DecodeUtf8(hostName, pos);
    auto b = u == 0xFFFD ? std::nullopt : codepage::UnicodeToOem(u);
    if (b && IsLongChar(*b)) {
      oem.push_back(static_cast<char>(*b));
    } else {
      oem.push_back('_');
      exact = false;
    }
  }
  if (!oem.empty() && (oem.back() == '.' || oem.back() == ' ')) exact = false;
  return oem;
}

void FillType(const std::string& folder, FolderEntry& e, unsigned char type) {
  struct stat st;
  std::string path = Join(folder, e.hostName);
  if (type == DT_UNKNOWN) {
    if (lstat(path.c_str(), &st) != 0) return;
    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  e.link = type == DT_LNK;
  e.folder = type == DT_DIR || (e.link && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// The short name an entry takes as it is, when it is itself a valid 8.3 name.
std::string PlainShortName(const FolderEntry& e) {
  if (!e.exact) return {};
  std::string upper = codepage::OemUpper(e.longName);
  return IsValidShortName(upper) ? upper : std::string();
}

bool IsExactUpper(const FolderEntry& e, const std::string& plain) { return e.longName == plain; }

void Index(FolderListing& listing, size_t i) {
  const FolderEntry& e = listing.entries[i];
  if (e.exact) listing.byLongKey.emplace(e.longName, i);
  listing.byShortName.emplace(e.shortName, i);
  listing.byHostName.emplace(e.hostName, i);
}

std::string FreeAlias(const FolderListing& listing, const FolderEntry& e) {
  for (int attempt = 1;; ++attempt) {
    std::string alias = AliasFor(e.hostName, e.longName, attempt);
    if (!listing.byShortName.count(alias)) return alias;
  }
}

void GiveShortName(FolderEntry& e, std::string shortName) {
  e.shortName = std::move(shortName);
  if (!e.exact) e.longName = e.shortName;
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
  // Sorted, so that every reading gives every entry the same names.
  std::sort(names.begin(), names.end());
  std::deque<FolderEntry>& entries = listing->entries;
  std::unordered_map<std::string, size_t> plainOwner;  // plain short name -> entry that keeps it
  for (auto& [name, type] : names) {
    FolderEntry e;
    e.hostName = std::move(name);
    e.longName = HostToLongName(e.hostName, e.exact);
    FillType(folder, e, type);
    entries.push_back(std::move(e));
    const FolderEntry& added = entries.back();
    std::string plain = PlainShortName(added);
    if (plain.empty()) continue;
    // Names that differ only in case: the one spelled as its short name keeps
    // it, else the first; the others get aliases.
    auto [it, fresh] = plainOwner.emplace(plain, entries.size() - 1);
    if (!fresh && IsExactUpper(added, plain)) it->second = entries.size() - 1;
  }
  for (auto& [plain, i] : plainOwner) {
    GiveShortName(entries[i], plain);
    listing->byShortName.emplace(entries[i].shortName, i);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].shortName.empty()) {
      GiveShortName(entries[i], FreeAlias(*listing, entries[i]));
      listing->byShortName.emplace(entries[i].shortName, i);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const FolderEntry& e = entries[i];
    if (e.exact) listing->byLongKey.emplace(e.longName, i);
    listing->byHostName.emplace(e.hostName, i);
  }
  return listing;
}

FolderListing* Listing(const std::string& folder) {
  auto it = listings.find(folder);
  if (it != listings.end()) {
    uses.splice(uses.begin(), uses, it->second.use);
    return it->second.listing.get();
  }
  auto listing = ReadFolder(folder);
  if (!listing) return nullptr;
  while (!listings.empty() &&
         (listings.size() >= kListingsKept || entriesKept + listing->entries.size() > kEntriesKept)) {
    Drop(listings.find(uses.back()));
  }
  entriesKept += listing->entries.size();
  uses.push_front(folder);
  return (listings[folder] = CachedListing{std::move(listing), uses.begin()}).listing.get();
}

const FolderEntry* Lookup(const FolderListing& listing, std::string_view oemName) {
  auto host = listing.byHostName.find(codepage::OemToUtf8(oemName));
  if (host != listing.byHostName.end()) return &listing.entries[host->second];
  auto longName = listing.byLongKey.find(oemName);
  if (longName != listing.byLongKey.end()) return &listing.entries[longName->second];
  std::string upper = codepage::OemUpper(oemName);
  if (!IsValidShortName(upper)) return nullptr;
  auto shortName = listing.byShortName.find(upper);
  return shortName == listing.byShortName.end() ? nullptr : &listing.entries[shortName->second];
}

uint64_t Fnv1a(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// Adds a host entry the program made (or found made) to a kept listing.
void AddEntry(const std::string& hostFolder, const std::string& hostName, unsigned char type) {
  auto it = listings.find(hostFolder);
  if (it == listings.end()) return;  // read afresh when next needed
  FolderListing& listing = *it->second.listing;
  if (!listing.byHostName.count(hostName)) {
    FolderEntry e;
    e.hostName = hostName;
    e.longName = HostToLongName(hostName, e.exact);
    FillType(hostFolder, e, type);
    if (e.folder || e.link) ChangeFolderPaths();
    std::string shortName = PlainShortName(e);
    if (shortName.empty()) shortName = AliasFor(e.hostName, e.longName, 1);
    // Where the new name meets another one, a fresh reading settles who
    // keeps which name, as it would have had the folder been read now.
    bool meets = listing.byShortName.count(shortName) || (e.exact && listing.byLongKey.count(e.longName));
    if (meets) return ForgetFolder(hostFolder);
    GiveShortName(e, shortName);
    listing.entries.push_back(std::move(e));
    entriesKept++;
    Index(listing, listing.entries.size() - 1);
  }
  FolderTime(hostFolder, listing.modified);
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

std::string AliasFor(const std::string& hostName, const std::string& longName, int attempt) {
  // The first usable character of the name, then five characters of a hash
  // of the host name: about 60 million aliases per first letter and
  // extension, so that two names of one folder rarely meet.
  std::string upper = codepage::OemUpper(longName);
  size_t start = upper.find_first_not_of('.');
  if (start == std::string::npos) start = upper.size();
  size_t dot = upper.rfind('.');
  bool hasExtension = dot != std::string::npos && dot > start;
  auto clean = [](std::string_view in, size_t limit) {
    std::string out;
    for (char ch : in) {
      if (out.size() == limit) break;
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == ' ' || c == '.') continue;
      out.push_back(IsShortChar(c) ? ch : '_');
    }
    return out;
  };
  std::string base = clean(std::string_view(upper).substr(start, hasExtension ? dot - start : std::string::npos), 1);
  if (base.empty()) base = "_";
  constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  uint64_t hash = Fnv1a(hostName);
  for (int i = 0; i < 5; ++i, hash /= 36) base.push_back(kDigits[hash % 36]);
  std::string tail = "~" + std::to_string(attempt);
  std::string alias = base.substr(0, 8 - std::min<size_t>(tail.size(), 7)) + tail;
  std::string ext = hasExtension ? clean(std::string_view(upper).substr(dot + 1), 3) : std::string();
  return ext.empty() ? alias : alias + "." + ext;
}

const FolderListing* ListFolder(const std::string& hostFolder) { return Listing(hostFolder); }

unsigned FolderPathsEpoch() { return folderPathsEpoch; }
void ChangeFolderPaths() { ++folderPathsEpoch; }

const FolderEntry* FindInFolder(const std::string& hostFolder, std::string_view oemName, bool hideLinks) {
  FolderListing* listing = Listing(hostFolder);
  if (!listing) {
    ChangeFolderPaths();  // a folder gone: paths through it are walked again
    return nullptr;
  }
  const FolderEntry* e = Lookup(*listing, oemName);
  timespec now{};
  if (!e && FolderTime(hostFolder, now) && !SameTime(now, listing->modified)) {
    // Changed by someone else since it was read.
    ForgetFolder(hostFolder);
    listing = Listing(hostFolder);
    e = listing ? Lookup(*listing, oemName) : nullptr;
  }
  return e && hideLinks && e->link ? nullptr : e;
}

const FolderEntry* FindHostName(const std::string& hostFolder, const std::string& hostName) {
  FolderListing* listing = Listing(hostFolder);
  if (!listing) return nullptr;
  auto it = listing->byHostName.find(hostName);
  if (it != listing->byHostName.end()) return &listing->entries[it->second];
  struct stat st;
  if (lstat(Join(hostFolder, hostName).c_str(), &st) != 0) return nullptr;
  AddEntry(hostFolder, hostName, S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
  listing = Listing(hostFolder);
  if (!listing) return nullptr;
  it = listing->byHostName.find(hostName);
  return it == listing->byHostName.end() ? nullptr : &listing->entries[it->second];
}

void NoteAdded(const std::string& hostFolder, const std::string& hostName, bool isFolder) {
  AddEntry(hostFolder, hostName, isFolder ? DT_DIR : DT_REG);
}

void ForgetFolder(const std::string& hostFolder) {
  ChangeFolderPaths();
  auto it = listings.find(hostFolder);
  if (it != listings.end()) Drop(it);
}

void ForgetAllFolders() {
  ChangeFolderPaths();
  listings.clear();
  uses.clear();
  entriesKept = 0;
}

size_t OemCaseHash::operator()(std::string_view name) const {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : name) {
    h ^= codepage::OemUpper(static_cast<unsigned char>(c));
    h *= 0x100000001b3ull;
  }
  return static_cast<size_t>(h);
}

bool OemCaseEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (codepage::OemUpper(static_cast<unsigned char>(a[i])) != codepage::OemUpper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void ForgetHiddenNames() {
  hiddenNames.clear();
  ForgetAllFolders();
}

void SetHiddenName(const std::string& hostFolder, const std::string& hostName) {
  auto [it, added] = hiddenNames.emplace(hostFolder, hostName);
  if (!added && it->second == hostName) return;
  it->second = hostName;
  ForgetFolder(hostFolder);
}

}  // namespace machine
