/*
 * Gathers the files and folders named on the command line as Items, then turns each Item into a
 * ZipEntry with packed bytes. Collector walks folders depth-first in sorted byte order and adds
 * each folder before its contents. It refuses link loops and names that clash when case is
 * ignored, refuses links and special files unless options allow them, and leaves out the file
 * being written. PackPaths then sums file sizes for the progress bar and reads each file whole. It
 * takes the file's CRC, deflates it when that shrinks it, encrypts it when a password is set, and
 * appends it to one data string that each entry's dataOffset indexes. Folder entries carry no
 * data.
 */
#include "folder_input.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "bytes.h"
#include "codepages.h"
#include "deflate_best.h"
#include "progress.h"
#include "sfx_file.h"
#include "zip_crypto.h"

namespace {

constexpr uint16_t MadeByDos20 = 20;      // host 0 (FAT file system): names and attributes are DOS ones
// FAT attribute bits for the external attributes: files get the archive bit, folders the folder
// bit, and either also gets read-only when the owner lacks write permission.
constexpr uint32_t AttributeReadOnly = 0x01;
constexpr uint32_t AttributeFolder = 0x10;
constexpr uint32_t AttributeArchive = 0x20;
// General purpose bit 1, set on each deflated entry to mark maximum compression.
constexpr uint16_t FlagBestCompression = 0x0002;

struct Item {
  std::string path;  // as given plus the walk, for messages and reading
  std::string name;  // UTF-8, '/' separators, folders end in '/'
  // Taken when the item is collected: the mode, the modification time and the progress total come
  // from here, while the stored sizes come from the bytes read later.
  struct stat info;
};

using FileId = std::pair<dev_t, ino_t>;

class Collector {
 public:
  // The output is known by device and inode, so it is recognised under any path or link. If it
  // does not exist yet, no id is kept and nothing matches.
  explicit Collector(const PackOptions& options) : options_(options) {
    struct stat info;
    if (!options.output.empty() && stat(options.output.c_str(), &info) == 0) output_ = FileId{info.st_dev, info.st_ino};
  }

  // A named folder gets an empty prefix, so its contents land at the archive's top level. A named
  // file gets its base name, so "dir/a.txt" is stored as "a.txt".
  void Argument(const std::string& path) {
    struct stat info;
    // A path named on the command line is followed even when it is a link:
    // the user chose it by name.
    if (stat(path.c_str(), &info) != 0) throw KxError("cannot read " + path + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) {
      Folder(path, "", info);
    } else if (S_ISREG(info.st_mode)) {
      // A named file that is the output is an error, while one found inside a folder is only left
      // out (see Child).
      if (output_ == FileId{info.st_dev, info.st_ino}) throw KxError(path + " is the file being written");
      std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
      Add({path, base, info});
    } else {
      throw KxError(path + " is neither a file nor a folder");
    }
  }

  std::vector<Item>& Items() { return items_; }

