/*
 * Opens a finished self-extracting file, or a disk set's folder, as a FinishedFile, then lists or
 * tests it. OpenFinished finds the configuration record by its signature and reads its fields. The
 * spanning flag then decides where the archive lies: inside the program from ZipStart on, or in
 * part files read from disk1, disk2 and onward. ListEntries and TestFinished both walk the archive
 * through WalkArchive, using the parts and start offset that OpenFinished set, so OpenFinished
 * must run first. ListEntries throws on the first walk problem, while TestFinished gathers every
 * problem into its report and keeps checking.
 */
#include "finished_file.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "archive_walk.h"
#include "base/sfx_state.h"
#include "bytes.h"
#include "codepages.h"
#include "zip_archive.h"

namespace fs = std::filesystem;

namespace {

// The offset just past SelfCrc inside the record. A ZipStart below recordAt plus this value would
// cut the record's own CRC field out of the checked prefix, so TestFinished rejects it as out of
// place.
constexpr size_t SelfCrcEnd = offsetof(SfxConfig, SelfCrc) + sizeof(SfxConfig::SelfCrc);

// Upper-cases byte by byte with std::toupper, so .exe, .Exe and .EXE all match in SetProgram.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// disk1's program: the one .EXE file in it.
fs::path SetProgram(const fs::path& root) {
  fs::path found;
  std::error_code error;
  // With an error code, a disk1 that cannot be read gives an empty loop rather than an exception,
  // and that ends in the "neither a finished file" error below.
  for (const auto& entry : fs::directory_iterator(root / "disk1", error)) {
    // Only regular files count, so a folder named SETUP.EXE is passed over.
    if (Upper(entry.path().extension().string()) != ".EXE" || !entry.is_regular_file()) continue;
    // Two candidates make the set ambiguous, so the search refuses rather than picking one.
    if (!found.empty()) throw KxError(root.string() + "/disk1 holds more than one .EXE file");
    found = entry.path();
  }
  if (found.empty()) throw KxError(root.string() + " is neither a finished file nor a disk set (no disk1/*.EXE)");
  return found;
}

std::string Name(const WalkedEntry& e) { return ToUtf8(e.name, CodePage::Oem850); }

// DOS fields: the year since 1980 is in date bits 9 to 15, the month in bits 5 to 8 and the day in
// bits 0 to 4. The hour is in time bits 11 to 15 and the minute in bits 5 to 10. The two-second
// field is not printed, so time 0x6000 prints as 12:00.
std::string DateTime(uint16_t date, uint16_t time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                time >> 11, (time >> 5) & 63);
  return text;
}

// Percent saved, rounded to the nearest whole: packed 250 of plain 1000 gives 100 - 25 + 0.5 =
// 75.5, printed as " 75%". An entry that grew, such as stored data with an encryption header, goes
// negative and is held at -99 so the column stays four characters wide. A plain size of 0 returns
// early to avoid dividing by zero.
std::string Ratio(uint64_t packed, uint64_t plain) {
  if (plain == 0) return "  0%";
  char text[32];
  long percent = static_cast<long>(100 - static_cast<double>(packed) * 100 / static_cast<double>(plain) + 0.5);
  std::snprintf(text, sizeof text, "%3ld%%", percent < -99 ? -99 : percent);
  return text;
}

WalkResult Walk(const FinishedFile& file) {
  return WalkArchive(file.parts, file.archiveStart, file.spanning);
}

}  // namespace

