/*
 * Fills in and reads back the configuration record that sits inside the extractor program.
 * FindConfigRecord locates the record's single signature; BuildTail encodes the five settings
 * strings; SetOptionFlags turns options into flag bits of a ConfigFields; WriteConfig stores those
 * fields in the prefix and, last, a CRC over the whole prefix computed by PrefixCrc. The prefix
 * must therefore be complete before WriteConfig runs. DescribeFinishedFile reverses the path with
 * ReadConfig and the TailStrings table for its report, and WriteFileAtomically and ReadWholeFile
 * move whole files to and from disk.
 */
#include "sfx_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/sfx_state.h"  // the program's own SfxConfig: one layout for both sides
#include "bytes.h"
#include "codepages.h"
#include "finished_file.h"

namespace {

// Built with an explicit length, so the signature may hold NUL bytes.
const std::string Signature(ConfigSignature, ConfigSignatureBytes);
constexpr size_t SelfCrcAt = offsetof(SfxConfig, SelfCrc);

// One settings string: the option named in error messages and the code page it is stored in.
struct TailString {
  const char* option;
  CodePage page;
};
// Folder (OEM), unused, prompt, title, info text (ANSI), in the order of TailString.
const TailString TailStrings[TAIL_STRINGS] = {{"--folder", CodePage::Oem850},
                                              {"", CodePage::Oem850},
                                              {"--prompt", CodePage::Ansi1252},
                                              {"--title", CodePage::Ansi1252},
                                              {"--info", CodePage::Ansi1252}};

// Code pages 850 and 1252 are single-byte, so the converted size is the character count checked
// against longest. A NUL is refused because each tail string ends at one.
std::string Encode(const std::string& utf8, const TailString& slot, size_t longest) {
  auto text = FromUtf8(utf8, slot.page);
  if (!text)
    throw KxError(std::string(slot.option) + ": the text is not UTF-8 or has characters that code page " +
                  (slot.page == CodePage::Oem850 ? "850" : "1252") + " lacks");
  if (text->find('\0') != std::string::npos) throw KxError(std::string(slot.option) + ": the text holds a NUL");
  if (text->size() > longest)
    throw KxError(std::string(slot.option) + ": the text has " + std::to_string(text->size()) +
                  " characters; at most " + std::to_string(longest) + " fit");
  return *text;
}

}  // namespace

// Exactly one occurrence is required, and the whole record must lie inside program. The second
// search starts one byte after the first match, so overlapping matches also count.
size_t FindConfigRecord(const std::string& program, const std::string& what) {
  size_t first = program.find(Signature);
  if (first == std::string::npos)
    throw KxError(what + " holds no configuration record (signature not found); is it the extractor program?");
  if (program.find(Signature, first + 1) != std::string::npos)
    throw KxError(what + " holds the configuration signature more than once; the record cannot be placed");
  if (first + sizeof(SfxConfig) > program.size()) throw KxError(what + " ends inside its configuration record");
  return first;
}

// The unused slot contributes only its terminating NUL. For example, folder "A" with every other
// text empty gives "A" and five NULs, six bytes. Each string meets its own limit first, then the
// total must fit TAIL_BYTES.
std::string BuildTail(const SfxOptions& o) {
  const std::string* texts[TAIL_STRINGS] = {&o.folder, nullptr, &o.prompt, &o.title, &o.info};
  std::string tail;
  for (int i = 0; i < TAIL_STRINGS; ++i) {
    if (texts[i]) tail += Encode(*texts[i], TailStrings[i], TailStringLimit[i]);
    tail += '\0';
  }
  if (tail.size() > TAIL_BYTES)
    throw KxError("the settings tail would take " + std::to_string(tail.size()) + " bytes; at most " +
                  std::to_string(TAIL_BYTES) + " fit (shorten --folder, --prompt, --title or --info)");
  return tail;
}

// Replaces all three flag fields and complete, leaving offsets and sizes alone. YesNo sets the
// question bit; OkCancel sets it together with the OK/Cancel bit; Ok sets neither.
void SetOptionFlags(const SfxOptions& o, bool encrypted, ConfigFields& f) {
  f.flags = (o.ctl3d ? FLAGS_CTL3D : 0) | (o.overwrite ? FLAGS_OVERWRITE : 0) | (o.lfnWarning ? FLAGS_LFN_WARNING : 0) |
            (o.titleGiven ? FLAGS_CUSTOM_TITLE : 0);
  f.flags2 = (o.encrypted || encrypted ? FLAGS2_ENCRYPTED : 0) | (o.autoRun ? FLAGS2_UNATTENDED : 0);
  f.flags3 = o.windowTitle ? FLAGS3_WINDOW_TITLE : 0;
  if (o.promptStyle == PromptStyle::YesNo) f.flags3 |= FLAGS3_PROMPT_QUESTION;
  if (o.promptStyle == PromptStyle::OkCancel) f.flags3 |= FLAGS3_PROMPT_QUESTION | FLAGS3_PROMPT_OKCANCEL;
  f.complete = o.complete ? 1 : 0;
}

