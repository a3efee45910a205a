// kxmake: finished files from archives of several writers, the options, the
// refusals, and "kxmake info".
#include <sys/stat.h>

#include <functional>
#include <set>

#include "extractor_walk.h"
#include "kxmake_fixture.h"

namespace kxtest {
namespace {

// One ZIP writer to try: the tool that must be installed and the command that makes a.zip from it.
struct Writer {
  const char* name;
  const char* tool;
  const char* command;  // run in the scratch folder; writes a.zip from tree/
  bool encrypted;
};

const Writer Writers[] = {
    {"zip", "zip", "cd tree && zip -qr ../a.zip .", false},
    {"zip streamed", "zip", "cd tree && zip -qr - . | cat > ../a.zip", false},
    {"zip encrypted", "zip", "cd tree && zip -qr -P geheim ../a.zip .", true},
    {"zip encrypted streamed", "zip", "cd tree && zip -qr -P geheim - . | cat > ../a.zip", true},
    {"7z", "7z", "cd tree && 7z a -tzip -bd ../a.zip . >/dev/null", false},
    {"7z encrypted", "7z", "cd tree && 7z a -tzip -bd -pgeheim ../a.zip . >/dev/null", true},
    {"bsdtar", "bsdtar", "cd tree && bsdtar -a -cf ../a.zip *", false},
    {"bsdtar streamed", "bsdtar", "cd tree && bsdtar --format zip -cf - * | cat > ../a.zip", false},
    {"python zipfile", "python3",
     "python3 -c \"import zipfile,os\nwith zipfile.ZipFile('a.zip','w',zipfile.ZIP_DEFLATED) as z:\n"
     " for r,ds,fs in os.walk('tree'):\n  for f in fs:\n   p=os.path.join(r,f); z.write(p, os.path.relpath(p,'tree'))\"",
     false},
};

// Scratch fixture holding the checks every finished file must pass.
class Finished : public Scratch {
 protected:

