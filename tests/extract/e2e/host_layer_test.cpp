// What the host refuses or shares with the run: a folder that cannot be made,
// the program's own file under another spelling, and an entry passed over
// across the end of a disk.
#include "support/program_fixture.h"
#include "support/zip_writer.h"

namespace sfxtest {
namespace {

namespace fs = std::filesystem;

class HostLayer : public ProgramFixture {
 protected:
  void MakeFrom(const std::vector<ziptest::Entry>& entries) {
    Spill(dir_ / "a.zip", ziptest::Build(entries));
    Make(dir_ / "a.zip");
  }
};

const std::string kInUse = " wird vom System verwendet. Datei wird \xC3\xBC" "bersprungen ...";

TEST_F(HostLayer, AFolderTheHostRefusesIsNotCountedAsMade) {
  // The host refuses every new folder in /sys, even to root.
  MakeFrom({{.name = "neu/x.txt", .data = "x"}});
  ProgramRun refused = Run("D:\\", "answer IDOK\n", "[drive D]\npath = /sys\ntype = fixed\n");
  EXPECT_EQ(refused.LastBox(), "Konnte D:\\neu nicht erstellen - Unzip-Vorgang wird abgebrochen") << refused.All();

  // A file where the folder should go: the file that cannot be made is named.
  MakeFrom({{.name = "a/x.txt", .data = "x"}});
  Spill(Out() / "a", "a file where the folder should go");
  ProgramRun blocked = RunAuto("answer IDOK\n");
  EXPECT_EQ(blocked.LastBox(), "Ausgabe-Datei kann nicht erstellt werden: C:\\OUT\\a\\x.txt") << blocked.All();
}

TEST_F(HostLayer, TheProgramsOwnFileIsInUseWhateverItsSpelling) {
  MakeFrom({{.name = "SETUP.EXE.", .data = "trailing dot"},
            {.name = "setup.exe ", .data = "trailing blank"},
            {.name = "b.txt", .data = "b"}});
  const std::string before = Slurp(C() / "SETUP.EXE");
  ProgramRun spelled = Run("C:\\", "answer IDOK\nanswer IDOK\n");
  ASSERT_EQ(spelled.Boxes().size(), 2u) << spelled.All();
  EXPECT_EQ(spelled.Boxes()[0].at("text"), "Datei C:\\SETUP.EXE." + kInUse);
  EXPECT_EQ(spelled.Boxes()[1].at("text"), "Datei C:\\setup.exe " + kInUse);
  EXPECT_TRUE(Slurp(C() / "SETUP.EXE") == before) << "the running program's file is left alone";
  EXPECT_EQ(Slurp(C() / "b.txt"), "b");

  // The same folder by another drive, in host form: D: is the host's root.
  MakeFrom({{.name = "SETUP.EXE", .data = "overwritten?"}});
  const std::string rebuilt = Slurp(C() / "SETUP.EXE");
  ProgramRun hostForm = Run(C().string(), "answer IDOK\n", "[drive D]\npath = /\ntype = fixed\n[machine]\ncurrent = D:\\\n");
  ASSERT_EQ(hostForm.Boxes().size(), 1u) << hostForm.All();
  EXPECT_NE(hostForm.Boxes()[0].at("text").find(kInUse), std::string::npos) << hostForm.All();
  EXPECT_TRUE(Slurp(C() / "SETUP.EXE") == rebuilt) << "the running program's file is left alone";
}

TEST_F(HostLayer, PassingOverAnEntryAcrossADiskEndAsksForTheNextDisk) {
  std::string data;
  for (unsigned i = 0; i < 40000; ++i) data += static_cast<char>((i * 2654435761u) >> 24);
  Spill(dir_ / "a.zip", ziptest::Build({{.name = "eins.bin", .data = data}, {.name = "zwei.txt", .data = "zwei"}}));
  std::string make = Quote(KX_KXMAKE_PATH) + " --stub " + Quote(KX_KXSFX_PATH) + " --span 30K --disks " +
                     Quote((dir_ / "set").string()) + " -o " + Quote((dir_ / "SETUP.EXE").string()) + " " +
                     Quote((dir_ / "a.zip").string()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ASSERT_TRUE(fs::exists(dir_ / "set/disk2"));
  Spill(Out() / "eins.bin", "keep me");
  const std::string drive = "[drive A]\ntype = removable\nset = " + (dir_ / "set").string() + "\ndisk = 1\n";
  ProgramRun outcome = Run("C:\\OUT", "answer IDNO\ndisk 2\nanswer IDOK\n", drive, dir_ / "set/disk1/SETUP.EXE");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.All();
  auto boxes = outcome.Boxes();
  ASSERT_EQ(boxes.size(), 2u) << outcome.All();
  EXPECT_EQ(boxes[1].at("text"), "Bitte legen Sie Diskette 2 in das Laufwerk A: ein.");
  EXPECT_EQ(Slurp(Out() / "eins.bin"), "keep me");
  EXPECT_EQ(Slurp(Out() / "zwei.txt"), "zwei");
}

// On the machine that fits a Linux user, a run needs no Windows folder and
// so makes none, and leaves nothing in the host's temporary folder: it
// writes into its target folder only.
TEST_F(HostLayer, ARunWritesNothingButItsTarget) {
  MakeFrom({{.name = "x.txt", .data = "x"}});
  fs::create_directories(dir_ / "data");
  fs::create_directories(dir_ / "tmp");
  const fs::path target = dir_ / "ziel";
  std::string command = "cd " + Quote(dir_.string()) + " && env -u KORVEX_MACHINE XDG_DATA_HOME=" +
                        Quote((dir_ / "data").string()) + " TMPDIR=" + Quote((dir_ / "tmp").string()) +
                        " KORVEX_SCRIPT=/dev/null " +
                        Quote((C() / "SETUP.EXE").string()) + " -AUTO " + Quote(target.string()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Slurp(target / "x.txt"), "x");
  EXPECT_TRUE(fs::is_empty(dir_ / "data"));
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

}  // namespace
}  // namespace sfxtest
