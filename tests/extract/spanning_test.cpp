// Disk spanning on the real stand-in: drive A: holds one disk of a set at a
// time, the script inserts the disk the user puts in, and the volume labels
// name the disks of the set.
#include <filesystem>

#include "extract/extraction_fixture.h"
#include "support/zip_writer.h"

namespace extracttest {
namespace {

namespace fs = std::filesystem;
using sfxtest::MessageText;

class SpannedSet : public ExtractionFixture {
 protected:
  dostest::TempFolder set;  // disk1, disk2, ... of drive A:

  void SetUp() override {
    ExtractionFixture::SetUp();
    UseMachine(dostest::Windows::Win95, "[drive A]\ntype = removable\nset = " + set.path + "\ndisk = 1\n");
    Sfx.Spanning = 1;
    lstrcpy(Sfx.ModulePath, "A:\\SET.EXE");
    // Three entries, one per disk; the last disk also holds the directory.
    ziptest::Layout layout;
    std::string zip = ziptest::Build({{.name = "eins.txt", .data = "1"},
                                      {.name = "zwei.txt", .data = "22", .method = 8},
                                      {.name = "drei.txt", .data = "333"}},
                                     &layout);
    parts_ = {"PK\7\10" + zip.substr(0, layout.localStarts[1]),
              zip.substr(layout.localStarts[1], layout.localStarts[2] - layout.localStarts[1]),
              zip.substr(layout.localStarts[2])};
    for (int disk = 1; disk <= 3; ++disk) {
      Label(disk, "PKBACK# 00" + std::to_string(disk));
      set.Write(Disk(disk) + "/SET.ZIP", parts_[disk - 1]);
    }
  }
  static std::string Disk(int n) { return "disk" + std::to_string(n); }
  // An empty label leaves the disk unlabelled.
  void Label(int disk, const std::string& label) {
    if (label.empty())
      fs::remove(set / (Disk(disk) + "/.label"));
    else
      set.Write(Disk(disk) + "/.label", label + "\n");
  }
  void ExpectAllExtracted() {
    EXPECT_EQ(ReadOut("eins.txt"), "1");
    EXPECT_EQ(ReadOut("zwei.txt"), "22");
    EXPECT_EQ(ReadOut("drei.txt"), "333");
  }
  std::vector<std::string> parts_;
};

TEST_F(SpannedSet, DiskSwapsAndAWrongDisk) {
  // Disk 1 is in the drive; then the user inserts 2, then wrongly 1, then 3.
  ASSERT_EQ(Run("disk 2\nanswer IDOK\ndisk 1\nanswer IDOK\ndisk 3\nanswer IDOK\n"), 0) << Screen().All();
  ExpectAllExtracted();
  auto boxes = Screen().Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0]["text"], MessageText(MSG_INSERT_DISK_ON_DRIVE, {"2", "A:"}));
  EXPECT_EQ(boxes[0]["type"], std::to_string(MB_OKCANCEL));
  EXPECT_EQ(boxes[1]["text"], MessageText(MSG_INSERT_DISK_ON_DRIVE, {"3", "A:"}));
  EXPECT_EQ(boxes[2]["text"], MessageText(MSG_INSERT_DISK_ON_DRIVE, {"3", "A:"}));
  EXPECT_EQ(Sfx.CurrentDisk, 3);
}

TEST_F(SpannedSet, UnlabelledDiskAcceptedByIgnore) {
  Label(3, "");
  ASSERT_EQ(Run("disk 2\nanswer IDOK\ndisk 3\nanswer IDOK\nanswer IDRETRY\nanswer IDIGNORE\n"), 0) << Screen().All();
  ExpectAllExtracted();
  auto boxes = Screen().Boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[2]["text"], MessageText(MSG_DISK_MISSING, {"3"}));
  EXPECT_EQ(boxes[2]["type"], std::to_string(MB_ABORTRETRYIGNORE | MB_ICONQUESTION));
  EXPECT_EQ(boxes[3]["text"], MessageText(MSG_DISK_MISSING, {"3"}));
  EXPECT_EQ(Sfx.CurrentDisk, 3);
}

TEST_F(SpannedSet, AbortAndCancelEndTheRun) {
  Label(1, "");
  EXPECT_EQ(Run("answer IDABORT\n"), ABORT_FAILED);
  EXPECT_EQ(Screen().Boxes().size(), 1u) << "an abandoned disk prompt shows nothing more";

  Label(1, "PKBACK# 001");
  EXPECT_EQ(Run("answer IDCANCEL\n"), ABORT_FAILED);
  EXPECT_EQ(ReadOut("eins.txt"), "1");
  EXPECT_EQ(Screen().Boxes().size(), 1u);
}

TEST_F(SpannedSet, ExeNamedPartsStartAtZipStart) {
  std::string program(300, 'P');
  for (int disk = 1; disk <= 3; ++disk) {
    fs::remove(set / (Disk(disk) + "/SET.ZIP"));
    set.Write(Disk(disk) + "/SET.EXE", (disk == 1 ? program : "") + parts_[disk - 1]);
  }
  Sfx.SpanFileIsExe = 1;
  ASSERT_EQ(Run("disk 2\nanswer IDOK\ndisk 3\nanswer IDOK\n", 300), 0) << Screen().All();
  ExpectAllExtracted();
}

// The disk number in a volume label as find-first reports it: a label of
// eleven characters shows as an 8.3 name, so "PKBACK# 001" reads "PKBACK#.001".
struct LabelCase {
  const char* label;  // the disk's label; empty: unlabelled
  int number;
};

void PrintTo(const LabelCase& c, std::ostream* out) { *out << '"' << c.label << '"'; }

class VolumeLabel : public SpannedSet, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(VolumeLabel, GivesTheDiskNumber) {
  Label(1, GetParam().label);
  EXPECT_EQ(ReadVolumeNumber("A:"), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Labels, VolumeLabel,
                         ::testing::Values(LabelCase{"PKBACK# 001", 1}, LabelCase{"PKBACK# 003", 3},
                                           LabelCase{"PKBACK#  12", 12}, LabelCase{"PKBACK# A7", 7},
                                           LabelCase{"PKBACK#", -1}, LabelCase{"PKBACK#.", -1},
                                           LabelCase{"PKBACK# ABC", -1}, LabelCase{"BACKUP  001", -1},
                                           // DOS keeps labels in upper case.
                                           LabelCase{"pkback# 001", 1}, LabelCase{"", -1}));

}  // namespace
}  // namespace extracttest