// SelfCrc is zeroed first, so with selfCrc false it stays 0, which DescribeFinishedFile reports as
// not checked. The selfCrc member of f is not used; any later change to prefix invalidates the
// stored CRC.
void WriteConfig(std::string& prefix, size_t at, ConfigFields f, bool selfCrc) {
  Put32(prefix, at + SelfCrcAt, 0);
  Put32(prefix, at + offsetof(SfxConfig, ZipStart), f.zipStart);
  Put32(prefix, at + offsetof(SfxConfig, TailStart), f.tailStart);
  Put32(prefix, at + offsetof(SfxConfig, EndRecordOffset), f.endRecordOffset);
  Put32(prefix, at + offsetof(SfxConfig, TotalSize), f.totalSize);
  prefix[at + offsetof(SfxConfig, Flags)] = static_cast<char>(f.flags);
  prefix[at + offsetof(SfxConfig, Flags2)] = static_cast<char>(f.flags2);
  Put16(prefix, at + offsetof(SfxConfig, Flags3), f.flags3);
  Put16(prefix, at + offsetof(SfxConfig, Complete), f.complete);
  Put16(prefix, at + offsetof(SfxConfig, Reserved2), ConfigReserved2);
  // Last, over everything else in its final state.
  if (selfCrc) Put32(prefix, at + SelfCrcAt, PrefixCrc(prefix, at));
}

// The caller must ensure the whole record lies in file; FindConfigRecord and DescribeFinishedFile
// check this before reading. Reserved2 is not read.
ConfigFields ReadConfig(const std::string& file, size_t at) {
  ConfigFields f;
  f.selfCrc = Get32(file, at + SelfCrcAt);
  f.zipStart = Get32(file, at + offsetof(SfxConfig, ZipStart));
  f.tailStart = Get32(file, at + offsetof(SfxConfig, TailStart));
  f.endRecordOffset = Get32(file, at + offsetof(SfxConfig, EndRecordOffset));
  f.totalSize = Get32(file, at + offsetof(SfxConfig, TotalSize));
  f.flags = static_cast<uint8_t>(file[at + offsetof(SfxConfig, Flags)]);
  f.flags2 = static_cast<uint8_t>(file[at + offsetof(SfxConfig, Flags2)]);
  f.flags3 = Get16(file, at + offsetof(SfxConfig, Flags3));
  f.complete = Get16(file, at + offsetof(SfxConfig, Complete));
  return f;
}

// Works on a copy with the SelfCrc field zeroed, so the CRC never covers its own value. It uses
// zlib's crc32 over every byte of prefix.
uint32_t PrefixCrc(const std::string& prefix, size_t recordAt) {
  if (recordAt + SelfCrcAt + 4 > prefix.size()) throw KxError("the prefix ends inside the configuration record");
  std::string copy = prefix;
  Put32(copy, recordAt + SelfCrcAt, 0);
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(copy.data()), copy.size()));
}

// The temporary file sits beside path so that rename replaces path in one step on the same file
// system. The write loop resumes after partial writes and EINTR; the first error is kept, and on
// any failure the temporary file is removed. mkstemp creates the file as 0600, so fchmod sets the
// final mode.
void WriteFileAtomically(const std::string& path, const std::string& bytes, bool executable) {
  std::string temp = path + ".kxmake-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) throw KxError("cannot create a file beside " + path + ": " + std::strerror(errno));
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  int error = ok ? 0 : errno;
  if (ok && fchmod(fd, executable ? 0755 : 0644) != 0) ok = false, error = errno;
  if (close(fd) != 0 && ok) ok = false, error = errno;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false, error = errno;
  if (!ok) {
    unlink(temp.c_str());
    throw KxError("cannot write " + path + ": " + std::strerror(error));
  }
}

