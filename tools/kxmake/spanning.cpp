#include "spanning.h"

#include <filesystem>
#include <vector>

#include "base/sfx_state.h"
#include "bytes.h"
#include "zip_crypto.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t MostDisks = 999;  // the label has three digits
const char LabelFile[] = ".label";

// A stretch of the archive and whether it may run over a disk end. The
// extractor reads signatures, headers, names, extra fields and encryption
// headers in one piece and skips descriptors and folder data by seeking, so
// only file data may be cut.
struct Unit {
  std::string bytes;
  bool splittable;
  int entry;  // index of the entry whose local header starts here, else -1
};

struct Placed {
  uint16_t disk;    // 0-based
  uint32_t offset;  // in the part file
};

// Lays units out on disks of capacity bytes each; disk 0's part begins at
// firstOffset (behind the program when the parts are .EXE files).
class DiskWriter {
 public:
  DiskWriter(uint64_t capacity, uint32_t firstOffset) : capacity_(capacity), firstOffset_(firstOffset) {
    parts_.emplace_back();
  }

  Placed Position() const {
    return {static_cast<uint16_t>(parts_.size() - 1),
            static_cast<uint32_t>((parts_.size() == 1 ? firstOffset_ : 0) + parts_.back().size())};
  }

  // Starts a new disk unless size more bytes fit on this one.
  void MakeRoom(size_t size) {
    if (parts_.back().size() + size > capacity_) NextDisk();
  }

  void Whole(const std::string& bytes) {
    MakeRoom(bytes.size());
    parts_.back() += bytes;
  }

  void Split(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      if (parts_.back().size() >= capacity_) NextDisk();
      size_t take = std::min<uint64_t>(bytes.size() - at, capacity_ - parts_.back().size());
      parts_.back().append(bytes, at, take);
      at += take;
    }
  }

  std::vector<std::string>& Parts() { return parts_; }

 private:
  void NextDisk() {
    if (parts_.size() >= MostDisks) throw KxError("the set would need more than 999 disks; choose a larger --span");
    parts_.emplace_back();
  }
  uint64_t capacity_;
  uint32_t firstOffset_;
  std::vector<std::string> parts_;
};

bool IsFolder(const ZipEntry& e) { return !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\'); }

std::vector<Unit> EntryUnits(const ZipEntry& e, int index, const std::string& input) {
  std::string record = LocalRecord(e, input);
  size_t descriptor = e.HasDescriptor() ? ZipDescriptorBytes : 0;
  size_t dataEnd = record.size() - descriptor;
  size_t header = ZipLocalBytes + e.name.size() + e.localExtra.size();
  if (e.Encrypted()) header += std::min<size_t>(EncryptionHeaderBytes, e.compressedSize);
  if (IsFolder(e)) header = dataEnd;
  // A descriptor is skipped by seeking: it stays on the disk where the data
  // ends, glued to the data's last byte (or to the header when there is none).
  size_t splitEnd = descriptor && dataEnd > header ? dataEnd - 1 : dataEnd;
  if (descriptor && dataEnd == header) header = record.size();
  std::vector<Unit> units;
  units.push_back({record.substr(0, header), false, index});
  if (splitEnd > header) units.push_back({record.substr(header, splitEnd - header), true, -1});
  if (record.size() > std::max(splitEnd, header)) units.push_back({record.substr(std::max(splitEnd, header)), false, -1});
  return units;
}

std::string DiskFolder(const fs::path& root, size_t disk) { return (root / ("disk" + std::to_string(disk))).string(); }

std::string Label(size_t disk) {
  char label[32];
  std::snprintf(label, sizeof label, "PKBACK# %03zu", disk);
  return label;
}

}  // namespace

