// Finished files run end to end on a scripted screen: what the user sees and
// what lands on disk.
#include <cstring>

#include "extract/e2e/program_fixture.h"
#include "extract/fake/zip_writer.h"
#include "support/file_tree.h"
#include "support/wrong_password.h"

namespace e2e {
namespace {

using ziptest::Entry;

const std::string kReadError =
    "Fehler beim Lesen von C:\\SETUP.EXE. M\xC3\xB6gliche Ursache: Fehlerhafter Datentr\xC3\xA4ger oder "
    "Datei\xC3\xBC"
    "bertragungsfehler. <";

struct Writer {
  const char* name;
  const char* command;  // run in the source folder; writes ../a.zip
  const char* password;
};

class Writers : public ProgramRun, public ::testing::WithParamInterface<Writer> {
 protected:
  // Nested folders, an empty one, empty and large files; times on even seconds.
  void MakeSource() {
    fs::path src = dir_ / "src";
    fs::create_directories(src / "docs/tief/tiefer");
    fs::create_directories(src / "leer");
    std::string big;
    for (unsigned i = 0; i < 300000; ++i) big += static_cast<char>((i * 7919u) % 251);
    Spill(src / "big.bin", big);
    Spill(src / "docs/readme.txt", "Lies mich.\n");
    Spill(src / "docs/tief/tiefer/text.txt", std::string(5000, 'w') + "ende");
    Spill(src / "docs/null.dat", "");
    std::string touch = "cd " + Quote(src.string()) + " && find . -type f -exec touch -d '2021-06-15 10:20:30' {} +";
    ASSERT_EQ(std::system(touch.c_str()), 0);
  }
};

TEST_P(Writers, ExtractLikeUnzip) {
  const Writer& writer = GetParam();
  MakeSource();
  std::string make = "cd " + Quote((dir_ / "src").string()) + " && (" + writer.command + ") >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  std::string unzip = "unzip -q " + std::string(writer.password ? std::string("-P ") + writer.password : "") + " " +
                      Quote((dir_ / "a.zip").string()) + " -d " + Quote((dir_ / "expected").string());
  ASSERT_EQ(std::system(unzip.c_str()), 0);
  Make(dir_ / "a.zip");

  std::string script = writer.password ? std::string("type 402 ") + writer.password + "\nclick 1\n" : "";
  Outcome outcome = RunAuto(script);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.All();
  EXPECT_TRUE(outcome.Boxes().empty()) << outcome.BoxTexts();

  sfxtest::ExpectSameTree(sfxtest::ReadFileTree(dir_ / "expected"), sfxtest::ReadFileTree(Out()), outcome.All());
}

INSTANTIATE_TEST_SUITE_P(
    Archives, Writers,
    ::testing::Values(Writer{"zip", "zip -q -r ../a.zip .", nullptr},
                      Writer{"zip_stored", "zip -q -r -0 ../a.zip .", nullptr},
                      Writer{"zip_encrypted", "zip -q -r -P Geheim ../a.zip .", "Geheim"},
                      Writer{"sevenzip", "7z a -tzip -bd ../a.zip .", nullptr},
                      Writer{"sevenzip_encrypted", "7z a -tzip -pGeheim -bd ../a.zip .", "Geheim"},
                      Writer{"bsdtar", "bsdtar --format zip -cf ../a.zip .", nullptr},
                      Writer{"bsdtar_streamed", "bsdtar --format zip -cf - . | cat > ../a.zip", nullptr},
                      Writer{"python_streamed",
                             "python3 -c \"import zipfile,os,sys\nwith zipfile.ZipFile(sys.stdout.buffer,'w',zipfile."
                             "ZIP_DEFLATED) as z:\n for r,d,f in sorted(os.walk('.')):\n  for n in sorted(d):\n   "
                             "z.write(os.path.join(r,n))\n  for n in sorted(f):\n   p=os.path.join(r,n)\n   with "
                             "open(p,'rb') as i, z.open(zipfile.ZipInfo.from_file(p),'w') as o: o.write(i.read())\" | "
                             "cat > ../a.zip",
                             nullptr}),
    [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

class Flows : public ProgramRun {
 protected:
  void MakeFrom(const std::vector<Entry>& entries, const std::string& options = "") {
    Spill(dir_ / "a.zip", ziptest::Build(entries));
    Make(dir_ / "a.zip", options);
  }
};

TEST_F(Flows, PasswordRightWrongAndCancelled) {
  Spill(dir_ / "src/geheim.txt", "streng geheim");
  ASSERT_EQ(std::system(("cd " + Quote((dir_ / "src").string()) + " && zip -q -P Kennwort ../a.zip geheim.txt").c_str()), 0);
  Make(dir_ / "a.zip");

  std::string wrongPassword = sfxtest::WrongPasswordFor(Slurp(dir_ / "a.zip"), "Falsch");
  Outcome wrong = RunAuto("type 402 " + wrongPassword + "\nclick 1\nanswer IDOK\n");
  EXPECT_EQ(wrong.exitCode, 0);
  EXPECT_EQ(wrong.LastBox(), "Falsches Kennwort angegeben");
  EXPECT_FALSE(fs::exists(Out() / "geheim.txt"));

  // A cancelled password dialog starts no run; the dialog waits and is closed.
  Outcome cancelled = RunAuto("click 2\nclick 2\n");
  EXPECT_EQ(cancelled.exitCode, 0) << cancelled.All();
  EXPECT_TRUE(cancelled.Boxes().empty()) << cancelled.BoxTexts();
  EXPECT_FALSE(fs::exists(Out() / "geheim.txt"));

  Outcome right = RunAuto("type 402 Kennwort\nclick 1\n");
  EXPECT_EQ(right.exitCode, 0) << right.All();
  EXPECT_EQ(Slurp(Out() / "geheim.txt"), "streng geheim");
}

TEST_F(Flows, WrongCrcNamesBothValues) {
  MakeFrom({{.name = "x.txt", .data = "payload", .crcDelta = 1}});
  Outcome outcome = RunAuto("answer IDOK\n");
  char expected[300];
  unsigned crc = ziptest::Crc("payload");
  std::snprintf(expected, sizeof expected,
                "ZIP besch\xC3\xA4" "digt: Datei C:\\OUT\\x.txt: Fehlerhafte Pr\xC3\xBC" "fsumme %08x (sollte %08x sein). "
                "M\xC3\xB6gliche Ursache: Datei\xC3\xBC" "bertragungsfehler.",
                crc, crc + 1);
  EXPECT_EQ(outcome.LastBox(), expected) << outcome.All();
  EXPECT_EQ(Slurp(Out() / "x.txt"), "payload");
}

// A finished file cut anywhere inside its archive fails with the read-error
// code of the read that came back short.
TEST_F(Flows, EveryTruncationGivesItsReadErrorCode) {
  ziptest::Layout layout;
  std::string zip = ziptest::Build({{.name = "name.txt", .data = "0123456789"}}, &layout);
  Spill(dir_ / "a.zip", zip);
  Make(dir_ / "a.zip", "--no-end-check");
  std::string finished = Slurp(C() / "SETUP.EXE");
  size_t zipStart = finished.size() - zip.size();
  ASSERT_EQ(finished.substr(zipStart, 4), "PK\3\4");
  auto codeForCut = [&](size_t cut) {
    if (cut < 4) return 12;
    if (cut < 30) return 4;
    if (cut < 38) return 1;
    if (cut < 48) return 2;
    if (cut < layout.centralStart + 4) return 12;
    if (cut < layout.centralStart + 46) return 6;
    if (cut < layout.endStart) return 1;
    if (cut < layout.endStart + 4) return 12;
    return 7;
  };
  // One cut inside each record part, and both edges of each.
  std::vector<size_t> cuts = {0, 2, 4, 20, 29, 30, 37, 38, 40, 47, 48, 50};
  for (size_t at : {layout.centralStart + 4, layout.centralStart + 45, layout.centralStart + 46, layout.endStart,
                    layout.endStart + 4, layout.endStart + 21})
    cuts.push_back(at);
  for (size_t cut : cuts) {
    fs::remove_all(Out());
    Spill(C() / "SETUP.EXE", finished.substr(0, zipStart + cut));
    fs::permissions(C() / "SETUP.EXE", fs::perms::owner_all);
    Outcome outcome = RunAuto("answer IDOK\n");
    EXPECT_EQ(outcome.LastBox(), kReadError + std::to_string(codeForCut(cut)) + ">") << "cut at " << cut;
  }
}

TEST_F(Flows, OverwriteQuestion) {
  MakeFrom({{.name = "a.txt", .data = "neu"}, {.name = "b.txt", .data = "neu"}, {.name = "c.txt", .data = "neu"}});
  Spill(Out() / "a.txt", "alt");
  Spill(Out() / "b.txt", "alt");
  Spill(Out() / "c.txt", "alt");
  Outcome outcome = RunAuto("answer IDNO\nanswer IDYES\nanswer IDCANCEL\n");
  ASSERT_EQ(outcome.Boxes().size(), 3u) << outcome.All();
  EXPECT_EQ(outcome.Boxes()[0].text, "Datei C:\\OUT\\a.txt ist bereits vorhanden. \xC3\x9C" "berschreiben ?");
  EXPECT_EQ(outcome.Boxes()[0].type, "3");
  EXPECT_EQ(Slurp(Out() / "a.txt"), "alt");
  EXPECT_EQ(Slurp(Out() / "b.txt"), "neu");
  EXPECT_EQ(Slurp(Out() / "c.txt"), "alt");
}

TEST_F(Flows, FileInUseIsSkipped) {
  // The running program itself is a loaded module.
  MakeFrom({{.name = "SETUP.EXE", .data = "overwritten?"}, {.name = "b.txt", .data = "b"}});
  std::string before = Slurp(C() / "SETUP.EXE");
  Outcome outcome = Run("C:\\", "answer IDOK\n");
  ASSERT_FALSE(outcome.Boxes().empty()) << outcome.All();
  EXPECT_EQ(outcome.Boxes()[0].text,
            "Datei C:\\SETUP.EXE wird vom System verwendet. Datei wird \xC3\xBC" "bersprungen ...");
  EXPECT_EQ(Slurp(C() / "SETUP.EXE"), before);
  EXPECT_EQ(Slurp(C() / "b.txt"), "b");
}

TEST_F(Flows, MissingDriveAndFolderThatCannotBeMade) {
  MakeFrom({{.name = "a/sub/b.txt", .data = "x"}});
  Outcome missing = Run("Q:\\OUT", "answer IDOK\n");
  EXPECT_EQ(missing.LastBox(), "Laufwerk Q: ist ein ung\xC3\xBCltiges Laufwerk, Unzip-Vorgang wurde abgebrochen.")
      << missing.All();

  Spill(Out() / "a", "a file where a folder should go");
  Outcome blocked = RunAuto("answer IDOK\n");
  EXPECT_EQ(blocked.LastBox(), "Konnte C:\\OUT\\a\\sub nicht erstellen - Unzip-Vorgang wird abgebrochen") << blocked.All();
}

TEST_F(Flows, FullDisk) {
  // Drive D: is the host's device folder; its file "full" refuses every write.
  MakeFrom({{.name = "full", .data = std::string(5000, 'f')}}, "--overwrite");
  Outcome outcome = Run("D:\\", "answer IDOK\n", "[drive D]\npath = /dev\ntype = fixed\n");
  EXPECT_EQ(outcome.LastBox(),
            "Fehler beim Schreiben von D:\\full. M\xC3\xB6gliche Ursache: Datentr\xC3\xA4ger voll.")
      << outcome.All();
}

TEST_F(Flows, CancelQuestionDuringTheRun) {
  std::string data(200000, 'c');
  MakeFrom({{.name = "gross.txt", .data = data}, {.name = "danach.txt", .data = "d"}});
  Outcome goesOn = RunAuto("poll click 2\nanswer IDNO\n");
  EXPECT_EQ(goesOn.exitCode, 0);
  ASSERT_EQ(goesOn.Boxes().size(), 1u) << goesOn.All();
  EXPECT_EQ(goesOn.Boxes()[0].text, "Unzip-Vorgang abbrechen ?");
  EXPECT_EQ(Slurp(Out() / "danach.txt"), "d");

  fs::remove_all(Out());
  Outcome stopped = RunAuto("poll click 2\nanswer IDYES\n");
  ASSERT_EQ(stopped.Boxes().size(), 1u) << stopped.All();
  EXPECT_NE(stopped.All().find("\"event\":\"dialog_end\""), std::string::npos) << stopped.All();
  EXPECT_FALSE(fs::exists(Out() / "danach.txt"));
}

TEST_F(Flows, EscapingNamesAndLinks) {
  MakeFrom({{.name = "../ausserhalb.txt", .data = "1"},
            {.name = "a/../../tief.txt", .data = "2"},
            {.name = "/wurzel.txt", .data = "3"},
            {.name = "C:laufwerk.txt", .data = "4"}});
  Outcome outcome = RunAuto();
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.Boxes().empty()) << outcome.BoxTexts();
  EXPECT_EQ(Slurp(Out() / "__/ausserhalb.txt"), "1");
  EXPECT_EQ(Slurp(Out() / "a/__/__/tief.txt"), "2");
  EXPECT_EQ(Slurp(Out() / "wurzel.txt"), "3");
  EXPECT_EQ(Slurp(Out() / "laufwerk.txt"), "4");
  EXPECT_FALSE(fs::exists(C() / "ausserhalb.txt"));
  EXPECT_FALSE(fs::exists(C() / "tief.txt"));

  fs::create_directories(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", Out() / "link");
  MakeFrom({{.name = "link/x.txt", .data = "x"}});
  Outcome linked = RunAuto("answer IDOK\n");
  EXPECT_EQ(linked.LastBox(), "Konnte C:\\OUT\\link nicht erstellen - Unzip-Vorgang wird abgebrochen") << linked.All();
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere/x.txt"));

  fs::create_symlink(dir_ / "elsewhere/target.txt", Out() / "file.txt");
  MakeFrom({{.name = "file.txt", .data = "x"}});
  Outcome fileLink = RunAuto("answer IDOK\n");
  EXPECT_EQ(fileLink.LastBox(), "Ausgabe-Datei kann nicht erstellt werden: C:\\OUT\\file.txt") << fileLink.All();
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere/target.txt")) << fileLink.All();

  // A target folder that is itself a link is the user's choice.
  MakeFrom({{.name = "y.txt", .data = "y"}});
  Outcome throughLink = Run("C:\\OUT\\link", "");
  EXPECT_EQ(throughLink.exitCode, 0) << throughLink.All();
  EXPECT_EQ(Slurp(dir_ / "elsewhere/y.txt"), "y");
}

TEST_F(Flows, SpannedSetOverThreeDisks) {
  std::string data;
  for (unsigned i = 0; i < 40000; ++i) data += static_cast<char>((i * 2654435761u) >> 24);
  Spill(dir_ / "a.zip", ziptest::Build({{.name = "eins.bin", .data = data},
                                        {.name = "zwei.bin", .data = data.substr(0, 30000)},
                                        {.name = "drei.txt", .data = "drei"}}));
  std::string make = Quote(KX_KXMAKE_PATH) + " --stub " + Quote(KX_KXSFX_PATH) + " --span 30K --disks " +
                     Quote((dir_ / "set").string()) + " -o " + Quote((dir_ / "SETUP.EXE").string()) + " " +
                     Quote((dir_ / "a.zip").string()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ASSERT_TRUE(fs::exists(dir_ / "set/disk3"));
  const std::string drive = "[drive A]\ntype = removable\nset = " + (dir_ / "set").string() + "\ndisk = 1\n";
  fs::path program = dir_ / "set/disk1/SETUP.EXE";

  // Disk 2 asked for and given; then disk 3 asked for, disk 1 given by mistake, then disk 3.
  Outcome swapped = Run("C:\\OUT", "disk 2\nanswer IDOK\ndisk 1\nanswer IDOK\ndisk 3\nanswer IDOK\n", drive, program);
  EXPECT_EQ(swapped.exitCode, 0) << swapped.All();
  EXPECT_EQ(Slurp(Out() / "eins.bin"), data);
  EXPECT_EQ(Slurp(Out() / "zwei.bin"), data.substr(0, 30000));
  EXPECT_EQ(Slurp(Out() / "drei.txt"), "drei");
  auto boxes = swapped.Boxes();
  ASSERT_GE(boxes.size(), 3u) << swapped.All();
  EXPECT_EQ(boxes[0].text, "Bitte legen Sie Diskette 2 in das Laufwerk A: ein.");
  EXPECT_EQ(boxes.back().text, "Bitte legen Sie Diskette 3 in das Laufwerk A: ein.");

  // Disk 3 without a label: accepted by Ignore.
  fs::remove_all(Out());
  fs::remove(dir_ / "set/disk3/.label");
  Outcome unlabelled = Run("C:\\OUT", "disk 2\nanswer IDOK\ndisk 3\nanswer IDOK\nanswer IDIGNORE\n", drive, program);
  EXPECT_EQ(unlabelled.exitCode, 0) << unlabelled.All();
  EXPECT_NE(unlabelled.All().find("fehlt oder hat eine falsche Bezeichnung"), std::string::npos) << unlabelled.All();
  EXPECT_EQ(Slurp(Out() / "drei.txt"), "drei");
}

}  // namespace
}  // namespace e2e
