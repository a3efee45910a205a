// The extraction run over archives written byte by byte, against a small
// stand-in of the platform (fake_platform.h): what lands on disk, which
// messages come, which read-error code each truncation gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "support/wrong_password.h"
#include "fake/fake_platform.h"
#include "support/zip_writer.h"
#include "run/run.h"

namespace fs = std::filesystem;
using ziptest::Entry;

namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test writes its archive as dir_/a.exe and extracts into dir_/out. Sfx's message, input and
// output buffers point at this fixture's arrays.
class ExtractionRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSfxState();
    fake::Reset();
    // A per-process folder, so concurrent test processes never collide.
    dir_ = fs::temp_directory_path() / ("kx_walk_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    out_ = dir_ / "out";
    fs::create_directories(out_);
    Sfx.MessageBuffer = messageBuffer_;
    Sfx.InputBuffer = input_;
    Sfx.OutputBuffer = output_;
    SfxConfigRecord.ZipStart = 0;
    SfxConfigRecord.EndRecordOffset = 0;
    std::strcpy(Sfx.TargetFolder, out_.c_str());
  }
  void TearDown() override {
    if (Sfx.ArchiveHandle > 0) FileClose(Sfx.ArchiveHandle);
    fs::remove_all(dir_);
  }

  // Closes any previous archive handle, then opens the new one. ZipStart is set and FilesExtracted
  // cleared, so runs within one test count separately. Recorded boxes and leftover answers carry
  // over unless the test calls fake::Reset().
  int Extract(const std::string& archive, DWORD zipStart = 0) {
    fs::path file = dir_ / "a.exe";
    std::ofstream(file, std::ios::binary) << archive;
    std::strcpy(Sfx.ModulePath, file.c_str());
    if (Sfx.ArchiveHandle > 0) FileClose(Sfx.ArchiveHandle);
    Sfx.ArchiveHandle = FileOpen(Sfx.ModulePath, OPEN_READ);
    SfxConfigRecord.ZipStart = zipStart;
    Sfx.FilesExtracted = 0;
    return RunExtraction();
  }

  // Box texts joined with '|', shown when a run that should succeed does not.
  std::string Boxes() const {
    std::string all;
    for (const auto& box : fake::State().boxes) all += box.text + "|";
    return all;
  }
  std::string LastBox() const { return fake::State().boxes.empty() ? "" : fake::State().boxes.back().text; }
  void Answer(std::initializer_list<int> answers) { fake::State().answers.assign(answers); }
  void ExpectFailure(int code, const std::string& message) {
    EXPECT_EQ(LastBox(), message);
    EXPECT_EQ(fake::State().boxes.empty() ? 0u : fake::State().boxes.back().type, MB_ICONHAND);
    (void)code;
  }
  // A DOS path below the target folder, as the extractor spells it.
  std::string Dos(const std::string& relative) const {
    // Turns every '/' into '\', so the path matches EntryPath in box texts. HostPath turns them
    // back when the file is opened.
    std::string path = out_.string() + "/" + relative;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  char messageBuffer_[500] = {};
  BYTE input_[IO_BUFFER_BYTES] = {};
  BYTE output_[IO_BUFFER_BYTES] = {};
  fs::path dir_, out_;
};

