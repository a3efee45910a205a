// kxmake: makes Korvex self-extracting files from folders or ZIP archives,
// and lists and tests finished files.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <libdeflate.h>

#include "bytes.h"
#include "finished_file.h"
#include "folder_input.h"
#include "password.h"
#include "sfx_file.h"
#include "spanning.h"
#include "zip_archive.h"

namespace {

namespace fs = std::filesystem;

// Printed to standard output by --help; usage errors only point to it.
const char Usage[] =
    "usage: kxmake [options] -o SETUP.EXE FOLDER|FILE...   pack folders and files\n"
    "       kxmake [options] -o SETUP.EXE ARCHIVE.zip      turn a ZIP archive into a finished file\n"
    "       kxmake [options] --span SIZE --disks DIR [--span-exe] -o NAME.EXE INPUT...\n"
    "       kxmake list FILE|SETDIR       the entries of a finished file or disk set\n"
    "       kxmake test [--password-fd N] FILE|SETDIR\n"
    "                                     check the program, the end record and every entry\n"
    "       kxmake info FILE              the configuration record and the settings tail\n"
    "       kxmake --version | --help\n"
    "A folder contributes its contents, a file itself; `--` ends the options.\n"
    "packing:\n"
    "  --password             encrypt every file (weak traditional ZIP encryption); the\n"
    "                         password is asked on the terminal, or read with --password-fd\n"
    "  --password-fd N        read the password (one line) from file descriptor N\n"
    "  --follow-links         pack what symbolic links point to (else links are refused)\n"
    "  --skip-special         leave out devices, pipes and sockets (else they are refused)\n"
    "  -q, --quiet            no progress bar, no notes\n"
    "  -v, --verbose          name each entry as it is packed\n"
    "the finished file:\n"
    "  --stub PATH            the extractor program (default: the installed kxsfx)\n"
    "  --folder TEXT          default target folder (\".\" = the current folder)\n"
    "  --prompt TEXT          question or notice shown at start-up\n"
    "  --prompt-style STYLE   ok, yesno or okcancel (default ok)\n"
    "  --title TEXT           custom title (caption of the start-up prompt)\n"
    "  --window-title         the custom title (or \"Setup\") becomes the window title\n"
    "  --info TEXT            text shown by the -info option\n"
    "  --auto                 extract unattended\n"
    "  --overwrite            overwrite without asking (initial state of the check box)\n"
    "  --ctl3d                use the 3-D controls library\n"
    "  --lfn-warning          warn on systems without long file names\n"
    "  --encrypted            ask for the password before the first run (set by itself\n"
    "                         when an entry is encrypted)\n"
    "  --no-self-crc          do not let the program check itself\n"
    "  --no-end-check         do not let the program check the end record\n"
    "  --no-tail              write no settings tail\n"
    "  --incomplete           mark the archive incomplete\n"
    "  --span SIZE            spread the archive over disks of SIZE bytes (suffix K or M;\n"
    "                         1440K for a 3.5\" HD floppy)\n"
    "  --disks DIR            folder that receives disk1, disk2, ...\n"
    "  --span-exe             part files are named .EXE, the first begins with the program\n";

// The extractor program: where an installation puts it relative to kxmake
// (bin/ beside lib/korvex/ or libexec/korvex/), else the build tree's.
std::string DefaultStub() {
  std::error_code error;
  // /proc/self/exe leads to kxmake's own path. The candidates are tried in order: beside it,
  // ../lib/korvex, then ../libexec/korvex. The first regular file wins, normalised so that
  // "bin/../lib" collapses. If the link cannot be read, the search goes on to the build tree's
  // program.
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    fs::path bin = self.parent_path();
    for (const fs::path& candidate : {bin / "kxsfx", bin / "../lib/korvex/kxsfx", bin / "../libexec/korvex/kxsfx"})
      if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
  }
#ifdef KX_BUILD_TREE_STUB
  if (fs::exists(KX_BUILD_TREE_STUB, error)) return KX_BUILD_TREE_STUB;
#endif
  // Raised as a KxError, not a UsageError, so the exit code is 1.
  throw KxError("the extractor program kxsfx is not installed beside kxmake; name one with --stub PATH");
}

