// Disk spanning against a drive A: whose disks the test inserts, and the
// volume labels that name the disks of a set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "fake/fake_platform.h"
#include "support/zip_writer.h"
#include "run/run.h"

namespace fs = std::filesystem;

namespace {

// The label and the disk number ReadVolumeNumber should give; -1 means the label names no disk.
struct LabelCase {
  const char* label;
  int number;
};

class VolumeLabel : public ::testing::TestWithParam<LabelCase> {};

// Disk 1 is the one inserted after Reset, so its label is what is read for A:. The cases show that
// a blank before the dot is accepted and a letter before the digits is passed over. A lower-case
// prefix, missing digits or no label at all ("-") give -1.
TEST_P(VolumeLabel, GivesTheDiskNumber) {
  fake::Reset();
  fake::State().labels[1] = GetParam().label;
  EXPECT_EQ(ReadVolumeNumber("A:"), GetParam().number) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(Labels, VolumeLabel,
                         ::testing::Values(LabelCase{"PKBACK#.001", 1}, LabelCase{"PKBACK#.003", 3},
                                           LabelCase{"PKBACK# .012", 12}, LabelCase{"PKBACK#.A7", 7},
                                           LabelCase{"PKBACK#", -1}, LabelCase{"PKBACK#.", -1},
                                           LabelCase{"PKBACK#.ABC", -1}, LabelCase{"pkback#.001", -1},
                                           LabelCase{"BACKUP.001", -1}, LabelCase{"-", -1}));

// Reads the whole file as bytes; a missing file gives an empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Splits a three-entry archive across disk folders 1 to 3, one local entry per disk. Disk 1 starts
// with the "PK\7\10" split marker, and disk 3 also holds the central directory. Extraction runs as
// A:\SET.EXE into root_/out with Spanning set.
class SpannedSet : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSfxState();
    fake::Reset();
    // A per-process folder, so concurrent test processes never share disks.
    root_ = fs::temp_directory_path() / ("kx_span_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "out");
    fake::State().diskRoot = root_.string();
    Sfx.MessageBuffer = messageBuffer_;
    Sfx.InputBuffer = input_;
    Sfx.OutputBuffer = output_;
    Sfx.Spanning = 1;
    std::strcpy(Sfx.ModulePath, "A:\\SET.EXE");
    std::strcpy(Sfx.TargetFolder, (root_ / "out").c_str());
    SfxConfigRecord.ZipStart = 0;

    // Three entries, one per disk; the last disk also holds the directory.
    ziptest::Layout layout;
    std::string zip = ziptest::Build({{.name = "eins.txt", .data = "1"},
                                      {.name = "zwei.txt", .data = "22", .method = 8},
                                      {.name = "drei.txt", .data = "333"}},
                                     &layout);
    // layout.localStarts holds the offset of each local header, so each cut keeps exactly one
    // entry on each disk.
    WritePart(1, "SET.ZIP", "PK\7\10" + zip.substr(0, layout.localStarts[1]));
    WritePart(2, "SET.ZIP", zip.substr(layout.localStarts[1], layout.localStarts[2] - layout.localStarts[1]));
    WritePart(3, "SET.ZIP", zip.substr(layout.localStarts[2]));
  }
  void TearDown() override {
    if (Sfx.ArchiveHandle > 0) FileClose(Sfx.ArchiveHandle);
    fs::remove_all(root_);
  }
  void WritePart(int disk, const std::string& name, const std::string& bytes) {
    fs::create_directories(root_ / ("disk" + std::to_string(disk)));
    std::ofstream(root_ / ("disk" + std::to_string(disk)) / name, std::ios::binary) << bytes;
  }
  void ExpectAllExtracted() {
    EXPECT_EQ(Slurp(root_ / "out/eins.txt"), "1");
    EXPECT_EQ(Slurp(root_ / "out/zwei.txt"), "22");
    EXPECT_EQ(Slurp(root_ / "out/drei.txt"), "333");
  }
  const std::vector<fake::Box>& Boxes() { return fake::State().boxes; }

  char messageBuffer_[500] = {};
  BYTE input_[IO_BUFFER_BYTES] = {};
  BYTE output_[IO_BUFFER_BYTES] = {};
  fs::path root_;
};

// Box 0 asks for disk 2, which is then inserted. Box 1 asks for disk 3, but disk 1 goes in, so box
// 2 repeats "M1 3 A:" before disk 3 is inserted. Three OK answers cover the three prompts.
TEST_F(SpannedSet, DiskSwapsAndAWrongDisk) {
  auto& state = fake::State();
  // Disk 1 is in the drive; then the user inserts 2, then wrongly 1, then 3.
  state.diskAfterBox = {2, 1, 3};
  state.answers = {IDOK, IDOK, IDOK};
  ASSERT_EQ(RunExtraction(), 0);
  ExpectAllExtracted();
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[0].text, "M1 2 A:");
  EXPECT_EQ(Boxes()[0].type, MB_OKCANCEL);
  EXPECT_EQ(Boxes()[1].text, "M1 3 A:");
  EXPECT_EQ(Boxes()[2].text, "M1 3 A:");
  EXPECT_EQ(Sfx.CurrentDisk, 3);
}