// The 70000-byte entry exceeds any WORD count, so it needs several refills and output flushes.
// FilesExtracted and file-time calls are both 4: the folder entry is not counted.
// ExtractionRunning and RunDepth are back at 0 afterwards.
TEST_F(ExtractionRun, StoredDeflatedFoldersAndDescriptors) {
  std::string big(70000, 'b');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 23);
  std::string archive = ziptest::Build({
      {.name = "eins.txt", .data = "stored data"},
      {.name = "leer/", .data = ""},
      {.name = "tief/unter/zwei.bin", .data = big, .method = 8},
      {.name = "drei.txt", .data = "streamed", .method = 8, .descriptor = true},
      {.name = "null.txt", .data = ""},
  });
  ASSERT_EQ(Extract(archive), 0) << Boxes();
  EXPECT_EQ(Slurp(out_ / "eins.txt"), "stored data");
  EXPECT_TRUE(fs::is_directory(out_ / "leer"));
  EXPECT_EQ(Slurp(out_ / "tief/unter/zwei.bin"), big);
  EXPECT_EQ(Slurp(out_ / "drei.txt"), "streamed");
  EXPECT_TRUE(fs::exists(out_ / "null.txt"));
  EXPECT_EQ(Sfx.FilesExtracted, 4);
  EXPECT_EQ(fake::State().fileTimeCalls, 4);
  EXPECT_EQ(Sfx.ExtractionRunning, 0);
  EXPECT_EQ(Sfx.RunDepth, 0);
  EXPECT_TRUE(fake::State().boxes.empty());
}

// 1000 bytes of program precede the archive, and ZipStart 1000 says where it begins.
TEST_F(ExtractionRun, ArchiveBehindTheProgramStartsAtZipStart) {
  std::string program(1000, 'X');
  std::string archive = ziptest::Build({{.name = "a.txt", .data = "A"},
                                        {.name = "b.txt", .data = "B", .descriptor = true}},
                                       nullptr, program);
  ASSERT_EQ(Extract(archive, 1000), 0) << Boxes();
  EXPECT_EQ(Slurp(out_ / "b.txt"), "B");
}

// The walk trusts the local headers (the builder puts the sizes there): an
// entry whose local header leaves them to a descriptor comes out empty, and
// its data is then met where the next signature should be.
TEST_F(ExtractionRun, LocalHeadersAreTrusted) {
  // With zero sizes in the local header, b.txt is created empty. Its data "B" then sits where the
  // next signature is read, which gives M30.
  std::string archive = ziptest::Build({{.name = "b.txt", .data = "B", .descriptor = true, .zeroLocalSizes = true}});
  Answer({IDOK});
  EXPECT_EQ(Extract(archive), ABORT_FAILED);
  EXPECT_EQ(LastBox(), "M30");
  EXPECT_EQ(Slurp(out_ / "b.txt"), "");
}

// A "PK00" prefix is accepted before a single archive. The "PK\7\10" split marker without Spanning
// set fails with M30.
TEST_F(ExtractionRun, MarkersOfSplitArchives) {
  std::string single = ziptest::Build({{.name = "a.txt", .data = "A"}});
  EXPECT_EQ(Extract("PK00" + single), 0) << Boxes();
  Answer({IDOK});
  EXPECT_EQ(Extract("PK\7\10" + single), ABORT_FAILED);
  EXPECT_EQ(LastBox(), "M30");
}

// Every cut of a small archive fails with the read-error code of the read
// that came back short, and leaves no handle open.
TEST_F(ExtractionRun, EveryTruncationGivesItsReadErrorCode) {
  // For "name.txt" with 10 bytes, the 30-byte local header is followed by the name at 30 to 38 and
  // the data at 38 to 48. The central header's fixed part is 46 bytes. codeForCut gives the code
  // of the read that comes back short: signatures 12, local header 4, names 1, data 2, central
  // header 6, end record 7. For example, a cut at 40 falls in the data and expects "<2>".
  ziptest::Layout layout;
  std::string archive = ziptest::Build({{.name = "name.txt", .data = "0123456789"}}, &layout);
  size_t nameStart = 30, dataStart = 38, dataEnd = 48;
  ASSERT_EQ(layout.centralStart, dataEnd);
  auto codeForCut = [&](size_t cut) {
    if (cut < 4) return 12;
    if (cut < nameStart) return 4;
    if (cut < dataStart) return 1;
    if (cut < dataEnd) return 2;
    if (cut < layout.centralStart + 4) return 12;
    if (cut < layout.centralStart + 46) return 6;
    if (cut < layout.endStart) return 1;
    if (cut < layout.endStart + 4) return 12;
    return 7;
  };
  for (size_t cut = 0; cut < archive.size(); ++cut) {
    // Clears the boxes recorded for the previous cut and supplies the one OK the failure box
    // needs.
    fake::Reset();
    Answer({IDOK});
    fs::remove_all(out_);
    fs::create_directories(out_);
    EXPECT_EQ(Extract(archive.substr(0, cut)), ABORT_FAILED) << "cut at " << cut;
    std::string expected = "M35 " + (dir_ / "a.exe").string() + " <" + std::to_string(codeForCut(cut)) + ">";
    EXPECT_EQ(LastBox(), expected) << "cut at " << cut;
    EXPECT_EQ(Sfx.OutputHandle, 0);
  }
}

