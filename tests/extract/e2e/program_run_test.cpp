// Finished files run end to end on a scripted screen: what the user sees and
// what lands on disk.
#include <cstring>

#include "extract/run_cases.h"
#include "support/file_tree.h"
#include "support/program_fixture.h"
#include "support/wrong_password.h"
#include "support/zip_writers.h"

namespace sfxtest {
namespace {

namespace fs = std::filesystem;
using ziptest::Entry;

class Writers : public ProgramFixture, public ::testing::WithParamInterface<ZipWriter> {};

// WriteAndUnzip leaves a.zip, made by the writer, and a reference tree in expected. The finished
// file must produce the same tree in C:\OUT.
TEST_P(Writers, ExtractLikeUnzip) {
  const ZipWriter& writer = GetParam();
  WriteAndUnzip(writer, dir_);
  Make(dir_ / "a.zip");

  // For an encrypted archive the script types the password into control 402 and clicks button 1.
  // Otherwise no input is scripted.
  std::string script = writer.password ? std::string("type 402 ") + writer.password + "\nclick 1\n" : "";
  ProgramRun run = RunAuto(script);
  EXPECT_EQ(run.exitCode, 0) << run.All();
  // Any box, whether a question or an error, fails a clean run.
  EXPECT_TRUE(run.Boxes().empty()) << run.BoxTexts();

  ExpectSameTree(ReadFileTree(dir_ / "expected"), ReadFileTree(Out()), run.All());
}

INSTANTIATE_TEST_SUITE_P(FinishedFile, Writers, ::testing::ValuesIn(ZipWriters()), WriterName);

class Flows : public ProgramFixture {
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

  // WrongPasswordFor takes the archive's bytes and the word Falsch. The run shows the refusal box,
  // still exits 0 and writes nothing.
  std::string wrongPassword = sfxtest::WrongPasswordFor(Slurp(dir_ / "a.zip"), "Falsch");
  ProgramRun wrong = RunAuto("type 402 " + wrongPassword + "\nclick 1\nanswer IDOK\n");
  EXPECT_EQ(wrong.exitCode, 0);
  EXPECT_EQ(wrong.LastBox(), "Falsches Kennwort angegeben");
  EXPECT_FALSE(fs::exists(Out() / "geheim.txt"));

  // A cancelled password dialog starts no run; the dialog waits and is closed.
  ProgramRun cancelled = RunAuto("click 2\nclick 2\n");
  EXPECT_EQ(cancelled.exitCode, 0) << cancelled.All();
  EXPECT_TRUE(cancelled.Boxes().empty()) << cancelled.BoxTexts();
  EXPECT_FALSE(fs::exists(Out() / "geheim.txt"));

