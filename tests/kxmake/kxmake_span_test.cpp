// Spanned sets: disk folders with labels and part files, laid out so that
// the extractor's reading rules carry it across every disk end.
#include <set>

#include "extractor_walk.h"
#include "kxmake_fixture.h"

namespace kxtest {
namespace {

// Scratch fixture that reads a spanned set back from the set folder.
class Spanned : public Scratch {
 protected:
  // The part files of the set in disk order, and the finished program.
  std::vector<std::string> ReadSet(bool exeParts, std::string& program) {
    std::vector<std::string> parts;
    // Disks are read from disk1 upward until a folder is missing.
    for (int d = 1; fs::exists(dir_ / "set" / ("disk" + std::to_string(d))); ++d) {
      fs::path disk = dir_ / "set" / ("disk" + std::to_string(d));
      char label[32];
      // Every disk folder carries a .label file such as "PKBACK# 001" and a newline, with the disk
      // number in three digits.
      std::snprintf(label, sizeof label, "PKBACK# %03d\n", d);
      EXPECT_EQ(ReadFile(disk / ".label"), label);
      // With exe parts, each disk holds a SETUP.EXE and no SETUP.ZIP. Otherwise only disk 1 holds
      // SETUP.EXE, and every disk holds SETUP.ZIP.
      if (exeParts) {
        EXPECT_FALSE(fs::exists(disk / "SETUP.ZIP"));
        parts.push_back(ReadFile(disk / "SETUP.EXE"));
        if (d == 1) program = parts.back();
      } else {
        EXPECT_EQ(fs::exists(disk / "SETUP.EXE"), d == 1) << "disk " << d;
        if (d == 1) program = ReadFile(disk / "SETUP.EXE");
        parts.push_back(ReadFile(disk / "SETUP.ZIP"));
      }
    }
    return parts;
  }
};

TEST_F(Spanned, EveryDiskEndIsCrossedTheWayTheExtractorReads) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip not installed";
  MakeTree();
  // Streamed and encrypted: descriptors and encryption headers near disk ends.
  ASSERT_EQ(Run("cd tree && zip -qr -P geheim - . | cat > ../enc.zip").status, 0);
  ASSERT_EQ(Run("cd tree && zip -qr ../plain.zip .").status, 0);
  for (const char* input : {"enc.zip", "plain.zip"}) {
    for (bool exe : {false, true}) {
      // 2 inputs, 2 layouts and 4 sizes make 16 sets, each of which must need more than two disks.
      for (int span : {1024, 1500, 4096, 7777}) {
        SCOPED_TRACE(std::string(input) + (exe ? " --span-exe " : " ") + std::to_string(span));
        fs::remove_all(dir_ / "set");
        RunResult made = Kxmake(SmallStub() + "--span " + std::to_string(span) + " --disks set" + (exe ? " --span-exe" : "") +
                                " -o SETUP.EXE " + input);
        ASSERT_EQ(made.status, 0) << made.err;
        std::string program;
        std::vector<std::string> parts = ReadSet(exe, program);
        ASSERT_GT(parts.size(), 2u);
        Record r = FindRecord(program);
        // 0x10 is set on every spanned set, and 0x80 only with exe parts.
        EXPECT_EQ(r.flags2 & 0x90, exe ? 0x90 : 0x10);
        EXPECT_EQ(bool(r.flags2 & 1), std::string(input) == "enc.zip");
        // A spanned set stores no end record offset.
        EXPECT_EQ(r.endRecordOffset, 0u);
        EXPECT_EQ(r.selfCrc, PrefixCrc(program, r));
        // With exe parts the archive starts inside disk 1's program. Without them the program ends
        // exactly at zipStart.
        EXPECT_EQ(exe ? program.size() > r.zipStart : program.size() == r.zipStart, true);
        size_t start = exe ? r.zipStart : 0;
        // The first part's archive begins with the spanning signature PK\x07\x08.
        EXPECT_EQ(parts[0].substr(start, 4), std::string("PK\x07\x08", 4));
        for (size_t d = 0; d < parts.size(); ++d)
          EXPECT_LE(parts[d].size() - (d == 0 ? start : 0), static_cast<size_t>(span)) << "disk " << d + 1;
        const std::string& last = parts.back();
        size_t end = last.rfind(std::string("PK\x05\x06", 4));
        ASSERT_NE(end, std::string::npos);
        // The end record's disk number counts from zero, so it equals the number of parts minus
        // one.
        EXPECT_EQ(Get16(last, end + 4), parts.size() - 1);

        std::vector<WalkedEntry> walked;
        ASSERT_TRUE(ExtractorWalk(parts, start, true).Walk(walked));
        std::set<std::string> files;
        uint32_t total = 0;
        for (const WalkedEntry& e : walked) {
          EXPECT_TRUE(e.dataOk) << e.name;
          if (e.name.back() != '/') files.insert(e.name);
          total += e.uncompressedSize;
        }
        EXPECT_EQ(files, (std::set<std::string>{"text.txt", "sub/noise.bin", "sub/leer.txt", "Gr\x81\xE1" "e.txt"}));
        // totalSize is the sum of the uncompressed sizes of all entries, directories included.
        EXPECT_EQ(r.totalSize, total);
      }
    }
  }
}

// Many small entries put headers, encryption headers and descriptors right
// at the disk ends for some of the sizes.
TEST_F(Spanned, HeadersAndDescriptorsNeverRunOverADiskEnd) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip not installed";
  uint32_t x = 7;
  // Sixty files of i * 7 + 1 bytes each: 1, 8, 15 and so on up to 414.
  for (int i = 0; i < 60; ++i) {
    std::string content;
    for (int k = 0; k < i * 7 + 1; ++k) content += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    WriteFile(dir_ / "many" / ("f" + std::to_string(i)), content);
  }
  // -0 stores without compression, so each entry's size follows its content size directly.
  ASSERT_EQ(Run("cd many && zip -qr -0 -P geheim - . | cat > ../many.zip").status, 0);
  // Forty neighbouring span sizes move each disk end one byte at a time across headers and
  // descriptors.
  for (int span = 1024; span < 1064; ++span) {
    SCOPED_TRACE(span);
    fs::remove_all(dir_ / "set");
    RunResult made = Kxmake(SmallStub() + "--span " + std::to_string(span) + " --disks set -o SETUP.EXE many.zip");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string program;
    std::vector<std::string> parts = ReadSet(false, program);
    std::vector<WalkedEntry> walked;
    ASSERT_TRUE(ExtractorWalk(parts, 0, true).Walk(walked));
    // The many folder holds files only, so there are exactly 60 walked entries.
    ASSERT_EQ(walked.size(), 60u);
    for (const WalkedEntry& e : walked) EXPECT_TRUE(e.dataOk) << e.name;
  }
}

TEST_F(Spanned, AnExistingSetIsNotOverwritten) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip not installed";
  MakeTree();
  ASSERT_EQ(Run("cd tree && zip -qr ../plain.zip .").status, 0);
  // The set folder already holds a disk with a file in it.
  WriteFile(dir_ / "set/disk1/old", "x");
  RunResult r = Kxmake("--span 4096 --disks set -o SETUP.EXE plain.zip");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("exists and is not empty"), std::string::npos) << r.err;
  // After the refusal, the existing disk's file is untouched.
  EXPECT_EQ(ReadFile(dir_ / "set/disk1/old"), "x");
}

}  // namespace
}  // namespace kxtest