// crcDelta 1 stores the real CRC plus one. M29 shows the computed value, then the stored one, each
// as eight hex digits, and the written data stays on disk.
TEST_F(ExtractionRun, WrongCrcNamesBothValuesAndKeepsTheFile) {
  Answer({IDOK});
  std::string archive = ziptest::Build({{.name = "x.txt", .data = "payload", .crcDelta = 1}});
  EXPECT_EQ(Extract(archive), ABORT_FAILED);
  DWORD crc = crc32(0, reinterpret_cast<const Bytef*>("payload"), 7);
  char expected[200];
  std::snprintf(expected, sizeof expected, "M29 %s %08x %08x", Dos("x.txt").c_str(), crc, crc + 1);
  EXPECT_EQ(LastBox(), expected);
  EXPECT_EQ(Slurp(out_ / "x.txt"), "payload");
  EXPECT_EQ(Sfx.OutputHandle, 0);
}

// The empty entry with method 12 passes because there is nothing to unpack. voll.txt is already
// created when the method is rejected with M28.
TEST_F(ExtractionRun, UnsupportedMethodFailsOnlyWithData) {
  Answer({IDOK});
  EXPECT_EQ(Extract(ziptest::Build({{.name = "leer.txt", .data = "", .method = 12},
                                    {.name = "voll.txt", .data = "abc", .method = 12}})),
            ABORT_FAILED);
  EXPECT_EQ(LastBox(), "M28");
  EXPECT_TRUE(fs::exists(out_ / "leer.txt"));
  EXPECT_EQ(Slurp(out_ / "voll.txt"), "") << "the file is created before the method is examined";
  EXPECT_EQ(Sfx.OutputHandle, 0) << "the run closes the open output file";
}

// The 200-byte name is accepted; one byte more fails with M49.
TEST_F(ExtractionRun, NamesUpTo200Bytes) {
  EXPECT_EQ(Extract(ziptest::Build({{.name = std::string(200, 'n'), .data = "x"}})), 0) << Boxes();
  Answer({IDOK});
  EXPECT_EQ(Extract(ziptest::Build({{.name = std::string(201, 'n'), .data = "x"}})), ABORT_FAILED);
  EXPECT_EQ(LastBox(), "M49");
}

// No keeps the old a.txt and Yes replaces b.txt, so only one file counts. In the second run,
// Cancel at the first question ends with ABORT_CANCELLED. In the third, Reset leaves no answers,
// so any question would fail the test; OverwriteWithoutAsking means none comes.
TEST_F(ExtractionRun, OverwriteQuestion) {
  std::string archive = ziptest::Build({{.name = "a.txt", .data = "new"}, {.name = "b.txt", .data = "new"}});
  std::ofstream(out_ / "a.txt") << "old";
  std::ofstream(out_ / "b.txt") << "old";
  Answer({IDNO, IDYES});
  EXPECT_EQ(Extract(archive), 0);
  EXPECT_EQ(Slurp(out_ / "a.txt"), "old");
  EXPECT_EQ(Slurp(out_ / "b.txt"), "new");
  EXPECT_EQ(Sfx.FilesExtracted, 1);
  EXPECT_EQ(fake::State().boxes[0].text, "M15 " + Dos("a.txt"));
  EXPECT_EQ(fake::State().boxes[0].type, MB_YESNOCANCEL);

  Answer({IDCANCEL});
  EXPECT_EQ(Extract(archive), ABORT_CANCELLED);

  fake::Reset();
  Sfx.OverwriteWithoutAsking = 1;
  EXPECT_EQ(Extract(ziptest::Build({{.name = "a.txt", .data = "newer"}})), 0);
  EXPECT_EQ(Slurp(out_ / "a.txt"), "newer");
}