// A disk size: decimal digits with an optional K or M. Signs, spaces and
// values beyond 32 bits are refused: offsets inside a part are 32-bit.
uint64_t ParseSize(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // At most 10 digits, so stoull cannot overflow and the K or M multiplication stays within 64
  // bits for the check below. "1440K" gives 1474560, while "4194304K" gives 4294967296 and is
  // refused. "0" passes here, but then --disks without a nonzero size fails in Parse.
  if (digits == 0 || digits > 10) throw UsageError("--span: not a size: " + text);
  uint64_t value = std::stoull(text.substr(0, digits));
  std::string suffix = text.substr(digits);
  if (suffix == "K" || suffix == "k")
    value *= 1024;
  else if (suffix == "M" || suffix == "m")
    value *= 1024 * 1024;
  else if (!suffix.empty())
    throw UsageError("--span: unknown size suffix: " + suffix);
  if (value > 0xFFFFFFFF) throw UsageError("--span: " + text + " is larger than 4 GB");
  return value;
}

struct CommandLine {
  SfxOptions options;
  std::string output;
  std::vector<std::string> inputs;
  std::string stub;
  uint64_t spanSize = 0;
  std::string disks;
  bool spanExe = false;
  // Set by any of --folder, --prompt, --title or --info, so --no-tail can refuse them.
  bool textGiven = false;
  bool encrypt = false;
  PasswordSource password;
  PackOptions pack;
  bool quiet = false;
};

int ParseDescriptor(const std::string& option, const std::string& text) {
  // No sign and at most six digits, so std::stoi cannot overflow or return a negative number.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError(option + ": not a file descriptor number: " + text);
  return std::stoi(text);
}

// One ZIP archive as the only input is turned into a finished file as it is;
// anything else is packed.
bool IsZipInput(const std::vector<std::string>& inputs) {
  if (inputs.size() != 1) return false;
  std::string name = inputs[0];
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::error_code error;
  // The ending is compared case-insensitively, so "A.ZIP" counts. A folder named x.zip is packed
  // as a folder, and two .zip files are packed, not converted.
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0 && fs::is_regular_file(inputs[0], error);
}

