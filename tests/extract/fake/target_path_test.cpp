// Stored names made into target paths, with and without long names.
#include <gtest/gtest.h>

#include <cstring>

#include "extract/extract.h"
#include "fake/fake_platform.h"

namespace {

// Whether the volume takes long names, the target folder, the stored name, and the full path
// expected.
struct PathCase {
  bool longNames;
  const char* folder;
  const char* stored;
  const char* path;
};

class TargetPath : public ::testing::TestWithParam<PathCase> {};

// SanitizeEntryName works on EntryPath first, then BuildTargetPath joins TargetFolder with it in
// place. Separators become '\', a folder's trailing separator is not doubled, and an empty folder
// leaves a relative path. Without long names, characters such as space, '?', '[', ';', '=', ',',
// DEL, '|' and '*' become '_', while high bytes and the other punctuation stay.
TEST_P(TargetPath, JoinsFolderAndSanitisedName) {
  ResetSfxState();
  fake::Reset();
  fake::State().longNames = GetParam().longNames;
  std::strcpy(Sfx.TargetFolder, GetParam().folder);
  std::strcpy(Sfx.EntryPath, GetParam().stored);
  SanitizeEntryName();
  EXPECT_EQ(BuildTargetPath(), 1);
  EXPECT_STREQ(Sfx.EntryPath, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TargetPath,
    ::testing::Values(PathCase{true, "C:\\OUT", "a/b/c.txt", "C:\\OUT\\a\\b\\c.txt"},
                      PathCase{true, "C:\\OUT\\", "a/b/c.txt", "C:\\OUT\\a\\b\\c.txt"},
                      PathCase{true, "C:\\OUT/", "a/b/c.txt", "C:\\OUT\\a\\b\\c.txt"},
                      PathCase{true, "C:\\OUT", "/x.txt", "C:\\OUT\\x.txt"},
                      PathCase{true, "", "/x.txt", "x.txt"},
                      PathCase{true, "", "a/b.txt", "a\\b.txt"},
                      PathCase{true, "C:\\OUT", "my file?.txt", "C:\\OUT\\my file?.txt"},
                      PathCase{false, "C:\\OUT", "my file?.txt", "C:\\OUT\\my_file_.txt"},
                      PathCase{false, "C:\\OUT", "a b/[x];y=z,\x7F|*.txt", "C:\\OUT\\a_b\\_x__y_z____.txt"},
                      PathCase{false, "C:\\OUT", "\x81\xE4!#$%&'()-@^_`{}~.txt", "C:\\OUT\\\x81\xE4!#$%&'()-@^_`{}~.txt"},
                      PathCase{false, "C:\\OUT", "../x", "C:\\OUT\\__\\x"},
                      PathCase{false, "C:\\OUT", "C:..\\x", "C:\\OUT\\__\\x"}));

}  // namespace