// lib.dll matches loadedModule, which brings up M11 with OK and Cancel. OK skips that file and the
// run goes on to b.txt; Cancel ends with ABORT_CANCELLED.
TEST_F(ExtractionRun, FileInUse) {
  std::string archive = ziptest::Build({{.name = "lib.dll", .data = "code"}, {.name = "b.txt", .data = "b"}});
  fake::State().loadedModule = Dos("lib.dll");
  Answer({IDOK});
  EXPECT_EQ(Extract(archive), 0);
  EXPECT_EQ(fake::State().boxes[0].text, "M11 " + Dos("lib.dll"));
  EXPECT_EQ(fake::State().boxes[0].type, MB_OKCANCEL);
  EXPECT_FALSE(fs::exists(out_ / "lib.dll"));
  EXPECT_EQ(Slurp(out_ / "b.txt"), "b");
  Answer({IDCANCEL});
  EXPECT_EQ(Extract(archive), ABORT_CANCELLED);
}

// The first part names missing drive Q:. In the second, a file "datei" stands where a folder
// belongs: making it reports success, but making "datei\sub" fails, and M31 names that folder.
TEST_F(ExtractionRun, MissingDriveAndFolderThatCannotBeMade) {
  std::strcpy(Sfx.TargetFolder, "Q:\\OUT");
  fake::State().missingDrives = "Q";
  Answer({IDOK});
  EXPECT_EQ(Extract(ziptest::Build({{.name = "a/b.txt", .data = "x"}})), ABORT_FAILED);
  EXPECT_EQ(LastBox(), "M44 Q:");

  fake::Reset();
  std::ofstream(out_ / "datei") << "a file where a folder should go";
  std::strcpy(Sfx.TargetFolder, out_.c_str());
  Answer({IDOK});
  EXPECT_EQ(Extract(ziptest::Build({{.name = "datei/sub/b.txt", .data = "x"}})), ABORT_FAILED);
  EXPECT_EQ(LastBox(), "M31 " + Dos("datei/sub"));
}

// A 240-character folder plus a 100-byte name exceeds what EntryPath holds, so the run fails with
// M27 before leaving an output file open.
TEST_F(ExtractionRun, TargetPathTooLongForEntryPath) {
  std::string deep(240, 'd');
  fs::create_directories(out_ / deep);
  std::strcpy(Sfx.TargetFolder, (out_ / deep).c_str());
  Answer({IDOK});
  EXPECT_EQ(Extract(ziptest::Build({{.name = std::string(100, 'n'), .data = "x"}})), ABORT_FAILED);
  EXPECT_EQ(LastBox().substr(0, 4), "M27 ");
  EXPECT_EQ(Sfx.OutputHandle, 0);
}