  ProgramRun right = RunAuto("type 402 Kennwort\nclick 1\n");
  EXPECT_EQ(right.exitCode, 0) << right.All();
  EXPECT_EQ(Slurp(Out() / "geheim.txt"), "streng geheim");
}

TEST_F(Flows, WrongCrcNamesBothValues) {
  // The CRC error box appears, yet x.txt is still written with its data.
  MakeFrom(runcases::kWrongCrcArchive);
  ProgramRun run = RunAuto("answer IDOK\n");
  EXPECT_EQ(run.LastBox(), runcases::WrongCrcText()) << run.All();
  EXPECT_EQ(Slurp(Out() / "x.txt"), "payload");
}

// A finished file cut anywhere inside its archive fails with the read-error
// code of the read that came back short.
TEST_F(Flows, EveryTruncationGivesItsReadErrorCode) {
  runcases::Truncation truncation;
  Spill(dir_ / "a.zip", truncation.zip);
  Make(dir_ / "a.zip", "--no-end-check");
  // The finished file is the stub followed by the archive, so the archive starts its own size
  // before the end. The assert checks for the local-header signature at that point.
  std::string finished = Slurp(C() / "SETUP.EXE");
  size_t zipStart = finished.size() - truncation.zip.size();
  ASSERT_EQ(finished.substr(zipStart, 4), "PK\3\4");
  // Each cut rewrites SETUP.EXE to end that many bytes into the archive, clears earlier output and
  // gives the owner full rights so the file stays runnable. The last box must name the read-error
  // code that the truncation assigns to that cut.
  for (size_t cut : truncation.EdgeCuts()) {
    fs::remove_all(Out());
    Spill(C() / "SETUP.EXE", finished.substr(0, zipStart + cut));
    fs::permissions(C() / "SETUP.EXE", fs::perms::owner_all);
    ProgramRun run = RunAuto("answer IDOK\n");
    EXPECT_EQ(run.LastBox(), runcases::ReadErrorText(truncation.CodeAt(cut))) << "cut at " << cut;
  }
}

class OverwriteQuestion : public ProgramFixture, public ::testing::WithParamInterface<runcases::OverwriteCase> {};

TEST_P(OverwriteQuestion, AnswersDecideEachFile) {
  // Each case holds a script of answers, the number of questions it expects and the content each
  // file must end with. Every file starts as alt, so each one can draw a question.
  const auto& answers = GetParam();
  Spill(dir_ / "a.zip", ziptest::Build(runcases::kOverwriteArchive));
  Make(dir_ / "a.zip");
  for (const char* name : runcases::kOverwriteNames) Spill(Out() / name, "alt");
  ProgramRun run = RunAuto(answers.script);
  EXPECT_EQ(run.exitCode, 0) << run.All();
  auto boxes = run.Boxes();
  ASSERT_EQ(boxes.size(), static_cast<size_t>(answers.questions)) << run.All();
  for (int i = 0; i < answers.questions; ++i) {
    EXPECT_EQ(boxes[i]["text"], runcases::OverwriteQuestionText(runcases::kOverwriteNames[i]));
    EXPECT_EQ(boxes[i]["type"], "3");  // MB_YESNOCANCEL
  }
  for (size_t i = 0; i < runcases::kOverwriteNames.size(); ++i)
    EXPECT_EQ(Slurp(Out() / runcases::kOverwriteNames[i]), answers.contents[i]) << runcases::kOverwriteNames[i];
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(FinishedFile, OverwriteQuestion, ::testing::ValuesIn(runcases::OverwriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Flows, FileInUseIsSkipped) {
  // The running program itself is a loaded module.
  MakeFrom({{.name = "SETUP.EXE", .data = "overwritten?"}, {.name = "b.txt", .data = "b"}});
  std::string before = Slurp(C() / "SETUP.EXE");
  ProgramRun run = Run("C:\\", "answer IDOK\n");
  ASSERT_FALSE(run.Boxes().empty()) << run.All();
  EXPECT_EQ(run.Boxes()[0]["text"],
            "Datei C:\\SETUP.EXE wird vom System verwendet. Datei wird \xC3\xBC" "bersprungen ...");
  EXPECT_EQ(Slurp(C() / "SETUP.EXE"), before);
  EXPECT_EQ(Slurp(C() / "b.txt"), "b");
}

TEST_F(Flows, MissingDriveAndFolderThatCannotBeMade) {
  MakeFrom({{.name = "a/sub/b.txt", .data = "x"}});
  // Q: is not in the machine profile, so the target drive is refused with the invalid-drive box.
  ProgramRun missing = Run("Q:\\OUT", "answer IDOK\n");
  EXPECT_EQ(missing.LastBox(), "Laufwerk Q: ist ein ung\xC3\xBCltiges Laufwerk, Unzip-Vorgang wurde abgebrochen.")
      << missing.All();

  // A file named a blocks the folder chain. The box names the full folder path it tried,
  // C:\OUT\a\sub, and the run stops.
  Spill(Out() / "a", "a file where a folder should go");
  ProgramRun blocked = RunAuto("answer IDOK\n");
  EXPECT_EQ(blocked.LastBox(), "Konnte C:\\OUT\\a\\sub nicht erstellen - Unzip-Vorgang wird abgebrochen") << blocked.All();
}

TEST_F(Flows, FullDisk) {
  // Drive D: is the host's device folder; its file "full" refuses every write.
  MakeFrom({{.name = "full", .data = std::string(5000, 'f')}}, "--overwrite");
  ProgramRun run = Run("D:\\", "answer IDOK\n", "[drive D]\npath = /dev\ntype = fixed\n");
  EXPECT_EQ(run.LastBox(),
            "Fehler beim Schreiben von D:\\full. M\xC3\xB6gliche Ursache: Datentr\xC3\xA4ger voll.")
      << run.All();
}

TEST_F(Flows, CancelQuestionDuringTheRun) {
  std::string data(200000, 'c');
  // The large first entry comes before danach.txt, and the scripted poll click 2 brings up the
  // cancel question during the run. No lets the run go on to write danach.txt, while Yes ends the
  // dialog before that file exists.
  MakeFrom({{.name = "gross.txt", .data = data}, {.name = "danach.txt", .data = "d"}});
  ProgramRun goesOn = RunAuto("poll click 2\nanswer IDNO\n");
  EXPECT_EQ(goesOn.exitCode, 0);
  ASSERT_EQ(goesOn.Boxes().size(), 1u) << goesOn.All();
  EXPECT_EQ(goesOn.Boxes()[0]["text"], "Unzip-Vorgang abbrechen ?");
  EXPECT_EQ(Slurp(Out() / "danach.txt"), "d");

  fs::remove_all(Out());
  ProgramRun stopped = RunAuto("poll click 2\nanswer IDYES\n");
  ASSERT_EQ(stopped.Boxes().size(), 1u) << stopped.All();
  EXPECT_NE(stopped.All().find("\"event\":\"dialog_end\""), std::string::npos) << stopped.All();
  EXPECT_FALSE(fs::exists(Out() / "danach.txt"));
}

TEST_F(Flows, EscapingNamesAndLinks) {
  // Each .. component becomes __, and a leading slash or a drive prefix is dropped. All four files
  // therefore land inside C:\OUT and none lands above it.
  MakeFrom({{.name = "../ausserhalb.txt", .data = "1"},
            {.name = "a/../../tief.txt", .data = "2"},
            {.name = "/wurzel.txt", .data = "3"},
            {.name = "C:laufwerk.txt", .data = "4"}});
  ProgramRun run = RunAuto();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.Boxes().empty()) << run.BoxTexts();
  EXPECT_EQ(Slurp(Out() / "__/ausserhalb.txt"), "1");
  EXPECT_EQ(Slurp(Out() / "a/__/__/tief.txt"), "2");
  EXPECT_EQ(Slurp(Out() / "wurzel.txt"), "3");
  EXPECT_EQ(Slurp(Out() / "laufwerk.txt"), "4");
  EXPECT_FALSE(fs::exists(C() / "ausserhalb.txt"));
  EXPECT_FALSE(fs::exists(C() / "tief.txt"));

  fs::create_directories(dir_ / "elsewhere");
  // A link that already sits inside the target is not followed. A folder link stops the run with
  // the folder error, a file link gives the output-file error, and nothing appears in elsewhere.
  fs::create_directory_symlink(dir_ / "elsewhere", Out() / "link");
  MakeFrom({{.name = "link/x.txt", .data = "x"}});
  ProgramRun linked = RunAuto("answer IDOK\n");
  EXPECT_EQ(linked.LastBox(), "Konnte C:\\OUT\\link nicht erstellen - Unzip-Vorgang wird abgebrochen") << linked.All();
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere/x.txt"));

  fs::create_symlink(dir_ / "elsewhere/target.txt", Out() / "file.txt");
  MakeFrom({{.name = "file.txt", .data = "x"}});
  ProgramRun fileLink = RunAuto("answer IDOK\n");
  EXPECT_EQ(fileLink.LastBox(), "Ausgabe-Datei kann nicht erstellt werden: C:\\OUT\\file.txt") << fileLink.All();
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere/target.txt")) << fileLink.All();

  // A target folder that is itself a link is the user's choice.
  MakeFrom({{.name = "y.txt", .data = "y"}});
  // Out()/link still points to elsewhere, so y.txt lands there.
  ProgramRun throughLink = Run("C:\\OUT\\link", "");
  EXPECT_EQ(throughLink.exitCode, 0) << throughLink.All();
  EXPECT_EQ(Slurp(dir_ / "elsewhere/y.txt"), "y");
}

TEST_F(Flows, SpannedSetOverThreeDisks) {
  std::string data;
  // Each byte is the top byte of the index times an odd constant. With 30K disks the set reaches a
  // third disk, which the assert checks.
  for (unsigned i = 0; i < 40000; ++i) data += static_cast<char>((i * 2654435761u) >> 24);
  Spill(dir_ / "a.zip", ziptest::Build({{.name = "eins.bin", .data = data},
                                        {.name = "zwei.bin", .data = data.substr(0, 30000)},
                                        {.name = "drei.txt", .data = "drei"}}));
  std::string make = Quote(KX_KXMAKE_PATH) + " --stub " + Quote(KX_KXSFX_PATH) + " --span 30K --disks " +
                     Quote((dir_ / "set").string()) + " -o " + Quote((dir_ / "SETUP.EXE").string()) + " " +
                     Quote((dir_ / "a.zip").string()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ASSERT_TRUE(fs::exists(dir_ / "set/disk3"));
  // Drive A: is removable, served from the set folder and starting at disk 1. Each disk line in
  // the script swaps in that disk before the next answer.
  const std::string drive = "[drive A]\ntype = removable\nset = " + (dir_ / "set").string() + "\ndisk = 1\n";
  fs::path program = dir_ / "set/disk1/SETUP.EXE";

  // Disk 2 asked for and given; then disk 3 asked for, disk 1 given by mistake, then disk 3.
  ProgramRun swapped = Run("C:\\OUT", "disk 2\nanswer IDOK\ndisk 1\nanswer IDOK\ndisk 3\nanswer IDOK\n", drive, program);
  EXPECT_EQ(swapped.exitCode, 0) << swapped.All();
  EXPECT_EQ(Slurp(Out() / "eins.bin"), data);
  EXPECT_EQ(Slurp(Out() / "zwei.bin"), data.substr(0, 30000));
  EXPECT_EQ(Slurp(Out() / "drei.txt"), "drei");
  auto boxes = swapped.Boxes();
  // There are at least three prompts, because the mistaken disk 1 draws one more request for disk
  // 3.
  ASSERT_GE(boxes.size(), 3u) << swapped.All();
  EXPECT_EQ(boxes[0]["text"], "Bitte legen Sie Diskette 2 in das Laufwerk A: ein.");
  EXPECT_EQ(boxes.back()["text"], "Bitte legen Sie Diskette 3 in das Laufwerk A: ein.");

  // Disk 3 without a label: accepted by Ignore.
  fs::remove_all(Out());
  fs::remove(dir_ / "set/disk3/.label");
  // Without disk 3's .label file, the disk is reported as missing or mislabelled. The extra
  // IDIGNORE answer accepts it, and drei.txt is still extracted.
  ProgramRun unlabelled = Run("C:\\OUT", "disk 2\nanswer IDOK\ndisk 3\nanswer IDOK\nanswer IDIGNORE\n", drive, program);
  EXPECT_EQ(unlabelled.exitCode, 0) << unlabelled.All();
  EXPECT_NE(unlabelled.All().find("fehlt oder hat eine falsche Bezeichnung"), std::string::npos) << unlabelled.All();
  EXPECT_EQ(Slurp(Out() / "drei.txt"), "drei");
}

}  // namespace
}  // namespace sfxtest
