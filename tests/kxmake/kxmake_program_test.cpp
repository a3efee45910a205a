// Finished files from kxmake run by the extractor program: the settings the
// builder wrote reach the program, and a spanned set with .EXE parts and
// encrypted entries extracts across its disks.
#include <set>

#include "support/program_fixture.h"

namespace sfxtest {
namespace {

namespace fs = std::filesystem;

// Fixture for running finished files in the extractor program. MakeSource writes the input tree,
// and Zip packs it with the zip tool into a.zip.
class BuiltFiles : public ProgramFixture {
 protected:
  void MakeSource() {
    std::string noise;
    uint32_t x = 99;
    // A linear congruential generator seeded with 99 keeps each state's top byte and gives 40000
    // bytes that compress poorly. noise_ keeps them for comparison after extraction.
    for (int i = 0; i < 40000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    noise_ = noise;
    Spill(dir_ / "src/noise.bin", noise);
    Spill(dir_ / "src/sub/text.txt", std::string(3000, 't'));
    Spill(dir_ / "src/Gr\xC3\xBC\xC3\x9F" "e.txt", "Hallo\n");
  }
  bool Zip(const std::string& options) {
    // Piping through cat gives zip a pipe it cannot seek back into, so it streams its entries. The
    // result is true when the shell reports success.
    std::string command = "cd " + Quote((dir_ / "src").string()) + " && zip -qr " + options + " - . | cat > " +
                          Quote((dir_ / "a.zip").string());
    return std::system(command.c_str()) == 0;
  }
  std::string noise_;
};

TEST_F(BuiltFiles, StartupPromptAndTitleFromTheTail) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip not installed";
  MakeSource();
  ASSERT_TRUE(Zip(""));
  Make(dir_ / "a.zip", "--prompt 'Dateien f\xC3\xBCr Gr\xC3\xBC\xC3\x9F" "e entpacken?' --prompt-style yesno --title 'Mein Paket'");
  // The scripted run answers the yes/no prompt with IDYES.
  ProgramRun outcome = RunAuto("answer IDYES\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.All();
  auto boxes = outcome.Boxes();
  // The prompt must be the only box shown during the run.
  ASSERT_EQ(boxes.size(), 1u) << outcome.All();
  EXPECT_EQ(boxes[0]["text"], "Dateien f\xC3\xBCr Gr\xC3\xBC\xC3\x9F" "e entpacken?");
  EXPECT_NE(outcome.All().find("\"caption\":\"Mein Paket\""), std::string::npos) << outcome.All();
  EXPECT_EQ(Slurp(Out() / "Gr\xC3\xBC\xC3\x9F" "e.txt"), "Hallo\n");
  // Comparing with == under EXPECT_TRUE keeps a failure from printing both 40000-byte strings.
  EXPECT_TRUE(Slurp(Out() / "noise.bin") == noise_);
}

TEST_F(BuiltFiles, EncryptedSetWithExeParts) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip not installed";
  MakeSource();
  ASSERT_TRUE(Zip("-P geheim"));  // streamed: encrypted entries with descriptors
  std::string make = Quote(KX_KXMAKE_PATH) + " --stub " + Quote(KX_KXSFX_PATH) + " --span 9K --span-exe --disks " +
                     Quote((dir_ / "set").string()) + " -o SETUP.EXE " + Quote((dir_ / "a.zip").string());
  ASSERT_EQ(std::system(make.c_str()), 0);

  // The run asks for every disk up to the one where the central directory begins.
  int disks = 0;
  for (int d = 1; fs::exists(dir_ / "set" / ("disk" + std::to_string(d))); ++d) {
    std::string part = Slurp(dir_ / "set" / ("disk" + std::to_string(d)) / "SETUP.EXE");
    disks = d;
    // On disk 1 the search starts behind the program's size, because the program's own bytes might
    // contain the signature.
    size_t archive = d == 1 ? fs::file_size(KX_KXSFX_PATH) : 0;  // the program's code may hold the bytes too
    // PK\x01\x02 begins a central directory header. The first disk holding one is the last disk
    // the run must ask for.
    if (part.find(std::string("PK\x01\x02", 4), archive) != std::string::npos) break;
  }
  ASSERT_GE(disks, 3);
  std::string script = "type 402 geheim\nclick 1\n";
  // Each later disk is inserted in order, and its prompt is answered with IDOK.
  for (int d = 2; d <= disks; ++d) script += "disk " + std::to_string(d) + "\nanswer IDOK\n";
  // Drive A is a removable drive reading from the set folder, with disk 1 in it at the start.
  const std::string drive = "[drive A]\ntype = removable\nset = " + (dir_ / "set").string() + "\ndisk = 1\n";
  ProgramRun outcome = Run("C:\\OUT", script, drive, dir_ / "set/disk1/SETUP.EXE");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.All();
  // One box appears per disk change, none for the first disk.
  EXPECT_EQ(outcome.Boxes().size(), static_cast<size_t>(disks - 1)) << outcome.BoxTexts();
  EXPECT_TRUE(Slurp(Out() / "noise.bin") == noise_);
  EXPECT_EQ(Slurp(Out() / "sub/text.txt"), std::string(3000, 't'));
  EXPECT_EQ(Slurp(Out() / "Gr\xC3\xBC\xC3\x9F" "e.txt"), "Hallo\n");
}

}  // namespace
}  // namespace sfxtest