FinishedFile OpenFinished(const std::string& target) {
  FinishedFile file;
  file.name = target;
  std::error_code error;
  // Starts as the target itself; only a folder target replaces it with disk1's .EXE.
  fs::path programPath = target;
  fs::path root;
  // A path that cannot be examined counts as not a folder and is read as a file.
  if (fs::is_directory(target, error)) {
    root = target;
    programPath = SetProgram(root);
  }
  file.program = ReadWholeFile(programPath.string(), "file");
  // The first occurrence of the signature is taken. The bounds check makes sure a whole SfxConfig
  // lies behind it before ReadConfig reads the record.
  file.recordAt = file.program.find(std::string(ConfigSignature, ConfigSignatureBytes));
  if (file.recordAt == std::string::npos || file.recordAt + sizeof(SfxConfig) > file.program.size())
    throw KxError(target + " is not a finished self-extracting file (no configuration record)");
  file.fields = ReadConfig(file.program, file.recordAt);
  file.spanning = file.fields.flags2 & FLAGS2_SPANNING;
  if (!file.spanning) {
    // A folder target must hold a spanned program, so a single file is never mixed with the other
    // disks' contents.
    if (!root.empty()) throw KxError(programPath.string() + " is not the program of a disk set");
    file.parts = {file.program};
    file.archiveStart = file.fields.zipStart;
    return file;
  }
  // A set's program given by itself: its set is the folder above disk1.
  if (root.empty()) {
    fs::path folder = programPath.parent_path();
    // A spanned program is accepted only from a folder named exactly disk1; for "disk1/SETUP.EXE"
    // the parent is empty, and the current folder is used as the set's root.
    if (folder.filename() != "disk1")
      throw KxError(target + " is the program of a disk set; give the set's folder (the one holding disk1)");
    root = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  }
  // With SPAN_EXE, every part shares the program's stem and extension, disk 1's part is the
  // program itself, and the walk begins at ZipStart. Otherwise every disk, disk 1 included, holds
  // STEM.ZIP, and the walk starts at offset 0. For example, SETUP.EXE without the flag reads
  // disk1/SETUP.ZIP, disk2/SETUP.ZIP and so on.
  bool exeParts = file.fields.flags2 & FLAGS2_SPAN_EXE;
  std::string partName = programPath.stem().string() + (exeParts ? programPath.extension().string() : ".ZIP");
  // The set ends at the first missing diskN folder, so a disk4 after a missing disk3 is never
  // read.
  for (size_t disk = 1;; ++disk) {
    fs::path folder = root / ("disk" + std::to_string(disk));
    if (!fs::is_directory(folder, error)) break;
    if (disk == 1 && exeParts) {
      file.parts.push_back(file.program);
      continue;
    }
    file.parts.push_back(ReadWholeFile((folder / partName).string(), "disk " + std::to_string(disk) + "'s part"));
  }
  file.archiveStart = exeParts ? file.fields.zipStart : 0;
  return file;
}

std::string ListEntries(const FinishedFile& file) {
  // Checked before walking, so a record pointing past the data is reported as damage rather than
  // as a walk problem.
  if (file.archiveStart > file.parts[0].size())
    throw KxError(file.name + ": ZipStart lies behind the end of the file (damaged record)");
  WalkResult walk = Walk(file);
  if (!walk.problem.empty()) throw KxError(file.name + ": " + walk.problem);
  std::ostringstream out;
  out << "  Length  Method     Size  Cmpr  Date       Time   CRC-32    Name\n"
      << "--------  ------ --------  ----  ---------- -----  --------  ----\n";
  // 64-bit sums, so many 32-bit sizes cannot overflow the totals.
  uint64_t plain = 0, packed = 0;
  size_t files = 0;
  bool anyEncrypted = false;
  for (const WalkedEntry& e : walk.entries) {
    char line[128];
    // Any method other than stored or deflated prints "?"; its sizes and CRC are still listed.
    const char* method = e.method == ZipMethodStored ? "Stored" : e.method == ZipMethodDeflated ? "Defl" : "?";
    std::snprintf(line, sizeof line, "%8u  %-6s %8u  %s  %s  %08x  ", e.uncompressedSize, method, e.compressedSize,
                  Ratio(e.compressedSize, e.uncompressedSize).c_str(), DateTime(e.date, e.time).c_str(), e.crc);
    // " *" marks an encrypted entry, and the footnote at the end explains the mark.
    out << line << Name(e) << (e.Encrypted() ? " *" : "") << "\n";
    plain += e.uncompressedSize;
    packed += e.compressedSize;
    // Only names ending in '/' or '\' count as folders; every other entry, an empty file included,
    // counts as a file.
    files += !e.Folder();
    anyEncrypted |= e.Encrypted();
  }
  char line[128];
  std::snprintf(line, sizeof line, "%8llu         %8llu  %s", static_cast<unsigned long long>(plain),
                static_cast<unsigned long long>(packed), Ratio(packed, plain).c_str());
  out << "--------         --------  ----                              -------\n"
      << line << "                              " << files << (files == 1 ? " file" : " files") << ", "
      << walk.entries.size() - files << (walk.entries.size() - files == 1 ? " folder" : " folders") << "\n";
  if (anyEncrypted) out << "* encrypted\n";
  return out.str();
}