void WriteSpannedSet(const SfxOptions& options, const std::string& program, size_t record, const std::string& tail,
                     ConfigFields fields, const ZipArchive& archive, const std::string& input, uint64_t spanSize,
                     bool spanExe, const std::string& disksDir, const std::string& name) {
  std::string stem = fs::path(name).stem().string();
  if (stem.empty()) throw KxError("-o: no program name given for the disk set");
  if (spanSize < 1024) throw KxError("--span: a disk must take at least 1024 bytes");
  CheckEntryCount(archive);

  std::string prefix = program + tail;
  fields.zipStart = static_cast<uint32_t>(prefix.size());
  fields.endRecordOffset = 0;  // not checked when spanning: the end record lies on the last disk
  fields.totalSize = TotalUncompressedSize(archive);
  fields.flags2 |= FLAGS2_SPANNING;
  if (spanExe) fields.flags2 |= FLAGS2_SPAN_EXE;
  WriteConfig(prefix, record, fields, options.selfCrc);

  DiskWriter disks(spanSize, spanExe ? fields.zipStart : 0);
  std::string marker;  // opens a split archive
  Append32(marker, ZipDescriptorSignature);
  disks.Whole(marker);
  std::vector<Placed> locals(archive.entries.size());
  for (size_t i = 0; i < archive.entries.size(); ++i) {
    for (const Unit& unit : EntryUnits(archive.entries[i], static_cast<int>(i), input)) {
      if (unit.bytes.size() > spanSize && !unit.splittable)
        throw KxError("entry \"" + archive.entries[i].displayName + "\": its header does not fit a disk of " +
                      std::to_string(spanSize) + " bytes");
      if (unit.splittable) {
        disks.Split(unit.bytes);
      } else {
        disks.MakeRoom(unit.bytes.size());
        if (unit.entry >= 0) locals[unit.entry] = disks.Position();
        disks.Whole(unit.bytes);
      }
    }
  }
  // The central directory: each header in one piece, offsets per disk.
  std::vector<std::string> centrals;
  for (size_t i = 0; i < archive.entries.size(); ++i)
    centrals.push_back(CentralRecord(archive.entries[i], locals[i].offset, locals[i].disk));
  Placed centralStart{};
  std::vector<uint16_t> centralDisks;
  uint64_t centralSize = 0;
  for (size_t i = 0; i < centrals.size(); ++i) {
    disks.MakeRoom(centrals[i].size());
    if (i == 0) centralStart = disks.Position();
    centralDisks.push_back(disks.Position().disk);
    disks.Whole(centrals[i]);
    centralSize += centrals[i].size();
  }
  std::string end;
  Append32(end, ZipEndSignature);
  Append16(end, 0);  // this disk, below
  Append16(end, 0);  // disk of the central directory's start, below
  Append16(end, 0);  // central headers on this disk, below
  Append16(end, static_cast<uint16_t>(archive.entries.size()));
  Append32(end, static_cast<uint32_t>(centralSize));
  Append32(end, 0);  // offset of the central directory, below
  Append16(end, static_cast<uint16_t>(archive.comment.size()));
  end += archive.comment;
  disks.MakeRoom(end.size());
  Placed endAt = disks.Position();
  if (centrals.empty()) centralStart = endAt;
  uint16_t here = 0;
  for (uint16_t d : centralDisks) here += d == endAt.disk;
  Put16(end, 4, endAt.disk);
  Put16(end, 6, centralStart.disk);
  Put16(end, 8, here);
  Put32(end, 16, centralStart.offset);
  disks.Whole(end);
  std::vector<std::string>& parts = disks.Parts();

  // Build the set beside its destination and move it into place at the end.
  fs::path root(disksDir);
  std::error_code error;
  if (fs::exists(root) && !fs::is_empty(root, error))
    throw KxError("--disks: " + disksDir + " exists and is not empty");
  fs::path parent = root.parent_path().empty() ? fs::path(".") : root.parent_path();
  std::string temp = (parent / (root.filename().string() + ".kxmake-XXXXXX")).string();
  if (!mkdtemp(temp.data())) throw KxError("--disks: cannot create a folder beside " + disksDir);
  try {
    for (size_t d = 0; d < parts.size(); ++d) {
      std::string folder = DiskFolder(temp, d + 1);
      fs::create_directory(folder);
      WriteFileAtomically(folder + "/" + LabelFile, Label(d + 1) + "\n", false);
      if (spanExe) {
        // Only the first part is the program; the others merely carry its name.
        WriteFileAtomically(folder + "/" + stem + ".EXE", d == 0 ? prefix + parts[d] : parts[d], d == 0);
      } else {
        if (d == 0) WriteFileAtomically(folder + "/" + stem + ".EXE", prefix, true);
        WriteFileAtomically(folder + "/" + stem + ".ZIP", parts[d], false);
      }
    }
    if (fs::exists(root)) fs::remove(root);
    fs::rename(temp, root);
  } catch (const std::exception& e) {
    fs::remove_all(temp, error);
    throw KxError(std::string("--disks: cannot write the disk set: ") + e.what());
  }
}