// Every escaping name lands below out_: dots become '_', and roots, drives and "." components are
// dropped. The last checks confirm nothing was written beside out_ in dir_.
TEST_F(ExtractionRun, EscapingNamesLandInsideTheTarget) {
  fs::create_directories(dir_ / "elsewhere");
  std::string archive = ziptest::Build({
      {.name = "../ausserhalb.txt", .data = "1"},
      {.name = "a/../../tief.txt", .data = "2"},
      {.name = "/wurzel.txt", .data = "3"},
      {.name = "C:laufwerk.txt", .data = "4"},
      {.name = "C:/laufwerk2.txt", .data = "5"},
      {.name = "./punkt/./x.txt", .data = "6"},
      {.name = "../ordner/", .data = ""},
  });
  ASSERT_EQ(Extract(archive), 0) << Boxes();
  EXPECT_EQ(Slurp(out_ / "__/ausserhalb.txt"), "1");
  EXPECT_EQ(Slurp(out_ / "a/__/__/tief.txt"), "2");
  EXPECT_EQ(Slurp(out_ / "wurzel.txt"), "3");
  EXPECT_EQ(Slurp(out_ / "laufwerk.txt"), "4");
  EXPECT_EQ(Slurp(out_ / "laufwerk2.txt"), "5");
  EXPECT_EQ(Slurp(out_ / "punkt/x.txt"), "6");
  EXPECT_TRUE(fs::is_directory(out_ / "__/ordner"));
  EXPECT_FALSE(fs::exists(dir_ / "ausserhalb.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "ordner"));
}

// Names that keep no file name after confinement are skipped along with their data, including the
// deflated "C:" entry. The next header must still be found, so only b.txt exists afterwards.
TEST_F(ExtractionRun, FileNamesThatKeepNothingArePassedOver) {
  std::string archive = ziptest::Build({{.name = ".", .data = "1"},
                                        {.name = "C:", .data = "2", .method = 8},
                                        {.name = "a/.", .data = "3"},
                                        {.name = "b.txt", .data = "4"}});
  ASSERT_EQ(Extract(archive), 0) << Boxes();
  EXPECT_EQ(Slurp(out_ / "b.txt"), "4");
  EXPECT_EQ(Sfx.FilesExtracted, 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}

// The host zip tool encrypts geheim.txt with Kennwort and stores offen.txt plain. A password from
// WrongPasswordFor fails with M6 before the file is created, and no password gives M5. In the last
// run, Password is still null, but answering No to overwriting geheim.txt means the entry is never
// decrypted, so the run succeeds.
TEST_F(ExtractionRun, EncryptedArchive) {
  fs::create_directories(dir_ / "src");
  std::ofstream(dir_ / "src/geheim.txt") << "streng geheim";
  std::ofstream(dir_ / "src/offen.txt") << "offen";
  std::string make = "cd '" + (dir_ / "src").string() + "' && zip -q -P Kennwort ../e.zip geheim.txt && zip -q ../e.zip offen.txt";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string archive = Slurp(dir_ / "e.zip");

  Sfx.Password = const_cast<LPSTR>("Kennwort");
  ASSERT_EQ(Extract(archive), 0) << Boxes();
  EXPECT_EQ(Slurp(out_ / "geheim.txt"), "streng geheim");
  EXPECT_EQ(Slurp(out_ / "offen.txt"), "offen");

  fs::remove_all(out_);
  std::string wrong = sfxtest::WrongPasswordFor(archive, "Falsch");
  Sfx.Password = wrong.data();
  Answer({IDOK});
  EXPECT_EQ(Extract(archive), ABORT_FAILED);
  EXPECT_EQ(LastBox(), "M6");
  EXPECT_FALSE(fs::exists(out_ / "geheim.txt")) << "the password is tested before the file is created";

  fake::Reset();
  Sfx.Password = nullptr;
  Answer({IDOK});
  EXPECT_EQ(Extract(archive), ABORT_FAILED);
  EXPECT_EQ(LastBox(), "M5");

  // An encrypted entry that is not extracted is never tested.
  fake::Reset();
  std::ofstream(out_ / "geheim.txt") << "alt";
  Answer({IDNO});
  EXPECT_EQ(Extract(archive), 0) << Boxes();
  EXPECT_EQ(Slurp(out_ / "geheim.txt"), "alt");
  EXPECT_EQ(Slurp(out_ / "offen.txt"), "offen");
}

// Without long names, space, '?' and '+' become '_' in file names and below folders.
TEST_F(ExtractionRun, ShortNamesReplaceCharacters) {
  fake::State().longNames = false;
  ASSERT_EQ(Extract(ziptest::Build({{.name = "my file?.txt", .data = "x"}, {.name = "a/b+c.txt", .data = "y"}})), 0)
      << Boxes();
  EXPECT_EQ(Slurp(out_ / "my_file_.txt"), "x");
  EXPECT_EQ(Slurp(out_ / "a/b_c.txt"), "y");
}

}  // namespace