TestReport TestFinished(const FinishedFile& file, const PasswordSource& passwordSource) {
  TestReport report;
  std::ostringstream out;
  // Each failure goes into the text, into problems and into ok. The checks continue afterwards, so
  // one run shows every problem.
  auto problem = [&](const std::string& what) {
    out << "FAILED  " << what << "\n";
    report.problems.push_back(what);
    report.ok = false;
  };
  const ConfigFields& f = file.fields;
  const std::string& program = file.program;

  // The only early return: with the start past the data, neither the program checks nor the walk
  // have anything sound to read.
  if (file.archiveStart > file.parts[0].size()) {
    problem("ZipStart lies behind the end of the file (damaged record)");
    report.text = out.str();
    return report;
  }
  if (f.complete == 0) problem("the file is marked incomplete: the program refuses to run");
  // A self CRC of 0 means the program does not check itself, and it is only noted. Otherwise the
  // CRC of everything before ZipStart, with the record's offset passed along, must equal the
  // stored value.
  if (f.selfCrc == 0) {
    out << "        self-check: off\n";
  } else if (f.zipStart > program.size() || f.zipStart < file.recordAt + SelfCrcEnd) {
    problem("self-check: ZipStart lies outside the program");
  } else if (PrefixCrc(program.substr(0, f.zipStart), file.recordAt) != f.selfCrc) {
    problem("self-check: the program or its settings are damaged (CRC differs)");
  } else {
    out << "OK      self-check\n";
  }
  if (f.tailStart != 0) {
    // The comparisons run left to right, so zipStart - tailStart is computed only once tailStart
    // <= zipStart holds, and the unsigned subtraction cannot wrap. The tail passes when it fits
    // within TAIL_BYTES and holds at least TAIL_STRINGS NUL terminators.
    bool fits = f.tailStart <= f.zipStart && f.zipStart <= program.size() && f.zipStart - f.tailStart <= TAIL_BYTES;
    size_t strings = 0;
    if (fits)
      for (size_t at = f.tailStart; at < f.zipStart; ++at) strings += program[at] == '\0';
    if (!fits || strings < TAIL_STRINGS) problem("settings tail: out of place or not five strings");
    else out << "OK      settings tail\n";
  }
  // Sets skip this check. An offset of 0 means the end check was turned off when the file was
  // made.
  if (!file.spanning && f.endRecordOffset != 0) {
    // Widened to 64 bits, so an offset near 4 GB plus 4 cannot wrap and pass the size test.
    if (uint64_t{f.endRecordOffset} + 4 > program.size() || Get32(program, f.endRecordOffset) != ZipEndSignature)
      problem("end record: not where the record says (the archive was changed or cut short)");
    else
      out << "OK      end record\n";
  }

  WalkResult walk = Walk(file);
  std::string password;
  bool passwordRead = false;
  for (const WalkedEntry& e : walk.entries) {
    // The password is read at most once, at the first encrypted entry, so an archive without
    // encryption never asks for one. If reading it fails, the remaining entries go unchecked.
    if (e.Encrypted() && !passwordRead) {
      passwordRead = true;
      try {
        password = ReadPassword(passwordSource, false);
      } catch (const KxError& error) {
        problem(std::string("password: ") + error.what());
        break;
      }
    }
    // An empty password passes no password at all, so CheckEntryData handles the entry without
    // decrypting it.
    std::string result = CheckEntryData(e, passwordRead && !password.empty() ? &password : nullptr);
    if (result.empty())
      out << "OK      " << Name(e) << "\n";
    else
      problem("entry \"" + Name(e) + "\": " + result);
  }
  // Entries walked before the problem have already been checked. The end record's count is
  // compared only when the walk had no problem: for example, a record counting 12 entries when the
  // walk found 11 fails.
  if (!walk.problem.empty()) problem("archive: " + walk.problem);
  else if (walk.endRecordSeen && walk.endRecordEntries != walk.entries.size())
    problem("archive: the end record counts " + std::to_string(walk.endRecordEntries) + " entries, the archive holds " +
            std::to_string(walk.entries.size()));
  if (report.ok) out << "No errors: " << walk.entries.size() << " entries in order.\n";
  report.text = out.str();
  return report;
}

// Tries each occurrence of the mark in turn. A match needs at least one digit or dot after the
// mark and a NUL right behind that run, so "kxsfx x" or a run that reaches the end of the program
// is skipped.
std::string ProgramVersion(const std::string& program) {
  const std::string mark = "kxsfx ";
  for (size_t at = program.find(mark); at != std::string::npos; at = program.find(mark, at + 1)) {
    size_t end = at + mark.size();
    while (end < program.size() && (std::isdigit(static_cast<unsigned char>(program[end])) || program[end] == '.')) ++end;
    if (end > at + mark.size() && end < program.size() && program[end] == '\0') return program.substr(at, end - at);
  }
  return "version unknown";
}
