// The extraction run over archives written byte by byte, on the real stand-in:
// what lands on disk, which boxes come, which read-error code each truncation
// gives.
#include <cstdlib>
#include <filesystem>

#include "extract/extraction_fixture.h"
#include "extract/run_cases.h"
#include "support/host_files.h"
#include "support/wrong_password.h"

namespace extracttest {
namespace {

namespace fs = std::filesystem;
using sfxtest::MessageText;

// Adds nothing to ExtractionFixture; it only gives these tests their own suite name.
class ExtractionRun : public ExtractionFixture {};

TEST_F(ExtractionRun, StoredDeflatedFoldersAndDescriptors) {
  // Every seventh byte becomes one of 23 letters, so the deflated data is not one repeated byte;
  // at i = 7 the byte is 'a' + 7 % 23, that is 'h'.
  std::string big(70000, 'b');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 23);
  // A stored file, a folder (name ends in '/'), a deflated file in nested folders, a deflated file
  // with a data descriptor and an empty file.
  std::string archive = ziptest::Build({
      {.name = "eins.txt", .data = "stored data"},
      {.name = "leer/", .data = ""},
      {.name = "tief/unter/zwei.bin", .data = big, .method = 8},
      {.name = "drei.txt", .data = "streamed", .method = 8, .descriptor = true},
      {.name = "null.txt", .data = ""},
  });
  ASSERT_EQ(Extract(archive), 0) << Screen().All();
  EXPECT_EQ(ReadOut("eins.txt"), "stored data");
  EXPECT_TRUE(fs::is_directory(Out() + "/leer"));
  EXPECT_EQ(ReadOut("tief/unter/zwei.bin"), big);
  EXPECT_EQ(ReadOut("drei.txt"), "streamed");
  EXPECT_TRUE(c.Exists("OUT/null.txt"));
  // Four files; the folder entry is not counted.
  EXPECT_EQ(Sfx.FilesExtracted, 4);
  // A default Entry holds the date and time the builder stamps on every entry, so it gives the
  // expected modification time.
  ziptest::Entry times;
  for (const char* name : {"eins.txt", "tief/unter/zwei.bin", "drei.txt", "null.txt"})
    EXPECT_EQ(ModificationTime(Out() + "/" + name), HostTime(times.date, times.time)) << name;
  // After a finished run both counters are back at 0 and no box was shown.
  EXPECT_EQ(Sfx.ExtractionRunning, 0);
  EXPECT_EQ(Sfx.RunDepth, 0);
  EXPECT_TRUE(Screen().Boxes().empty());
}

// Without long names DOS cuts every name to 8.3 in upper case: the classic
// functions make the files and folders, and set their times too.
TEST_F(ExtractionRun, ClassicMachineMakesShortNames) {
  UseMachine(dostest::Windows::Win31);
  std::string archive = ziptest::Build({
      {.name = "langer_name.text", .data = "stored data"},
      {.name = "ordner_lang/", .data = ""},
      {.name = "tief/unter/zwei.bin", .data = std::string(5000, 'z'), .method = 8},
      {.name = "drei.txt", .data = "streamed", .method = 8, .descriptor = true},
  });
  ASSERT_EQ(Extract(archive), 0) << Screen().All();
  // "langer_name.text" keeps eight characters of the base and three of the extension, in upper
  // case.
  EXPECT_EQ(ReadOut("LANGER_N.TEX"), "stored data");
  EXPECT_TRUE(fs::is_directory(Out() + "/ORDNER_L"));
  EXPECT_EQ(ReadOut("TIEF/UNTER/ZWEI.BIN"), std::string(5000, 'z'));
  EXPECT_EQ(ReadOut("DREI.TXT"), "streamed");
  ziptest::Entry times;
  EXPECT_EQ(ModificationTime(Out() + "/DREI.TXT"), HostTime(times.date, times.time));
  EXPECT_EQ(Sfx.FilesExtracted, 3);
}

TEST_F(ExtractionRun, ArchiveBehindTheProgramStartsAtZipStart) {
  std::string program(1000, 'X');
  std::string archive = ziptest::Build({{.name = "a.txt", .data = "A"},
                                        {.name = "b.txt", .data = "B", .descriptor = true}},
                                       nullptr, program);
  // The builder puts the 1000 program bytes before the archive, and the same 1000 is passed to
  // Extract as the zip start.
  ASSERT_EQ(Extract(archive, "", 1000), 0) << Screen().All();
  EXPECT_EQ(ReadOut("b.txt"), "B");
}

// The walk trusts the local headers (the builder puts the sizes there): an
// entry whose local header leaves them to a descriptor comes out empty, and
// its data is then met where the next signature should be.
TEST_F(ExtractionRun, LocalHeadersAreTrusted) {
  // With zeroLocalSizes the local header says zero bytes, so b.txt is made empty and the walk
  // meets "B" where the next signature should be. The script's IDOK answers the box.
  std::string archive = ziptest::Build({{.name = "b.txt", .data = "B", .descriptor = true, .zeroLocalSizes = true}});
  EXPECT_EQ(Extract(archive, "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_BAD_HEADER));
  EXPECT_EQ(ReadOut("b.txt"), "");
}

TEST_F(ExtractionRun, MarkersOfSplitArchives) {
  std::string single = ziptest::Build({{.name = "a.txt", .data = "A"}});
  // An archive led by "PK00" extracts normally.
  EXPECT_EQ(Extract("PK00" + single), 0) << Screen().All();
  // An archive led by "PK\7\10" is refused here with MSG_BAD_HEADER.
  EXPECT_EQ(Extract("PK\7\10" + single, "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_BAD_HEADER));
}

// Every cut of a small archive fails with the read-error code of the read
// that came back short, and leaves no handle open.
TEST_F(ExtractionRun, EveryTruncationGivesItsReadErrorCode) {
  runcases::Truncation truncation;
  // Cuts run from 0 to one byte short of the whole archive. Out is emptied first, so a file left
  // by the previous cut cannot change the outcome.
  for (size_t cut = 0; cut < truncation.zip.size(); ++cut) {
    fs::remove_all(Out());
    fs::create_directories(Out());
    EXPECT_EQ(Extract(truncation.zip.substr(0, cut), "answer IDOK\n"), ABORT_FAILED) << "cut at " << cut;
    // CodeAt maps the cut to the code of the read that fails; a cut at 35 lies between the name
    // start 30 and the data start 38, so the box shows code 1.
    EXPECT_EQ(LastBox(), runcases::ReadErrorText(truncation.CodeAt(cut))) << "cut at " << cut;
    // Zero means no output file is left open after the failure.
    EXPECT_EQ(Sfx.OutputHandle, 0);
  }
}

// crcDelta = 1 stores the real CRC plus one; the file is written in full before the check fails,
// so it keeps "payload".
TEST_F(ExtractionRun, WrongCrcNamesBothValuesAndKeepsTheFile) {
  EXPECT_EQ(Extract(ziptest::Build(runcases::kWrongCrcArchive), "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), runcases::WrongCrcText());
  EXPECT_EQ(ReadOut("x.txt"), "payload");
  EXPECT_EQ(Sfx.OutputHandle, 0);
}

// Method 12 is not supported. The empty entry is made without a complaint; only voll.txt, which
// has data, raises the box.
TEST_F(ExtractionRun, UnsupportedMethodFailsOnlyWithData) {
  EXPECT_EQ(Extract(ziptest::Build({{.name = "leer.txt", .data = "", .method = 12},
                                    {.name = "voll.txt", .data = "abc", .method = 12}}),
                    "answer IDOK\n"),
            ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_UNSUPPORTED_METHOD));
  EXPECT_TRUE(c.Exists("OUT/leer.txt"));
  EXPECT_EQ(ReadOut("voll.txt"), "") << "the file is created before the method is examined";
  EXPECT_EQ(Sfx.OutputHandle, 0) << "the run closes the open output file";
}

// 200 bytes is the longest name accepted; one more gives MSG_NAME_TOO_LONG.
TEST_F(ExtractionRun, NamesUpTo200Bytes) {
  EXPECT_EQ(Extract(ziptest::Build({{.name = std::string(200, 'n'), .data = "x"}})), 0) << Screen().All();
  EXPECT_EQ(ReadOut(std::string(200, 'n')), "x");
  EXPECT_EQ(Extract(ziptest::Build({{.name = std::string(201, 'n'), .data = "x"}}), "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_NAME_TOO_LONG));
}

class OverwriteQuestion : public ExtractionFixture, public ::testing::WithParamInterface<runcases::OverwriteCase> {};

TEST_P(OverwriteQuestion, AnswersDecideEachFile) {
  const auto& answers = GetParam();
  // Each of the three files exists with "alt", so every entry the run reaches asks before
  // overwriting.
  for (const char* name : runcases::kOverwriteNames) c.Write(std::string("OUT/") + name, "alt");
  EXPECT_EQ(Extract(ziptest::Build(runcases::kOverwriteArchive), answers.script),
            answers.cancelled ? ABORT_CANCELLED : 0);
  auto boxes = Screen().Boxes();
  // A cancel ends the questions, so the box count equals the number of answers in the script.
  ASSERT_EQ(boxes.size(), static_cast<size_t>(answers.questions)) << Screen().All();
  for (int i = 0; i < answers.questions; ++i) {
    EXPECT_EQ(boxes[i]["text"], runcases::OverwriteQuestionText(runcases::kOverwriteNames[i]));
    EXPECT_EQ(boxes[i]["type"], std::to_string(MB_YESNOCANCEL));
  }
  int replaced = 0;
  for (size_t i = 0; i < runcases::kOverwriteNames.size(); ++i) {
    EXPECT_EQ(ReadOut(runcases::kOverwriteNames[i]), answers.contents[i]) << runcases::kOverwriteNames[i];
    // A true comparison adds 1; FilesExtracted must equal the number of files now holding "neu".
    replaced += std::string(answers.contents[i]) == "neu";
  }
  EXPECT_EQ(Sfx.FilesExtracted, replaced);
}

INSTANTIATE_TEST_SUITE_P(Walker, OverwriteQuestion, ::testing::ValuesIn(runcases::OverwriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractionRun, OverwriteWithoutAskingReplacesSilently) {
  c.Write("OUT/a.txt", "alt");
  // With this set, the existing file is replaced and no question box comes.
  Sfx.OverwriteWithoutAsking = 1;
  EXPECT_EQ(Extract(ziptest::Build({{.name = "a.txt", .data = "neuer"}})), 0);
  EXPECT_EQ(ReadOut("a.txt"), "neuer");
  EXPECT_TRUE(Screen().Boxes().empty());
}

TEST_F(ExtractionRun, FileInUse) {
  c.Write("OUT/lib.dll", "running code");
  // With the file registered as a loaded module, the run finds C:\OUT\lib.dll in use. IDOK passes
  // it over and goes on to b.txt with result 0; IDCANCEL ends the run with ABORT_CANCELLED.
  kernel::AddLoadedModule("LIB", "C:\\OUT\\lib.dll");
  std::string archive = ziptest::Build({{.name = "lib.dll", .data = "code"}, {.name = "b.txt", .data = "b"}});
  EXPECT_EQ(Extract(archive, "answer IDOK\n"), 0);
  auto boxes = Screen().Boxes();
  ASSERT_EQ(boxes.size(), 1u) << Screen().All();
  EXPECT_EQ(boxes[0]["text"], MessageText(MSG_FILE_IN_USE, {"C:\\OUT\\lib.dll"}));
  EXPECT_EQ(boxes[0]["type"], std::to_string(MB_OKCANCEL));
  EXPECT_EQ(ReadOut("lib.dll"), "running code");
  EXPECT_EQ(ReadOut("b.txt"), "b");
  EXPECT_EQ(Extract(archive, "answer IDCANCEL\n"), ABORT_CANCELLED);
}

TEST_F(ExtractionRun, MissingDriveAndFolderThatCannotBeMade) {
  // The machine has no drive Q:, so the run fails at once with MSG_BAD_DRIVE.
  lstrcpy(Sfx.TargetFolder, "Q:\\OUT");
  EXPECT_EQ(Extract(ziptest::Build({{.name = "a/b.txt", .data = "x"}}), "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_BAD_DRIVE, {"Q:"}));

  // A file named datei stands where a folder must be made, so C:\OUT\datei\sub cannot be created.
  c.Write("OUT/datei", "a file where a folder should go");
  lstrcpy(Sfx.TargetFolder, "C:\\OUT");
  EXPECT_EQ(Extract(ziptest::Build({{.name = "datei/sub/b.txt", .data = "x"}}), "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_CANNOT_CREATE_FOLDER, {"C:\\OUT\\datei\\sub"}));
}

TEST_F(ExtractionRun, TargetPathTooLongForEntryPath) {
  std::string deep(240, 'd');
  fs::create_directories(Out() + "/" + deep);
  lstrcpy(Sfx.TargetFolder, ("C:\\OUT\\" + deep).c_str());
  std::string name(100, 'n');
  // The joined path is 7 + 240 + 1 + 100 = 348 characters; the box names it in full, and no output
  // handle stays open.
  EXPECT_EQ(Extract(ziptest::Build({{.name = name, .data = "x"}}), "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_CANNOT_CREATE_OUTPUT, {"C:\\OUT\\" + deep + "\\" + name}));
  EXPECT_EQ(Sfx.OutputHandle, 0);
}

TEST_F(ExtractionRun, EscapingNamesLandInsideTheTarget) {
  // Each ".." becomes "__", a leading slash and a drive prefix are dropped, and "." parts vanish,
  // so every entry lands under OUT.
  std::string archive = ziptest::Build({
      {.name = "../ausserhalb.txt", .data = "1"},
      {.name = "a/../../tief.txt", .data = "2"},
      {.name = "/wurzel.txt", .data = "3"},
      {.name = "C:laufwerk.txt", .data = "4"},
      {.name = "C:/laufwerk2.txt", .data = "5"},
      {.name = "./punkt/./x.txt", .data = "6"},
      {.name = "../ordner/", .data = ""},
  });
  ASSERT_EQ(Extract(archive), 0) << Screen().All();
  EXPECT_EQ(ReadOut("__/ausserhalb.txt"), "1");
  EXPECT_EQ(ReadOut("a/__/__/tief.txt"), "2");
  EXPECT_EQ(ReadOut("wurzel.txt"), "3");
  EXPECT_EQ(ReadOut("laufwerk.txt"), "4");
  EXPECT_EQ(ReadOut("laufwerk2.txt"), "5");
  EXPECT_EQ(ReadOut("punkt/x.txt"), "6");
  EXPECT_TRUE(fs::is_directory(Out() + "/__/ordner"));
  for (const char* outside : {"ausserhalb.txt", "tief.txt", "wurzel.txt", "laufwerk.txt", "ordner"})
    EXPECT_FALSE(c.Exists(outside)) << outside;
}

TEST_F(ExtractionRun, FileNamesThatKeepNothingArePassedOver) {
  // ".", "C:" and "a/." sanitise to nothing, so they are passed over without a box, even when
  // deflated.
  std::string archive = ziptest::Build({{.name = ".", .data = "1"},
                                        {.name = "C:", .data = "2", .method = 8},
                                        {.name = "a/.", .data = "3"},
                                        {.name = "b.txt", .data = "4"}});
  ASSERT_EQ(Extract(archive), 0) << Screen().All();
  EXPECT_EQ(ReadOut("b.txt"), "4");
  EXPECT_EQ(Sfx.FilesExtracted, 1);
  // OUT holds only b.txt; no folder "a" was made for "a/.".
  EXPECT_EQ(std::distance(fs::directory_iterator(Out()), fs::directory_iterator()), 1);
}

TEST_F(ExtractionRun, EncryptedArchive) {
  c.Write("src/geheim.txt", "streng geheim");
  c.Write("src/offen.txt", "offen");
  // The host's zip writes geheim.txt encrypted with Kennwort, then adds offen.txt unencrypted to
  // the same archive.
  std::string make = "cd " + sfxtest::Quote(c / "src") +
                     " && zip -q -P Kennwort ../e.zip geheim.txt && zip -q ../e.zip offen.txt";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string archive = c.Read("e.zip");

  char password[64] = "Kennwort";
  // Sfx.Password points into this buffer, so the lstrcpy below changes the password of the next
  // run without setting the pointer again.
  Sfx.Password = password;
  ASSERT_EQ(Extract(archive), 0) << Screen().All();
  EXPECT_EQ(ReadOut("geheim.txt"), "streng geheim");
  EXPECT_EQ(ReadOut("offen.txt"), "offen");

  fs::remove_all(Out());
  // The password from WrongPasswordFor must fail the check with MSG_WRONG_PASSWORD.
  lstrcpy(password, sfxtest::WrongPasswordFor(archive, "Falsch").c_str());
  EXPECT_EQ(Extract(archive, "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_WRONG_PASSWORD));
  EXPECT_FALSE(c.Exists("OUT/geheim.txt")) << "the password is tested before the file is created";

  // With no password at all, the encrypted entry gives MSG_NO_PASSWORD.
  Sfx.Password = nullptr;
  EXPECT_EQ(Extract(archive, "answer IDOK\n"), ABORT_FAILED);
  EXPECT_EQ(LastBox(), MessageText(MSG_NO_PASSWORD));

  // An encrypted entry that is not extracted is never tested.
  c.Write("OUT/geheim.txt", "alt");
  // IDNO answers the overwrite question for geheim.txt, so the run ends with 0 although no
  // password is set.
  EXPECT_EQ(Extract(archive, "answer IDNO\n"), 0) << Screen().All();
  EXPECT_EQ(ReadOut("geheim.txt"), "alt");
  EXPECT_EQ(ReadOut("offen.txt"), "offen");
}

// Without long names the characters a short name cannot hold become '_', and
// the classic functions make the names upper case.
TEST_F(ExtractionRun, ShortNamesReplaceCharacters) {
  UseMachine(dostest::Windows::Win31);
  ASSERT_EQ(Extract(ziptest::Build({{.name = "my file?.txt", .data = "x"}, {.name = "a/b+c.txt", .data = "y"}})), 0)
      << Screen().All();
  // The space and '?' became '_', and the name is in upper case.
  EXPECT_EQ(ReadOut("MY_FILE_.TXT"), "x");
  // '+' became '_' as well, and the folder name is in upper case too.
  EXPECT_EQ(ReadOut("A/B_C.TXT"), "y");
}

}  // namespace
}  // namespace extracttest