 private:
  // active_ holds the folders on the current descent. Meeting one again means a link loop. The id
  // is erased on the way out, so only a folder reached from inside itself counts as a circle.
  void Folder(const std::string& path, const std::string& prefix, const struct stat& info) {
    FileId id{info.st_dev, info.st_ino};
    if (!active_.insert(id).second) throw KxError(path + ": the links lead in a circle back to this folder");
    DIR* dir = opendir(path.c_str());
    if (!dir) throw KxError("cannot read the folder " + path + ": " + std::strerror(errno));
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells the two apart, so
    // errno is cleared first.
    errno = 0;
    while (dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    int error = errno;
    closedir(dir);
    if (error) throw KxError("cannot read the folder " + path + ": " + std::strerror(error));
    // Byte order of the names: the same on every machine and every run.
    std::sort(names.begin(), names.end());
    // Adds a separator unless the path already ends in one, so "src" and "src/" both give "src/a".
    std::string base = path.empty() || path.back() == '/' ? path : path + "/";
    for (const std::string& n : names) Child(base + n, prefix + n);
    active_.erase(id);
  }

  void Child(const std::string& path, const std::string& name) {
    struct stat info;
    // lstat sees a link itself. With followLinks, stat replaces info with the target's, and a
    // dangling link is an error.
    if (lstat(path.c_str(), &info) != 0) throw KxError("cannot read " + path + ": " + std::strerror(errno));
    if (S_ISLNK(info.st_mode)) {
      if (!options_.followLinks)
        throw KxError(path + " is a symbolic link; kxmake packs no links (--follow-links packs what they point to)");
      if (stat(path.c_str(), &info) != 0)
        throw KxError(path + " is a symbolic link that leads nowhere: " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
      // The folder's own entry, with its trailing '/', is added before its contents.
      Add({path, name + "/", info});
      Folder(path, name + "/", info);
    } else if (S_ISREG(info.st_mode)) {
      if (output_ == FileId{info.st_dev, info.st_ino}) {
        std::cerr << "kxmake: note: left out " << path << ", the file being written\n";
        return;
      }
      Add({path, name, info});
    } else if (options_.skipSpecial) {
      std::cerr << "kxmake: warning: skipped " << path << ": not a file or folder\n";
    } else {
      throw KxError(path + " is a device, pipe or socket, not a file (--skip-special leaves such entries out)");
    }
  }

  // Clashes are found on an upper-cased key, so "Readme.txt" and "README.TXT" clash. seen_ keeps
  // the first path so the message can name both.
  void Add(Item item) {
    // The program's file systems ignore case: two names that differ only
    // there would overwrite each other.
    std::string key = item.name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto [at, added] = seen_.emplace(key, item.path);
    if (!added) throw KxError(at->second + " and " + item.path + " would both be extracted as " + item.name);
    items_.push_back(std::move(item));
  }

  const PackOptions& options_;
  std::vector<Item> items_;
  std::set<FileId> active_;
  std::map<std::string, std::string> seen_;
  std::optional<FileId> output_;
};

std::string OemName(const Item& item) {
  // Checked in this order so each error names its own cause: invalid UTF-8 first, then a
  // backslash, then a character missing from code page 850, then length. The limit counts bytes of
  // the code page 850 form, not UTF-8 bytes.
  if (!IsUtf8(item.name)) throw KxError(item.path + ": the name is not UTF-8, so its code page 850 form is unknown");
  if (item.name.find('\\') != std::string::npos)
    throw KxError(item.path + ": the name holds a backslash, which the program takes as a folder separator");
  auto oem = FromUtf8(item.name, CodePage::Oem850);
  if (!oem) throw KxError(item.path + ": the name has no code page 850 form");
  if (oem->size() > ZipNameLimit)
    throw KxError(item.path + ": the name is longer than 200 bytes (" + std::to_string(oem->size()) + ")");
  return *oem;
}

ZipEntry EntryFor(const Item& item) {
  ZipEntry e;
  e.displayName = item.name;
  e.name = OemName(item);
  e.versionMadeBy = MadeByDos20;
  // 10 suits a plain stored entry; PackPaths raises it to 20 for deflated or encrypted entries.
  e.versionNeeded = 10;
  uint32_t stamp = DosDateTime(item.info.st_mtime);
  e.date = static_cast<uint16_t>(stamp >> 16);
  e.time = static_cast<uint16_t>(stamp & 0xFFFF);
  bool folder = item.name.back() == '/';
  e.externalAttributes = folder ? AttributeFolder : AttributeArchive;
  // Read-only only when the owner's write bit is clear; group and other bits are ignored.
  if (!(item.info.st_mode & S_IWUSR)) e.externalAttributes |= AttributeReadOnly;
  return e;
}

}  // namespace

uint32_t DosDateTime(int64_t unixTime) {
  // DOS time keeps seconds in two-second steps and tm_sec / 2 truncates, so an odd second is
  // rounded up first: 10:15:07 becomes 10:15:08, stored as 4 in the seconds field.
  time_t t = static_cast<time_t>(unixTime + (unixTime & 1));
  struct tm local {};
  // A failed conversion, or a year before 1980, gives the earliest stamp the fields can hold.
  if (!localtime_r(&t, &local) || local.tm_year < 80) return (0 << 9 | 1 << 5 | 1) << 16;  // 1980-01-01 00:00
  // Years past 2107 are clamped to the last stamp the fields can hold, with the time 23:59:58.
  if (local.tm_year > 207) return static_cast<uint32_t>(127 << 9 | 12 << 5 | 31) << 16 | (23 << 11 | 59 << 5 | 29);
  uint32_t date = static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

PackedInput PackPaths(const std::vector<std::string>& paths, const PackOptions& options) {
  Collector collector(options);
  for (const std::string& path : paths) collector.Argument(path);
  std::vector<Item>& items = collector.Items();

  // The bar total comes from the stat sizes; a file that changes size before it is read only makes
  // the bar inexact.
  uint64_t total = 0;
  for (const Item& item : items)
    if (S_ISREG(item.info.st_mode)) total += static_cast<uint64_t>(item.info.st_size);
  ProgressBar bar(total, options.progress);

  PackedInput packed;
  for (const Item& item : items) {
    ZipEntry e = EntryFor(item);
    if (S_ISREG(item.info.st_mode)) {
      bar.Advance(0, item.name);
      std::string bytes = ReadWholeFile(item.path, "file");
      // Sizes must fit the 32-bit ZIP fields; this check limits the plain size, and the one after
      // encryption limits the packed size.
      if (bytes.size() > 0xFFFFFFFEu) throw KxError(item.path + " is larger than 4 GB");
      e.uncompressedSize = static_cast<uint32_t>(bytes.size());
      // The CRC covers the plain bytes, before deflating and encrypting.
      e.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
      std::optional<std::string> deflated = DeflateIfSmaller(bytes);
      // From here on, stored is whichever form goes into the archive.
      std::string stored = deflated ? std::move(*deflated) : std::move(bytes);
      if (deflated) {
        e.method = ZipMethodDeflated;
        e.versionNeeded = 20;
        e.flags |= FlagBestCompression;
      }
      if (options.password) {
        // Without a data descriptor the check byte is the CRC's high byte.
        stored = EncryptEntry(*options.password, stored, static_cast<uint8_t>(e.crc >> 24));
        e.flags |= ZipFlagEncrypted;
        e.versionNeeded = 20;
      }
      if (stored.size() > 0xFFFFFFFEu) throw KxError(item.path + " is larger than 4 GB when packed");
      // Measured after encryption, so the compressed size includes the encryption header.
      e.compressedSize = static_cast<uint32_t>(stored.size());
      // The offset into packed.data, where the bytes are appended next.
      e.dataOffset = packed.data.size();
      packed.data += stored;
      bar.Advance(e.uncompressedSize, item.name);
    }
    if (options.verbose)
      std::cerr << "  adding " << item.name
                << (e.method == ZipMethodDeflated ? " (deflated)" : e.name.back() == '/' ? "" : " (stored)") << "\n";
    packed.archive.entries.push_back(std::move(e));
  }
  return packed;
}