// After the prompt for disk 3, the unlabelled disk brings up M4 3 (abort, retry, ignore). Retry
// shows the same box again because the label is still missing; Ignore accepts the disk. That makes
// four boxes.
TEST_F(SpannedSet, UnlabelledDiskAcceptedByIgnore) {
  auto& state = fake::State();
  state.labels[3] = "-";
  state.diskAfterBox = {2, 3};
  state.answers = {IDOK, IDOK, IDRETRY, IDIGNORE};
  ASSERT_EQ(RunExtraction(), 0);
  ExpectAllExtracted();
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Boxes()[2].text, "M4 3");
  EXPECT_EQ(Boxes()[2].type, MB_ABORTRETRYIGNORE | MB_ICONQUESTION);
  EXPECT_EQ(Sfx.CurrentDisk, 3);
}

// First, an unlabelled disk 1 with Abort fails the run before any entry. After Reset, which
// empties diskRoot and so needs it set again, eins.txt comes from disk 1. Cancel at the prompt for
// disk 2 then fails the run, and eins.txt stays.
TEST_F(SpannedSet, AbortAndCancelEndTheRun) {
  fake::State().labels[1] = "-";
  fake::State().answers = {IDABORT};
  EXPECT_EQ(RunExtraction(), ABORT_FAILED);
  EXPECT_EQ(Boxes().size(), 1u) << "an abandoned disk prompt shows nothing more";

  fake::Reset();
  fake::State().diskRoot = root_.string();
  fake::State().answers = {IDCANCEL};
  EXPECT_EQ(RunExtraction(), ABORT_FAILED);
  EXPECT_EQ(Slurp(root_ / "out/eins.txt"), "1");
  EXPECT_EQ(Boxes().size(), 1u);
}

// Only disk 1's part carries 300 bytes of program in front. ZipStart 300 makes the run skip them,
// and with SpanFileIsExe set the parts are read as SET.EXE once the SET.ZIP copies are gone.
TEST_F(SpannedSet, ExeNamedPartsStartAtZipStart) {
  std::string program(300, 'P');
  WritePart(1, "SET.EXE", program + Slurp(root_ / "disk1/SET.ZIP"));
  WritePart(2, "SET.EXE", Slurp(root_ / "disk2/SET.ZIP"));
  WritePart(3, "SET.EXE", Slurp(root_ / "disk3/SET.ZIP"));
  for (int disk = 1; disk <= 3; ++disk) fs::remove(root_ / ("disk" + std::to_string(disk)) / "SET.ZIP");
  Sfx.SpanFileIsExe = 1;
  SfxConfigRecord.ZipStart = 300;
  fake::State().diskAfterBox = {2, 3};
  fake::State().answers = {IDOK, IDOK};
  ASSERT_EQ(RunExtraction(), 0);
  ExpectAllExtracted();
}

}  // namespace
