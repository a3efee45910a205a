// kxmake: turns a ZIP archive into a Korvex self-extracting file.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bytes.h"
#include "sfx_file.h"
#include "spanning.h"
#include "zip_archive.h"

namespace {

const char Usage[] =
    "usage: kxmake [options] -o OUT INPUT.zip\n"
    "       kxmake [options] --span SIZE --disks DIR [--span-exe] -o NAME.EXE INPUT.zip\n"
    "       kxmake info FILE\n"
    "options:\n"
    "  --stub PATH            the extractor program (default: kxsfx beside kxmake)\n"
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

std::string DefaultStub() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path beside = self.parent_path() / "kxsfx";
    if (std::filesystem::exists(beside)) return beside.string();
  }
#ifdef KX_BUILD_TREE_STUB
  if (std::filesystem::exists(KX_BUILD_TREE_STUB)) return KX_BUILD_TREE_STUB;
#endif
  throw KxError("no extractor program kxsfx beside kxmake; name one with --stub PATH");
}

// A disk size: decimal digits with an optional K or M. Signs, spaces and
// values beyond 32 bits are refused: offsets inside a part are 32-bit.
uint64_t ParseSize(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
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
  std::string input;
  std::string stub;
  uint64_t spanSize = 0;
  std::string disks;
  bool spanExe = false;
  bool textGiven = false;
};

CommandLine Parse(const std::vector<std::string>& args) {
  CommandLine c;
  SfxOptions& o = c.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "-o") c.output = value();
    else if (a == "--stub") c.stub = value();
    else if (a == "--folder") o.folder = value(), c.textGiven = true;
    else if (a == "--prompt") o.prompt = value(), c.textGiven = true;
    else if (a == "--title") o.title = value(), o.titleGiven = true, c.textGiven = true;
    else if (a == "--info") o.info = value(), c.textGiven = true;
    else if (a == "--prompt-style") {
      const std::string& s = value();
      if (s == "ok") o.promptStyle = PromptStyle::Ok;
      else if (s == "yesno") o.promptStyle = PromptStyle::YesNo;
      else if (s == "okcancel") o.promptStyle = PromptStyle::OkCancel;
      else throw UsageError("--prompt-style: expected ok, yesno or okcancel, not " + s);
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
    else if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
    else if (c.input.empty()) c.input = a;
    else throw UsageError("more than one input archive: " + c.input + " and " + a);
  }
  if (c.input.empty()) throw UsageError("no input archive given");
  if (c.output.empty()) throw UsageError("no output given (-o OUT)");
  if (!o.tail && c.textGiven) throw UsageError("--no-tail leaves no place for --folder, --prompt, --title or --info");
  if ((c.spanSize != 0) != !c.disks.empty()) throw UsageError("--span and --disks go together");
  if (c.spanExe && c.spanSize == 0) throw UsageError("--span-exe needs --span and --disks");
  return c;
}

void Make(const CommandLine& c) {
  // The archive and the texts first: their errors are the likely ones.
  std::string input = ReadWholeFile(c.input, "input archive");
  ZipArchive archive = ReadZip(input);
  std::string tail = c.options.tail ? BuildTail(c.options) : std::string();
  std::string stubPath = c.stub.empty() ? DefaultStub() : c.stub;
  std::string program = ReadWholeFile(stubPath, "extractor program");
  size_t record = FindConfigRecord(program, "the extractor program " + stubPath);

  ConfigFields fields;
  SetOptionFlags(c.options, AnyEncrypted(archive), fields);
  fields.tailStart = c.options.tail ? static_cast<uint32_t>(program.size()) : 0;

  if (c.spanSize) {
    WriteSpannedSet(c.options, program, record, tail, fields, archive, input, c.spanSize, c.spanExe, c.disks,
                    c.output);
    return;
  }
  std::string prefix = program + tail;
  WrittenZip zip = WriteZip(archive, input, static_cast<uint32_t>(prefix.size()));
  fields.zipStart = static_cast<uint32_t>(prefix.size());
  fields.endRecordOffset = c.options.endCheck ? fields.zipStart + zip.endRecordPosition : 0;
  fields.totalSize = zip.totalSize;
  WriteConfig(prefix, record, fields, c.options.selfCrc);
  WriteFileAtomically(c.output, prefix + zip.bytes, true);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
      std::cout << Usage;
      return args.empty() ? 2 : 0;
    }
    if (args[0] == "info") {
      if (args.size() != 2) throw UsageError("usage: kxmake info FILE");
      std::cout << DescribeFinishedFile(ReadWholeFile(args[1], "file"));
      return 0;
    }
    Make(Parse(args));
  } catch (const UsageError& e) {
    std::cerr << "kxmake: " << e.what() << "\n(kxmake --help lists the options)\n";
    return 2;
  } catch (const KxError& e) {
    std::cerr << "kxmake: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kxmake: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