// Only a read error (bad) fails here; reaching end of file is expected.
std::string ReadWholeFile(const std::string& path, const std::string& what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw KxError("cannot open " + what + " " + path + ": " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw KxError("cannot read " + what + " " + path);
  return bytes;
}

// Takes the first signature found without demanding uniqueness. Each label is padded to 17 columns
// so the values line up.
std::string DescribeFinishedFile(const std::string& file) {
  size_t first = file.find(Signature);
  if (first == std::string::npos || first + sizeof(SfxConfig) > file.size())
    throw KxError("no configuration record found: not a finished self-extracting file");
  ConfigFields f = ReadConfig(file, first);
  std::ostringstream out;
  auto hex = [](uint32_t v, int width) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*x", width, v);
    return std::string(b);
  };
  out << "program          " << ProgramVersion(file) << "\n";
  out << "record at        " << first << "\n";
  out << "SelfCrc          " << hex(f.selfCrc, 8);
  // The CRC is recomputed only when ZipStart lies within the file and past the SelfCrc field, over
  // file[0, ZipStart).
  if (f.selfCrc == 0)
    out << " (not checked)\n";
  else if (f.zipStart > file.size())
    out << " (ZipStart lies beyond the file)\n";
  else if (f.zipStart < first + SelfCrcAt + 4)
    out << " (ZipStart lies inside the configuration record)\n";
  else
    out << (PrefixCrc(file.substr(0, f.zipStart), first) == f.selfCrc ? " (matches)\n" : " (DOES NOT MATCH)\n");
  out << "ZipStart         " << f.zipStart << "\n";
  out << "TailStart        " << f.tailStart << (f.tailStart ? "" : " (no tail)") << "\n";
  out << "EndRecordOffset  " << f.endRecordOffset;
  if (f.endRecordOffset == 0)
    out << " (not checked)";
  else if (uint64_t{f.endRecordOffset} + 4 <= file.size() && Get32(file, f.endRecordOffset) == 0x06054B50)
    out << " (end record found)";
  else if (!(f.flags2 & FLAGS2_SPANNING))
    out << " (NO END RECORD THERE)";
  out << "\n";
  out << "TotalSize        " << f.totalSize << "\n";
  out << "Flags            " << hex(f.flags, 2) << (f.flags & FLAGS_CTL3D ? " ctl3d" : "")
      << (f.flags & FLAGS_OVERWRITE ? " overwrite" : "") << (f.flags & FLAGS_LFN_WARNING ? " lfn-warning" : "")
      << (f.flags & FLAGS_CUSTOM_TITLE ? " title" : "") << "\n";
  out << "Flags2           " << hex(f.flags2, 2) << (f.flags2 & FLAGS2_ENCRYPTED ? " encrypted" : "")
      << (f.flags2 & FLAGS2_UNATTENDED ? " auto" : "") << (f.flags2 & FLAGS2_SPANNING ? " spanning" : "")
      << (f.flags2 & FLAGS2_SPAN_EXE ? " span-exe" : "") << "\n";
  out << "Flags3           " << hex(f.flags3, 4) << (f.flags3 & FLAGS3_WINDOW_TITLE ? " window-title" : "");
  if (f.flags3 & FLAGS3_PROMPT_QUESTION)
    out << ((f.flags3 & FLAGS3_PROMPT_OKCANCEL) ? " prompt-okcancel" : " prompt-yesno");
  out << "\n";
  out << "Complete         " << f.complete << (f.complete ? "" : " (incomplete)") << "\n";
  if (f.tailStart) {
    // The tail runs from TailStart up to ZipStart; both must lie within the file.
    if (f.tailStart > f.zipStart || f.zipStart > file.size()) {
      out << "tail             (out of range)\n";
    } else {
      std::string tail = file.substr(f.tailStart, f.zipStart - f.tailStart);
      const char* names[TAIL_STRINGS] = {"folder", "(unused)", "prompt", "title", "info"};
      size_t at = 0;
      for (int i = 0; i < TAIL_STRINGS; ++i) {
        size_t nul = tail.find('\0', at);
        // A string without a closing NUL runs to the tail's end; the loop then reports the short
        // tail and stops.
        std::string s = tail.substr(at, nul == std::string::npos ? std::string::npos : nul - at);
        // "tail " plus the name padded to 12 columns matches the 17-column labels above: "folder"
        // gets 6 spaces.
        out << "tail " << names[i] << std::string(12 - std::strlen(names[i]), ' ') << "\""
            << ToUtf8(s, TailStrings[i].page) << "\"\n";
        if (nul == std::string::npos) {
          out << "tail             (ends before its fifth string)\n";
          break;
        }
        at = nul + 1;
      }
    }
  }
  return out.str();
}
