#include "machine/name_cache.h"

#include <dirent.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>

#include "keyboard/codepages.h"
#include "machine/folder_watch.h"

namespace machine {
namespace {

std::map<std::string, std::string> hiddenNames;  // host folder -> hidden host name

// Listings by host folder, with the order of their last use (front: newest).
struct CachedListing {
  std::unique_ptr<FolderListing> listing;
  std::list<std::string>::iterator use;
  int watch = -1;  // the host reports its changes (folder_watch.h); -1: its time tells
};
std::unordered_map<std::string, CachedListing> listings;
std::list<std::string> uses;
size_t entriesKept = 0;  // in all listings
unsigned folderPathsEpoch = 0;

void Drop(std::unordered_map<std::string, CachedListing>::iterator it) {
  entriesKept -= it->second.listing->entries.size();
  watch::Unwatch(it->second.watch);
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

// Which bytes a short and a long name may hold, one table each: names are
// checked a character at a time on every lookup and every file made.
struct NameChars {
  bool shortOk[256] = {};
  bool longOk[256] = {};
  constexpr NameChars() {
    constexpr std::string_view notShort = "\"*+,./:;<=>?[\\]|", notLong = "\"*/:<>?\\|";
    for (int c = 0; c < 256; ++c) {
      shortOk[c] = c > 0x20 && c != 0x7F && (c >= 0x80 || notShort.find(static_cast<char>(c)) == std::string_view::npos);
      longOk[c] = c >= 0x20 && notLong.find(static_cast<char>(c)) == std::string_view::npos;
    }
  }
};
constexpr NameChars kNameChars;

bool IsShortChar(unsigned char c) { return kNameChars.shortOk[c]; }
bool IsLongChar(unsigned char c) { return kNameChars.longOk[c]; }

// The long name DOS shows for a host name; exact is false when a character
// had to be replaced, or when DOS would not keep the name as it is (a
// trailing dot or blank is dropped from every name DOS is given).
std::string HostToLongName(const std::string& hostName, bool& exact) {
  std::string oem;
  oem.reserve(hostName.size());
  exact = true;
  for (size_t pos = 0; pos < hostName.size();) {
    std::optional<unsigned char> b;
    if (static_cast<unsigned char>(hostName[pos]) < 0x80) {
      b = static_cast<unsigned char>(hostName[pos++]);  // ASCII is the same in the OEM code page
    } else if (char32_t u = codepage::DecodeUtf8(hostName, pos); u != 0xFFFD) {
      b = codepage::UnicodeToOem(u);
    }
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

// The short name an entry takes as it is, when it is itself a valid 8.3 name.
std::string PlainShortName(const std::string& longName, bool exact) {
  if (!exact) return {};
  std::string upper = codepage::OemUpper(longName);
  return IsValidShortName(upper) ? upper : std::string();
}

uint64_t Fnv1a(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// The kinds of key in a listing's table, and the entry flags.
enum Key : uint32_t { kLongKey = 1, kShortKey = 2, kHostKey = 3 };
constexpr uint8_t kFolder = 1, kLink = 2, kExact = 4, kLongIsHost = 8, kIndexed = 16;  // kIndexed: its long or host name is in the table

std::string_view HostOf(const FolderListing& l, const PackedEntry& e) { return {l.names.data() + e.names, e.hostLength}; }
std::string_view ShortOf(const FolderListing& l, const PackedEntry& e) {
  return {l.shortNames.data() + e.shortName, e.shortLength};
}
// An entry without an exact long name shows its alias as its long name.
std::string_view LongOf(const FolderListing& l, const PackedEntry& e) {
  if (!(e.flags & kExact)) return ShortOf(l, e);
  return (e.flags & kLongIsHost) ? HostOf(l, e) : std::string_view(l.names.data() + e.names + e.hostLength, e.longLength);
}

size_t HashOf(Key kind, std::string_view key) {
  uint64_t h = kind == kLongKey ? OemCaseHash()(key) : Fnv1a(key);
  return static_cast<size_t>((h ^ kind) * 0x9E3779B97F4A7C15ull >> 17);
}

// Walks the slots of a key's chain; visit(entry number, slot) returns true to stop.
template <typename Visit>
void Probe(const FolderListing& l, Key kind, std::string_view key, Visit visit) {
  if (l.slots.empty()) return;
  const size_t mask = l.slots.size() - 1;
  for (size_t i = HashOf(kind, key) & mask;; i = (i + 1) & mask) {
    uint32_t slot = l.slots[i];
    if (slot == 0) return;
    if ((slot & 3) == kind && visit((slot >> 2) - 1, i)) return;
  }
}

void InsertSlot(FolderListing& l, Key kind, std::string_view key, uint32_t entry);

void Grow(FolderListing& l) {
  l.slots.assign(l.slots.empty() ? 64 : l.slots.size() * 2, 0);
  l.slotsUsed = 0;
  // In entry order, so that of two long names equal but for case the older
  // one still comes first on its chain.
  for (uint32_t n = 0; n < l.entries.size(); ++n) {
    const PackedEntry& e = l.entries[n];
    if (e.shortLength > 0) InsertSlot(l, kShortKey, ShortOf(l, e), n);
    if (e.flags & kIndexed) {
      if (e.flags & kExact) InsertSlot(l, kLongKey, LongOf(l, e), n);
      else InsertSlot(l, kHostKey, HostOf(l, e), n);
    }
  }
}

// Room for one more key, made before the entry is marked as having it (a
// growth puts every marked key in anew).
void EnsureRoom(FolderListing& l) {
  if ((l.slotsUsed + 1) * 10 > l.slots.size() * 7) Grow(l);
}

void InsertSlot(FolderListing& l, Key kind, std::string_view key, uint32_t entry) {
  EnsureRoom(l);
  const size_t mask = l.slots.size() - 1;
  size_t i = HashOf(kind, key) & mask;
  while (l.slots[i] != 0) i = (i + 1) & mask;
  l.slots[i] = (entry + 1) << 2 | kind;
  l.slotsUsed++;
}

bool HasShortName(const FolderListing& l, std::string_view shortName) {
  bool found = false;
  Probe(l, kShortKey, shortName, [&](uint32_t n, size_t) { return found = ShortOf(l, l.entries[n]) == shortName; });
  return found;
}
bool HasLongKey(const FolderListing& l, std::string_view longName) {
  bool found = false;
  Probe(l, kLongKey, longName, [&](uint32_t n, size_t) { return found = OemCaseEqual()(LongOf(l, l.entries[n]), longName); });
  return found;
}

// The entry of a host name; -1 when there is none.
long EntryOfHostName(const FolderListing& l, std::string_view hostName) {
  bool exact;
  std::string longName = HostToLongName(std::string(hostName), exact);
  long found = -1;
  if (exact) {
    Probe(l, kLongKey, longName, [&](uint32_t n, size_t) {
      if (LongOf(l, l.entries[n]) != longName) return false;
      found = n;
      return true;
    });
  } else if (l.inexact > 0) {
    Probe(l, kHostKey, hostName, [&](uint32_t n, size_t) {
      if (HostOf(l, l.entries[n]) != hostName) return false;
      found = n;
      return true;
    });
  }
  return found;
}

// A new entry with its names (its short name follows with GiveShortName).
uint32_t AppendEntry(FolderListing& l, const std::string& hostName, const std::string& longName, bool exact, bool folder,
                     bool link) {
  PackedEntry e;
  e.names = static_cast<uint32_t>(l.names.size());
  e.hostLength = static_cast<uint8_t>(hostName.size());
  l.names += hostName;
  if (exact && longName == hostName) {
    e.flags |= kLongIsHost;
  } else if (exact) {
    e.longLength = static_cast<uint8_t>(longName.size());
    l.names += longName;
  }
  if (exact) e.flags |= kExact;
  if (folder) e.flags |= kFolder;
  if (link) e.flags |= kLink;
  l.entries.push_back(e);
  if (!exact) l.inexact++;
  return static_cast<uint32_t>(l.entries.size() - 1);
}

// The entry's short name; an entry without an exact long name takes it as its long name too.
void GiveShortName(FolderListing& l, uint32_t n, std::string_view shortName) {
  EnsureRoom(l);
  PackedEntry& e = l.entries[n];
  e.shortName = static_cast<uint32_t>(l.shortNames.size());
  e.shortLength = static_cast<uint8_t>(shortName.size());
  l.shortNames += shortName;
  InsertSlot(l, kShortKey, shortName, n);
}

// The long-name or host-name key of an entry, once its short name is settled.
void IndexNames(FolderListing& l, uint32_t n) {
  EnsureRoom(l);
  PackedEntry& e = l.entries[n];
  e.flags |= kIndexed;
  if (e.flags & kExact) InsertSlot(l, kLongKey, LongOf(l, e), n);
  else InsertSlot(l, kHostKey, HostOf(l, e), n);
}

std::string FreeAlias(const FolderListing& l, const std::string& hostName, const std::string& longName) {
  for (int attempt = 1;; ++attempt) {
    std::string alias = AliasFor(hostName, longName, attempt);
    if (!HasShortName(l, alias)) return alias;
  }
}

bool TypeOf(const std::string& folder, const std::string& hostName, unsigned char type, bool& isFolder, bool& isLink) {
  struct stat st;
  std::string path = Join(folder, hostName);
  if (type == DT_UNKNOWN) {
    if (lstat(path.c_str(), &st) != 0) return false;
    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  isLink = type == DT_LNK;
  isFolder = type == DT_DIR || (isLink && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  return true;
}

std::unique_ptr<FolderListing> ReadFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return nullptr;
  auto listing = std::make_unique<FolderListing>();
  FolderListing& l = *listing;
  FolderTime(folder, l.modified);
  // The host names one after another, then sorted, so that every reading
  // gives every entry the same names.
  std::string raw;
  struct RawName {
    uint32_t offset;
    uint16_t length;
    unsigned char type;
  };
  std::vector<RawName> found;
  auto hidden = hiddenNames.find(folder);
  while (dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (hidden != hiddenNames.end() && hidden->second == name) continue;
    found.push_back({static_cast<uint32_t>(raw.size()), static_cast<uint16_t>(name.size()), d->d_type});
    raw += name;
  }
  closedir(dir);
  auto text = [&](const RawName& r) { return std::string_view(raw.data() + r.offset, r.length); };
  std::sort(found.begin(), found.end(), [&](const RawName& a, const RawName& b) { return text(a) < text(b); });
  l.entries.reserve(found.size());
  l.names.reserve(raw.size() + raw.size() / 4);
  // Names that differ only in case: the one spelled as its short name keeps
  // it, else the first; the others get aliases.
  std::vector<uint32_t> plainOwner;  // by entry: its plain short name is kept (1) or not (0)
  plainOwner.reserve(found.size());
  std::unordered_map<std::string, uint32_t> owners;  // plain short name -> entry, only while reading
  for (const RawName& r : found) {
    std::string hostName(text(r));
    bool exact, isFolder = false, isLink = false;
    std::string longName = HostToLongName(hostName, exact);
    TypeOf(folder, hostName, r.type, isFolder, isLink);
    uint32_t n = AppendEntry(l, hostName, longName, exact, isFolder, isLink);
    plainOwner.push_back(0);
    std::string plain = PlainShortName(longName, exact);
    if (plain.empty()) continue;
    auto [it, fresh] = owners.emplace(std::move(plain), n);
    if (fresh || longName == it->first) {
      if (!fresh) plainOwner[it->second] = 0;
      it->second = n;
      plainOwner[n] = 1;
    }
  }
  std::string().swap(raw);
  for (const auto& [plain, n] : owners) GiveShortName(l, n, plain);
  owners.clear();
  for (uint32_t n = 0; n < l.entries.size(); ++n) {
    if (plainOwner[n]) continue;
    const PackedEntry& e = l.entries[n];
    std::string hostName(HostOf(l, e)), longName;
    if (e.flags & kExact) {
      longName = LongOf(l, e);
    } else {
      bool exact;
      longName = HostToLongName(hostName, exact);  // the placeholder form, as the alias is made from it
    }
    GiveShortName(l, n, FreeAlias(l, hostName, longName));
  }
  for (uint32_t n = 0; n < l.entries.size(); ++n) IndexNames(l, n);
  return listing;
}

FolderListing* Listing(const std::string& folder) {
  auto it = listings.find(folder);
  if (it != listings.end()) {
    uses.splice(uses.begin(), uses, it->second.use);
    return it->second.listing.get();
  }
  const int watch = watch::Watch(folder);  // before the reading: no later change goes unseen
  auto listing = ReadFolder(folder);
  if (!listing) {
    watch::Unwatch(watch);
    return nullptr;
  }
  while (!listings.empty() &&
         (listings.size() >= kListingsKept || entriesKept + listing->entries.size() > kEntriesKept)) {
    Drop(listings.find(uses.back()));
  }
  entriesKept += listing->entries.size();
  uses.push_front(folder);
  return (listings[folder] = CachedListing{std::move(listing), uses.begin(), watch}).listing.get();
}

// Whether a kept listing still shows its folder as it is, after a name was
// not found in it: by the host's reports where it watches the folder, else
// by the folder's time.
bool InStep(const std::string& folder) {
  auto it = listings.find(folder);
  if (it == listings.end()) return false;
  if (it->second.watch < 0) {
    timespec now{};
    return FolderTime(folder, now) && SameTime(now, it->second.listing->modified);
  }
  watch::Collect([](int changed) {
    if (changed < 0) return ForgetAllFolders();
    for (auto l = listings.begin(); l != listings.end();) {
      auto next = std::next(l);
      if (l->second.watch == changed) {
        ChangeFolderPaths();
        Drop(l);
      }
      l = next;
    }
  });
  return listings.count(folder) != 0;
}

// The three rules, in their order; -1 when no entry answers to the name.
long Lookup(const FolderListing& l, std::string_view oemName) {
  long exactMatch = -1, caseMatch = -1;
  Probe(l, kLongKey, oemName, [&](uint32_t n, size_t) {
    std::string_view longName = LongOf(l, l.entries[n]);
    if (longName == oemName) {
      exactMatch = n;  // rule 1: an exact long name is its host name
      return true;
    }
    if (caseMatch < 0 && OemCaseEqual()(longName, oemName)) caseMatch = n;
    return false;
  });
  if (exactMatch >= 0) return exactMatch;
  if (l.inexact > 0) {
    std::string hostName = codepage::OemToUtf8(oemName);
    long host = -1;
    Probe(l, kHostKey, hostName, [&](uint32_t n, size_t) {
      if (HostOf(l, l.entries[n]) != hostName) return false;
      host = n;
      return true;
    });
    if (host >= 0) return host;
  }
  if (caseMatch >= 0) return caseMatch;
  std::string upper = codepage::OemUpper(oemName);
  if (!IsValidShortName(upper)) return -1;
  long shortMatch = -1;
  Probe(l, kShortKey, upper, [&](uint32_t n, size_t) {
    if (ShortOf(l, l.entries[n]) != upper) return false;
    shortMatch = n;
    return true;
  });
  return shortMatch;
}

// Adds a host entry the program made (or found made) to a kept listing.
void AddEntry(const std::string& hostFolder, const std::string& hostName, unsigned char type, bool own) {
  auto it = listings.find(hostFolder);
  if (it == listings.end()) return;  // read afresh when next needed
  FolderListing& l = *it->second.listing;
  if (EntryOfHostName(l, hostName) < 0) {
    bool exact, isFolder = false, isLink = false;
    std::string longName = HostToLongName(hostName, exact);
    TypeOf(hostFolder, hostName, type, isFolder, isLink);
    if (isFolder || isLink) ChangeFolderPaths();
    std::string shortName = PlainShortName(longName, exact);
    if (shortName.empty()) shortName = AliasFor(hostName, longName, 1);
    // Where the new name meets another one, a fresh reading settles who
    // keeps which name, as it would have had the folder been read now.
    bool meets = HasShortName(l, shortName) || (exact && HasLongKey(l, longName));
    if (meets) return ForgetFolder(hostFolder);
    uint32_t n = AppendEntry(l, hostName, longName, exact, isFolder, isLink);
    GiveShortName(l, n, shortName);
    IndexNames(l, n);
    entriesKept++;
    if (own) watch::ExpectOwnEntry(it->second.watch, hostName);
  }
  if (it->second.watch < 0) FolderTime(hostFolder, l.modified);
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

std::optional<FolderEntry> FindInFolder(const std::string& hostFolder, std::string_view oemName, bool hideLinks,
                                        bool confirmMiss) {
  FolderListing* listing = Listing(hostFolder);
  if (!listing) {
    ChangeFolderPaths();  // a folder gone: paths through it are walked again
    return std::nullopt;
  }
  long n = Lookup(*listing, oemName);
  if (n < 0 && confirmMiss && !InStep(hostFolder)) {
    // Changed by someone else since it was read.
    ForgetFolder(hostFolder);
    listing = Listing(hostFolder);
    n = listing ? Lookup(*listing, oemName) : -1;
  }
  if (n < 0 || (hideLinks && (listing->entries[n].flags & kLink))) return std::nullopt;
  return listing->At(static_cast<size_t>(n));
}

std::optional<FolderEntry> FindHostName(const std::string& hostFolder, const std::string& hostName) {
  FolderListing* listing = Listing(hostFolder);
  if (!listing) return std::nullopt;
  long n = EntryOfHostName(*listing, hostName);
  if (n >= 0) return listing->At(static_cast<size_t>(n));
  struct stat st;
  if (lstat(Join(hostFolder, hostName).c_str(), &st) != 0) return std::nullopt;
  AddEntry(hostFolder, hostName, S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG, false);
  listing = Listing(hostFolder);
  if (!listing) return std::nullopt;
  n = EntryOfHostName(*listing, hostName);
  if (n < 0) return std::nullopt;
  return listing->At(static_cast<size_t>(n));
}

void RememberFolderStat(const std::string& hostFolder, const std::string& hostName, const struct stat& st) {
  auto it = listings.find(hostFolder);
  if (it == listings.end()) return;
  FolderListing& l = *it->second.listing;
  long n = EntryOfHostName(l, hostName);
  if (n >= 0) l.folderStats[static_cast<uint32_t>(n)] = std::make_shared<const struct stat>(st);
}

FolderEntry FolderListing::At(size_t i) const {
  const PackedEntry& e = entries[i];
  FolderEntry out;
  out.hostName = HostOf(*this, e);
  out.longName = LongOf(*this, e);
  out.shortName = ShortOf(*this, e);
  out.folder = e.flags & kFolder;
  out.link = e.flags & kLink;
  out.exact = e.flags & kExact;
  if (out.folder) {
    auto known = folderStats.find(static_cast<uint32_t>(i));
    if (known != folderStats.end()) out.folderStat = known->second;
  }
  return out;
}

void NoteAdded(const std::string& hostFolder, const std::string& hostName, bool isFolder) {
  AddEntry(hostFolder, hostName, isFolder ? DT_DIR : DT_REG, true);
}

void ForgetFolder(const std::string& hostFolder) {
  ChangeFolderPaths();
  auto it = listings.find(hostFolder);
  if (it != listings.end()) Drop(it);
}

void ForgetAllFolders() {
  ChangeFolderPaths();
  for (auto& [folder, cached] : listings) watch::Unwatch(cached.watch);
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
