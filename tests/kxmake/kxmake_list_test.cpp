// kxmake list and test on finished files, damaged ones and spanned sets, and
// the command line's manners (help, version, exit codes, --).
#include "kxmake_fixture.h"

namespace kxtest {
namespace {

// Scratch fixture with one added helper, Made, which each test here uses to get a finished file
// built from the test tree.
class Inspect : public Scratch {
 protected:
  // A finished file from the test tree, made with the real program.
  std::string Made(const std::string& options = "") {
    MakeTree();
    // The extractor at KX_KXSFX_PATH serves as the stub. Extra options go between it and -o, and
    // the result lands as out.exe in the scratch folder.
    RunResult r = Kxmake("--stub " + Quote(KX_KXSFX_PATH) + " " + options + " -o out.exe tree");
    // EXPECT rather than ASSERT: a failed build is reported, and the caller still gets whatever
    // out.exe holds.
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFile(dir_ / "out.exe");
  }
};

TEST_F(Inspect, TestFindsAFlippedByteInAnEntryAndInTheProgram) {
  const std::string file = Made();
  RunResult good = Kxmake("test out.exe");
  // The untouched file must pass first, so each later failure comes from the one flipped byte
  // alone.
  ASSERT_EQ(good.status, 0) << good.err << good.out;

  const Record r = FindRecord(file);
  // The stored, incompressible entry's data lies 30 bytes and its name behind its header.
  size_t noise = file.find("sub/noise.bin", r.zipStart);
  ASSERT_NE(noise, std::string::npos);
  struct Case {
    const char* what;
    size_t at;
    const char* message;
  };
  // noise + 13 skips the 13-byte name, and 1000 more lands inside the stored data. Damage to the
  // program bytes or to the settings tail is caught by the self-check, not by an entry CRC.
  const Case cases[] = {
      {"inside an entry", noise + 13 + 1000, "entry \"sub/noise.bin\": CRC-32 is"},
      {"inside the program", 1000, "self-check"},
      {"inside the settings tail", r.tailStart, "self-check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = file;
    // XOR with 0x20 flips one bit, so the byte differs from its original whatever its value.
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x20);
    WriteFile(dir_ / "bad.exe", damaged);
    RunResult t = Kxmake("test bad.exe");
    // Status 1 marks a failed check, as against 2 for a command line that cannot be acted on.
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find(c.message), std::string::npos) << t.err;
  }
}

TEST_F(Inspect, DamagedInputGetsAClearMessageNeverACrash) {
  const std::string file = Made();
  const Record r = FindRecord(file);
  // Returns a copy of the file with a 32-bit little-endian value written at the given offset
  // inside the configuration record.
  auto with32 = [&](size_t field, uint32_t value) {
    std::string f = file;
    for (int i = 0; i < 4; ++i) f[r.at + field + i] = static_cast<char>(value >> (8 * i));
    return f;
  };
  std::string hugeName = file;
  // Offset 26 of a local header is the low byte of its name length. 0xFF there makes the length at
  // least 255, over the limit of 200.
  hugeName[r.zipStart + 26] = '\xFF';  // name length of the first local header
  std::string hugeSize = file;
  // Bytes 18 to 21 become 0xFFFFFFFF, a compressed size far larger than the file, so reading the
  // entry runs past its end.
  for (int i = 0; i < 4; ++i) hugeSize[r.zipStart + 18 + i] = '\xFF';  // compressed size
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
    bool listFails = true;  // list reads only the archive, not the program's checks
  };
  // Cutting at r.at + 20 ends the file inside the record. The field at offset 12 is ZipStart and
  // the one at offset 20 is the end record offset, as the case names show.
  const Case cases[] = {
      {"not a finished file", "just text\n", "not a finished self-extracting file"},
      {"cut inside the record", file.substr(0, r.at + 20), "not a finished self-extracting file"},
      {"cut inside the archive", file.substr(0, r.zipStart + 500), "cut short"},
      {"ZipStart behind the end", with32(12, 0xFFFFFFF0), "ZipStart lies behind the end of the file"},
      {"end record offset near 4 GiB", with32(20, 0xFFFFFFFE), "end record: not where", false},
      {"name longer than 200", hugeName, "longer than 200"},
      {"compressed size of 4 GiB", hugeSize, "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_ / "bad.exe", c.bytes);
    for (const char* command : {"list", "test"}) {
      RunResult t = Kxmake(std::string(command) + " bad.exe");
      // test fails on every one of these inputs. list fails unless the case clears listFails, and
      // then only its exit status of 0 is checked.
      bool fails = c.listFails || command == std::string("test");
      EXPECT_EQ(t.status, fails ? 1 : 0) << command << "\n" << t.out << t.err;
      if (fails) {
        EXPECT_NE(t.err.find(c.message), std::string::npos) << command << "\n" << t.err;
      }
    }
  }
}

TEST_F(Inspect, SpannedSetsAreTestedFromTheirFolder) {
  MakeTree();
  for (const char* layout : {"", "--span-exe"}) {
    // An empty layout is the default set, whose disks hold ZIP parts.
    SCOPED_TRACE(layout[0] ? layout : "ZIP parts");
    // Cleared each round so the second layout does not meet the first one's disks.
    fs::remove_all(dir_ / "set");
    RunResult made = Kxmake("--stub " + Quote(KX_KXSFX_PATH) + " --span 9K --disks set " + layout + " -o SETUP.EXE tree");
    ASSERT_EQ(made.status, 0) << made.err;
    // At 9K per disk the tree needs at least three disks, which the cut below relies on.
    ASSERT_TRUE(fs::exists(dir_ / "set/disk3"));
    RunResult t = Kxmake("test set");
    EXPECT_EQ(t.status, 0) << t.err << t.out;
    // The set can be tested both by its folder and by the program on its first disk.
    EXPECT_EQ(Kxmake("test set/disk1/SETUP.EXE").status, 0);
    RunResult list = Kxmake("list set");
    EXPECT_NE(list.out.find("sub/noise.bin"), std::string::npos) << list.out << list.err;
    // A set missing its last disks fails.
    fs::remove_all(dir_ / "set/disk3");
    RunResult cut = Kxmake("test set");
    EXPECT_EQ(cut.status, 1) << cut.out;
  }
}

TEST_F(Inspect, CommandLineManners) {
  struct Case {
    const char* args;
    int status;
    const char* out;  // in standard output
    const char* err;  // in standard error
  };
  const Case cases[] = {
      {"--help", 0, "usage: kxmake", ""},
      {"", 2, "", "nothing to do"},
      {"--frobnicate", 2, "", "unknown option --frobnicate"},
      {"-o x.exe", 2, "", "nothing to pack"},
      {"tree", 2, "", "no output given"},
      {"--password=geheim -o x.exe tree", 2, "", "--password takes no value"},
      {"--password-fd 3 -o x.exe tree", 2, "", "--password-fd needs --password"},
      {"--password-fd x --password -o x.exe tree", 2, "", "not a file descriptor number"},
      {"list", 2, "", "usage: kxmake list"},
      {"test a b", 2, "", "usage: kxmake test"},
      {"list nothing-here", 1, "", "cannot open file nothing-here"},
      {"-o tree/text.txt tree/text.txt", 1, "", "tree/text.txt is the file being written"},
  };
  // The tree exists so that cases naming it get past argument parsing to their own checks.
  MakeTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    RunResult r = Kxmake(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // An empty expected text matches at position 0, so "" checks nothing in that stream.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // A failing run writes nothing at all to standard output.
    if (c.status != 0) {
      EXPECT_EQ(r.out, "");
    }
  }

  RunResult version = Kxmake("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("kxmake " KX_VERSION), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("(kxsfx " KX_VERSION ")"), std::string::npos) << version.out;
  // The extractor itself answers --version with exactly its name and version on one line.
  RunResult bare = Run(Quote(KX_KXSFX_PATH) + " --version");
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.out, "kxsfx " KX_VERSION "\n");

  // After -- a name that looks like an option is an input.
  WriteFile(dir_ / "-x.txt", "x");
  // "--" ends the options, so -x.txt is taken as an input file.
  RunResult dashed = Kxmake("--stub " + Quote(KX_KXSFX_PATH) + " -o out.exe -- -x.txt");
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_NE(Kxmake("list out.exe").out.find("-x.txt"), std::string::npos);
}

}  // namespace
}  // namespace kxtest