  // Checks a finished file as the extractor and ordinary ZIP tools see it.
  void CheckFinished(const std::string& file, bool encrypted) {
    Record r = FindRecord(file);
    // A normal build marks the file complete and stores the CRC of its prefix.
    EXPECT_EQ(r.complete, 1);
    EXPECT_EQ(r.selfCrc, PrefixCrc(file, r));
    // The 22-byte end record must fit inside the file before it is read at endRecordOffset.
    ASSERT_LT(r.endRecordOffset + 22, file.size() + 1);
    EXPECT_EQ(Get32(file, r.endRecordOffset), 0x06054B50u);
    // Bit 0 of flags2 tells whether the archive holds encrypted entries.
    EXPECT_EQ(bool(r.flags2 & 1), encrypted);

    std::vector<WalkedEntry> walked;
    // A single file that is not spanned, read from zipStart on.
    ASSERT_TRUE(ExtractorWalk({file}, r.zipStart, false).Walk(walked));
    std::set<std::string> files;
    uint32_t total = 0;
    for (const WalkedEntry& e : walked) {
      EXPECT_TRUE(e.dataOk) << e.name;
      // The UTF-8 name flag is cleared on every entry.
      EXPECT_EQ(e.flags & 0x0800, 0) << e.name;
      // Files of an encrypted archive are encrypted, and directory entries never are.
      EXPECT_EQ(bool(e.flags & 1), encrypted && e.name.back() != '/') << e.name;
      if (!(e.flags & 1)) {
        // Unencrypted entries must not keep the data descriptor flag.
        EXPECT_EQ(e.flags & 8, 0) << "descriptor kept on an unencrypted entry " << e.name;
      }
      if (e.name.back() != '/') files.insert(e.name);
      total += e.uncompressedSize;
    }
    // Only files are compared, so directories are left out of the set.
    EXPECT_EQ(files, (std::set<std::string>{"text.txt", "sub/noise.bin", "sub/leer.txt", "Gr\x81\xE1" "e.txt"}));
    EXPECT_EQ(r.totalSize, total);

    // Central directory and local headers agree; offsets count in the finished file.
    uint32_t central = Get32(file, r.endRecordOffset + 16);
    for (uint16_t i = 0; i < Get16(file, r.endRecordOffset + 10); ++i) {
      ASSERT_EQ(Get32(file, central), 0x02014B50u);
      // Offset 42 of a central header holds its local header's offset. That offset must already
      // count from the start of the finished file, with the program included.
      uint32_t local = Get32(file, central + 42);
      ASSERT_EQ(Get32(file, local), 0x04034B50u);
      EXPECT_EQ(Get16(file, local + 6), Get16(file, central + 8));       // flags
      EXPECT_EQ(Get32(file, local + 14), Get32(file, central + 16));     // CRC
      EXPECT_EQ(Get32(file, local + 18), Get32(file, central + 20));     // compressed size
      EXPECT_EQ(Get32(file, local + 22), Get32(file, central + 24));     // uncompressed size
      uint16_t n = Get16(file, central + 28);
      EXPECT_EQ(file.substr(local + 30, n), file.substr(central + 46, n));
      if (Get16(file, local + 6) & 8) {
        // The descriptor follows the data: 30 header bytes, the name, the local extra field, then
        // the compressed size from the local header. It starts with its signature, followed by the
        // CRC.
        size_t after = local + 30 + n + Get16(file, local + 28) + Get32(file, local + 18);
        EXPECT_EQ(Get32(file, after), 0x08074B50u);
        EXPECT_EQ(Get32(file, after + 4), Get32(file, central + 16));
      }
      // The next central header follows 46 fixed bytes plus the name, extra field and comment
      // lengths.
      central += 46 + n + Get16(file, central + 30) + Get16(file, central + 32);
    }
  }
};

TEST_F(Finished, ArchivesOfEveryWriterBecomeFilesTheExtractorAndUnzipRead) {
  // unzip is optional, and without it only the extractor's view is checked.
  bool haveUnzip = HaveTool("unzip");
  int tried = 0;
  for (const Writer& w : Writers) {
    // Writers whose tool is missing are skipped, and if none ran the test ends as skipped.
    if (!HaveTool(w.tool)) continue;
    SCOPED_TRACE(w.name);
    // A fresh tree and archive each round keep the writers from seeing each other's output.
    fs::remove_all(dir_ / "tree");
    fs::remove(dir_ / "a.zip");
    MakeTree();
    ASSERT_EQ(Run(w.command).status, 0);
    RunResult made = Kxmake(SmallStub() + "-o out.exe a.zip");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string file = ReadFile(dir_ / "out.exe");
    CheckFinished(file, w.encrypted);
    struct stat st;
    ASSERT_EQ(stat((dir_ / "out.exe").c_str(), &st), 0);
    // The finished file must be executable by its owner.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    if (haveUnzip) {
      // unzip needs the password to test an encrypted archive.
      RunResult test = Run(std::string("unzip -tq ") + (w.encrypted ? "-P geheim " : "") + "out.exe");
      EXPECT_EQ(test.status, 0) << test.out << test.err;
    }
    ++tried;
  }
  if (tried == 0) GTEST_SKIP() << "no ZIP writer installed";
}

// --- Options

struct OptionCase {
  // Extra arguments for kxmake, and the check run on the record and tail they produce.
  const char* args;
  std::function<void(const Record&, const std::string& tail)> check;
};

TEST_F(Finished, OptionsSetTheirBitsAndTailStrings) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip not installed";
  MakeTree();
  ASSERT_EQ(Run("cd tree && zip -qr ../a.zip .").status, 0);
  // Five empty strings: the tail when no text is given.
  const std::string none = std::string("\0\0\0\0\0", 5);
  const OptionCase cases[] = {
      {"", [&](const Record& r, const std::string& t) {
         // Without options every flag byte is zero and the tail holds five empty strings.
         EXPECT_EQ(r.flags, 0);
         EXPECT_EQ(r.flags2, 0);
         EXPECT_EQ(r.flags3, 0);
         EXPECT_EQ(t, none);
       }},
      {"--ctl3d --overwrite --lfn-warning", [](const Record& r, const std::string&) { EXPECT_EQ(r.flags, 0x0B); }},
      {"--auto --encrypted", [](const Record& r, const std::string&) { EXPECT_EQ(r.flags2, 0x03); }},
      {"--window-title --prompt-style yesno", [](const Record& r, const std::string&) { EXPECT_EQ(r.flags3, 0x0C); }},
      {"--prompt-style okcancel", [](const Record& r, const std::string&) { EXPECT_EQ(r.flags3, 0x18); }},
      {"--prompt-style ok", [](const Record& r, const std::string&) { EXPECT_EQ(r.flags3, 0); }},
      // Folder in code page 850, the dialog texts in 1252.
      {"--folder 'C:\\Gr\xC3\xBC\xC3\x9F" "e' --prompt 'Weiter? \xC3\xBC' --title 'T\xC3\xBCtel' --info 'I'",
       [](const Record& r, const std::string& t) {
         // With these texts given, flags holds exactly 0x10.
         EXPECT_EQ(r.flags, 0x10);
         // Five strings, each ending in a terminator: folder, an empty second string, prompt,
         // title and info. The bytes add up as 8 + 1, 0 + 1, 9 + 1, 5 + 1 and 1 + 1, which makes
         // 28.
         EXPECT_EQ(t, std::string("C:\\Gr\x81\xE1" "e\0\0Weiter? \xFC\0T\xFCtel\0I\0", 28));
       }},
      {"--title ''", [&](const Record& r, const std::string& t) {
         // An empty --title still sets 0x10, while every tail string stays empty.
         EXPECT_EQ(r.flags, 0x10);
         EXPECT_EQ(t, none);
       }},
      {"--no-self-crc", [](const Record& r, const std::string&) { EXPECT_EQ(r.selfCrc, 0u); }},
      {"--no-end-check", [](const Record& r, const std::string&) { EXPECT_EQ(r.endRecordOffset, 0u); }},
      {"--incomplete", [](const Record& r, const std::string&) { EXPECT_EQ(r.complete, 0); }},
      {"--no-tail", [](const Record& r, const std::string& t) {
         // With --no-tail, the record stores 0 as tailStart and no tail bytes are written.
         EXPECT_EQ(r.tailStart, 0u);
         EXPECT_EQ(t, "");
       }},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove(dir_ / "out.exe");
    RunResult made = Kxmake(SmallStub() + c.args + " -o out.exe a.zip");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string file = ReadFile(dir_ / "out.exe");
    Record r = FindRecord(file);
    // --no-self-crc leaves 0, which is not compared.
    if (r.selfCrc) {
      EXPECT_EQ(r.selfCrc, PrefixCrc(file, r));
    }
    // The tail runs from tailStart up to where the archive begins.
    std::string tail = r.tailStart ? file.substr(r.tailStart, r.zipStart - r.tailStart) : "";
    // The tail (or, without one, the archive) begins right behind the program.
    EXPECT_EQ(r.tailStart ? r.tailStart : r.zipStart, fs::file_size(dir_ / "stub.bin"));
    c.check(r, tail);
    // The archive starts with a local header right at zipStart.
    EXPECT_EQ(Get32(file, r.zipStart), 0x04034B50u);
  }
}

TEST_F(Finished, InfoPrintsTheRecordAndTheTail) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip not installed";
  MakeTree();
  ASSERT_EQ(Run("cd tree && zip -qr ../a.zip .").status, 0);
  // Without --stub: the extractor program beside kxmake (or in the build tree).
  ASSERT_EQ(Kxmake("--folder . --info 'Hilfe f\xC3\xBCr alle' --auto -o out.exe a.zip").status, 0);
  // info reads the file back. It reports whether the stored CRC matches and whether an end record
  // lies at the stored offset, names the auto setting and quotes the info text in UTF-8.
  RunResult info = Kxmake("info out.exe");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("(matches)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("(end record found)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find(" auto"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"Hilfe f\xC3\xBCr alle\""), std::string::npos) << info.out;
}

}  // namespace
}  // namespace kxtest
