// What DOS sees of a host folder: for each host entry its long name in the
// OEM code page and its 8.3 short name (the upper-case name itself when it is
// a valid 8.3 name, else a generated alias such as LONGFI~1.TXT). Listings are
// cached per host folder so that name lookups stay cheap in large folders.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace machine {

enum class NameView { Long, Short };  // long-name functions see both names, classic ones only 8.3

struct FolderEntry {
  std::string hostName;   // UTF-8, as on the host
  std::string longName;   // OEM; characters without an 850 form shown as '_'
  std::string shortName;  // OEM, upper case, 8.3
  bool folder = false;    // a directory (or a link to one)
};

struct FolderListing {
  std::vector<FolderEntry> entries;
  std::unordered_map<std::string, size_t> byLongKey;   // upper-case long name
  std::unordered_map<std::string, size_t> byShortName;
  std::unordered_map<std::string, size_t> byHostName;
  std::unordered_map<std::string, int> nextAlias;  // alias basis -> next number to try
  timespec modified{};                             // folder's mtime when last in step
};

// The cached listing of a host folder, read when missing; nullptr when the
// folder cannot be listed. Valid until the next call into this module.
const FolderListing* ListFolder(const std::string& hostFolder);
// Looks a name (OEM, as a DOS function got it) up in a folder. A miss rereads
// a folder changed since it was listed, and tries the name as given, in upper
// and in lower case on the host, so that entries made by others are found.
const FolderEntry* FindInFolder(const std::string& hostFolder, std::string_view oemName, NameView view);
const FolderEntry* FindHostName(const std::string& hostFolder, const std::string& hostName);
// The program made (or removed) an entry: keep the listing in step.
void NoteAdded(const std::string& hostFolder, const std::string& hostName);
void NoteRemoved(const std::string& hostFolder, const std::string& hostName);
// Drops one listing (it is read again when next needed), or all of them.
void ForgetFolder(const std::string& hostFolder);
void ForgetAllFolders();
void ForgetHiddenNames();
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

}  // namespace machine
