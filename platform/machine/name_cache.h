// What DOS sees of a host folder: for each host entry its long name in the
// OEM code page and its 8.3 short name. Listings are cached per host folder so
// that name lookups stay cheap in large folders.
//
// A name given to DOS finds a host entry by three rules, in this order:
//   1. the host name it converts to exactly;
//   2. a long name that equals it without regard to case;
//   3. a short name, only when the given name is itself a legal 8.3 name.
// A host name without an exact OEM form (a character code page 850 lacks, a
// character DOS refuses, a trailing dot or blank) has no long name of its own:
// DOS sees it by its alias only, so no other name can capture it.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace machine {

enum class NameView { Long, Short };  // long-name functions report long names, classic ones 8.3

// One entry as the lookups give it: a copy, the caller's to keep.
struct FolderEntry {
  std::string hostName;   // UTF-8, as on the host
  std::string longName;   // OEM; the alias when the host name has no exact OEM form
  std::string shortName;  // OEM, upper case, 8.3
  bool folder = false;    // a directory (or a link to one)
  bool link = false;      // a symbolic link of the host
  bool exact = true;      // longName converts back to hostName
  // A folder's own attributes and times, kept once read (RememberFolderStat):
  // a find on every folder of a path, once per extracted file, then costs no
  // host call. DOS gives a folder the time it was made, so nothing here goes stale.
  std::shared_ptr<const struct stat> folderStat;
};

// OEM names compared without regard to case, as DOS compares them.
struct OemCaseHash {
  size_t operator()(std::string_view name) const;
};
struct OemCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const;
};

// What is kept of host folders at most (see ForgetFolder).
constexpr size_t kListingsKept = 64;
constexpr size_t kEntriesKept = 4096;

// A listing is compact, so that a folder of many thousand files costs tens
// of bytes a name: the names lie one after another in two blocks of text,
// each entry is a few offsets and flags, and one open-addressing table of
// entry numbers indexes the long names (case folded), the short names and
// the host names of entries without an exact long name.
struct PackedEntry {
  uint32_t names = 0;       // offset in FolderListing::names: host name, then the long name unless it is the same
  uint32_t shortName = 0;   // offset in FolderListing::shortNames
  uint8_t hostLength = 0, longLength = 0, shortLength = 0;
  uint8_t flags = 0;
};
struct FolderListing {
  std::string names;
  std::string shortNames;
  std::vector<PackedEntry> entries;
  std::vector<uint32_t> slots;  // 0: empty; else entry number + 1, shifted left by 2, or'ed with the key kind
  size_t slotsUsed = 0;
  size_t inexact = 0;           // entries without an exact long name
  std::unordered_map<uint32_t, std::shared_ptr<const struct stat>> folderStats;  // by entry number
  timespec modified{};  // folder's mtime when last in step
  size_t size() const { return entries.size(); }
  FolderEntry At(size_t i) const;
};

// The cached listing of a host folder, read when missing; nullptr when the
// folder cannot be listed. Valid until the next call into this module.
const FolderListing* ListFolder(const std::string& hostFolder);
// Looks a name (OEM, as a DOS function got it, already cut to 8.3 where DOS
// cuts) up by the three rules. A miss rereads a folder changed since it was
// listed, unless confirmMiss is false: then the listing is taken as it
// stands. hideLinks: a symbolic link counts as no entry at all.
std::optional<FolderEntry> FindInFolder(const std::string& hostFolder, std::string_view oemName, bool hideLinks = false,
                                        bool confirmMiss = true);
std::optional<FolderEntry> FindHostName(const std::string& hostFolder, const std::string& hostName);
// Keeps a folder's attributes and times with its entry in the listing.
void RememberFolderStat(const std::string& hostFolder, const std::string& hostName, const struct stat& st);
// The program made an entry: keep the listing in step; isFolder says what
// was made, so that the host need not be asked. (What the program removes
// or renames drops the listing instead.)
void NoteAdded(const std::string& hostFolder, const std::string& hostName, bool isFolder);
// Drops one listing (it is read again when next needed), or all of them.
// At most kListingsKept listings with kEntriesKept entries in all are kept
// (more only while one folder alone holds more), the least recently used go
// first, so memory does not grow with the number of folders a run visits.
void ForgetFolder(const std::string& hostFolder);
void ForgetAllFolders();
void ForgetHiddenNames();
// Counts the changes that can make a DOS folder path lead elsewhere: a
// folder or link added, a listing dropped, the confinement changed. Paths
// resolved under one count stay resolved.
unsigned FolderPathsEpoch();
void ChangeFolderPaths();
// Host names hidden from DOS in a folder (the label file of a drive root).
void SetHiddenName(const std::string& hostFolder, const std::string& hostName);

// 8.3 rules: whether an (upper-case) OEM name is a valid short name, and the
// short form the classic functions make of a name they are given (upper case,
// base cut to 8 and extension to 3 characters); empty when the name has
// characters DOS refuses.
bool IsValidShortName(std::string_view oemUpper);
std::string NormalizeShortName(std::string_view oem);
// Whether a long name (OEM) uses only characters allowed in long names.
bool IsValidLongName(std::string_view oem);
// The alias a long name gets: derived from the host name alone, so that it
// stays the same whatever else the folder holds. attempt counts up from 1
// when two names of one folder come to the same alias.
std::string AliasFor(const std::string& hostName, const std::string& longName, int attempt);

}  // namespace machine