CommandLine Parse(const std::vector<std::string>& args) {
  CommandLine c;
  SfxOptions& o = c.options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves i past it, so a value beginning with '-' is
    // still taken as a value.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    // After "--", or for a lone "-", every argument is an input; options and inputs may otherwise
    // mix freely, and a repeated option keeps its last value.
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      c.inputs.push_back(a);
      continue;
    }
    if (a == "--") optionsEnded = true;
    else if (a == "-o" || a == "--output") c.output = value();
    else if (a == "--stub") c.stub = value();
    else if (a == "--folder") o.folder = value(), c.textGiven = true;
    else if (a == "--prompt") o.prompt = value(), c.textGiven = true;
    else if (a == "--title") o.title = value(), o.titleGiven = true, c.textGiven = true;
    else if (a == "--info") o.info = value(), c.textGiven = true;
    else if (a == "--prompt-style") {
      const std::string& v = value();
      if (v == "ok") o.promptStyle = PromptStyle::Ok;
      else if (v == "yesno") o.promptStyle = PromptStyle::YesNo;
      else if (v == "okcancel") o.promptStyle = PromptStyle::OkCancel;
      else throw UsageError("--prompt-style: expected ok, yesno or okcancel, not " + v);
    }
    else if (a == "--window-title") o.windowTitle = true;
    else if (a == "--auto") o.autoRun = true;
    else if (a == "--overwrite") o.overwrite = true;
    else if (a == "--ctl3d") o.ctl3d = true;
    else if (a == "--lfn-warning") o.lfnWarning = true;
    else if (a == "--encrypted") o.encrypted = true;
    else if (a == "--no-self-crc") o.selfCrc = false;
    else if (a == "--no-end-check") o.endCheck = false;
    else if (a == "--no-tail") o.tail = false;
    else if (a == "--incomplete") o.complete = false;
    else if (a == "--span") c.spanSize = ParseSize(value());
    else if (a == "--disks") c.disks = value();
    else if (a == "--span-exe") c.spanExe = true;
    else if (a == "--password") c.encrypt = true;
    else if (a == "--password-fd") c.password.fd = ParseDescriptor(a, value());
    else if (a.rfind("--password=", 0) == 0)
      throw UsageError("--password takes no value: a password on the command line is visible to every user of "
                       "the machine; kxmake asks for it, or reads it with --password-fd N");
    else if (a == "--follow-links") c.pack.followLinks = true;
    else if (a == "--skip-special") c.pack.skipSpecial = true;
    else if (a == "-q" || a == "--quiet") c.quiet = true;
    else if (a == "-v" || a == "--verbose") c.pack.verbose = true;
    else throw UsageError("unknown option " + a);
  }
  if (c.inputs.empty()) throw UsageError("nothing to pack: name folders, files or a ZIP archive");
  if (c.output.empty()) throw UsageError("no output given (-o SETUP.EXE)");
  if (!o.tail && c.textGiven) throw UsageError("--no-tail leaves no place for --folder, --prompt, --title or --info");
  // Compares two booleans: --span 0 with --disks gives false on one side and true on the other,
  // and is refused.
  if ((c.spanSize != 0) != !c.disks.empty()) throw UsageError("--span and --disks go together");
  if (c.spanExe && c.spanSize == 0) throw UsageError("--span-exe needs --span and --disks");
  // A descriptor without --password would be ignored, so it is refused.
  if (c.password.fd >= 0 && !c.encrypt) throw UsageError("--password-fd needs --password");
  // Checked after the loop, so the option order does not matter.
  if (c.encrypt && IsZipInput(c.inputs))
    throw UsageError("--password encrypts packed folders; a ZIP archive given as input keeps its own encryption");
  // -q overrides -v whatever their order.
  c.pack.progress = !c.quiet;
  if (c.quiet) c.pack.verbose = false;
  return c;
}

void Make(const CommandLine& c) {
  // The input and the texts first: their errors are the likely ones.
  std::string input;
  ZipArchive archive;
  std::string password;
  // The password is asked for only when packing, since a ZIP input keeps its own entries as they
  // are.
  if (IsZipInput(c.inputs)) {
    input = ReadWholeFile(c.inputs[0], "input archive");
    archive = ReadZip(input);
  } else {
    PackOptions pack = c.pack;
    pack.output = c.output;
    if (c.encrypt) {
      std::cerr << "kxmake: warning: the ZIP password encryption is weak; whoever holds the file and knows a little "
                   "of its contents can break it. Do not rely on it to keep secrets.\n";
      password = ReadPassword(c.password, true);
      pack.password = &password;
    }
    PackedInput packed = PackPaths(c.inputs, pack);
    archive = std::move(packed.archive);
    input = std::move(packed.data);
  }
  std::string tail = c.options.tail ? BuildTail(c.options) : std::string();
  std::string stubPath = c.stub.empty() ? DefaultStub() : c.stub;
  std::string program = ReadWholeFile(stubPath, "extractor program");
  // The stub's record is located before any field is filled in, so a wrong --stub fails early.
  size_t record = FindConfigRecord(program, "the extractor program " + stubPath);

  ConfigFields fields;
  SetOptionFlags(c.options, AnyEncrypted(archive), fields);
  // The tail is appended directly after the program, so it starts at the program's old end.
  fields.tailStart = c.options.tail ? static_cast<uint32_t>(program.size()) : 0;

  if (c.spanSize) {
    WriteSpannedSet(c.options, program, record, tail, fields, archive, input, c.spanSize, c.spanExe, c.disks,
                    c.output);
    return;
  }
  std::string prefix = program + tail;
  // The archive is written with the prefix length as its base; the offsets inside it count from
  // the start of the finished file.
  WrittenZip zip = WriteZip(archive, input, static_cast<uint32_t>(prefix.size()));
  fields.zipStart = static_cast<uint32_t>(prefix.size());
  // With a 40000-byte program, a 300-byte tail and an end record at 5000 within the archive,
  // ZipStart is 40300 and the end record lies at 45300.
  fields.endRecordOffset = c.options.endCheck ? fields.zipStart + zip.endRecordPosition : 0;
  fields.totalSize = zip.totalSize;
  // The record is filled in last, once ZipStart, the end record offset and the total size are
  // known, and before the file is written.
  WriteConfig(prefix, record, fields, c.options.selfCrc);
  WriteFileAtomically(c.output, prefix + zip.bytes, true);
}

// list and test: FILE or a disk set's folder, and for test a password source.
struct InspectLine {
  std::string target;
  PasswordSource password;
};

InspectLine ParseInspect(const std::string& command, const std::vector<std::string>& args) {
  InspectLine line;
  bool optionsEnded = false;
  // Starts at 1 to skip the command word. --password-fd counts only for test and only with a value
  // after it; otherwise it falls to the unknown-option error. A lone "-" is taken as the target,
  // and a second target is refused.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") optionsEnded = true;
    else if (!optionsEnded && command == "test" && a == "--password-fd" && i + 1 < args.size())
      line.password.fd = ParseDescriptor(a, args[++i]);
    else if (!optionsEnded && a.size() > 1 && a[0] == '-') throw UsageError(command + ": unknown option " + a);
    else if (line.target.empty()) line.target = a;
    else throw UsageError("usage: kxmake " + command + " FILE|SETDIR");
  }
  if (line.target.empty()) throw UsageError("usage: kxmake " + command + " FILE|SETDIR");
  return line;
}

void PrintVersion() {
  // KX_VERSION is joined to the text at compile time.
  std::cout << "kxmake " KX_VERSION "\n";
  try {
    // A missing extractor program is not an error here; it only prints "none found".
    std::string stub = DefaultStub();
    std::cout << "extractor program: " << stub << " (" << ProgramVersion(ReadWholeFile(stub, "extractor program"))
              << ")\n";
  } catch (const KxError&) {
    std::cout << "extractor program: none found\n";
  }
  std::cout << "deflate: libdeflate " << LIBDEFLATE_VERSION_STRING << ", level 12\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) throw UsageError("nothing to do");
    // The first argument is tested as a command before Parse runs, so a folder to pack named list,
    // test or info must be given as ./list or placed after another input.
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
      std::cout << Usage;
      return 0;
    }
    if (command == "--version") {
      PrintVersion();
      return 0;
    }
    if (command == "info") {
      if (args.size() != 2) throw UsageError("usage: kxmake info FILE");
      std::cout << DescribeFinishedFile(ReadWholeFile(args[1], "file"));
      return 0;
    }
    if (command == "list") {
      InspectLine line = ParseInspect(command, args);
      std::cout << ListEntries(OpenFinished(line.target));
      return 0;
    }
    if (command == "test") {
      InspectLine line = ParseInspect(command, args);
      TestReport report = TestFinished(OpenFinished(line.target), line.password);
      std::cout << report.text;
      // The full report goes to standard output; each problem is repeated on standard error with
      // the target named.
      for (const std::string& problem : report.problems) std::cerr << "kxmake: " << line.target << ": " << problem << "\n";
      if (!report.ok) return 1;
      return 0;
    }
    Make(Parse(args));
  } catch (const UsageError& e) {
    std::cerr << "kxmake: " << e.what() << "\n(kxmake --help lists the options)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "kxmake: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
