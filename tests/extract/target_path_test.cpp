// Stored names made into target paths, with long names (Windows 95) and
// without (Windows 3.1), through the machine's own code pages.
#include <cstring>

#include "extract/extraction_fixture.h"

namespace extracttest {
namespace {

// One case of the table: the kind of machine, the target folder, the name as stored and the full
// path expected back in Sfx.EntryPath.
struct PathCase {
  bool longNames;
  const char* folder;
  const char* stored;  // OEM, as the archive holds it
  const char* path;
};

// gtest prints a failing parameter through this, so the case shows as its machine, folder and
// stored name.
void PrintTo(const PathCase& c, std::ostream* out) {
  *out << (c.longNames ? "long" : "short") << " \"" << c.folder << "\" + \"" << c.stored << '"';
}

class TargetPath : public ExtractionFixture, public ::testing::WithParamInterface<PathCase> {};

// The stored name goes into Sfx.EntryPath, which SanitizeEntryName changes in place before
// BuildTargetPath joins it to the folder; the joined path comes back in the same buffer, and 1
// means it was built.
TEST_P(TargetPath, JoinsFolderAndSanitisedName) {
  UseMachine(GetParam().longNames ? dostest::Windows::Win95 : dostest::Windows::Win31);
  std::strcpy(Sfx.TargetFolder, GetParam().folder);
  std::strcpy(Sfx.EntryPath, GetParam().stored);
  SanitizeEntryName();
  EXPECT_EQ(BuildTargetPath(), 1);
  EXPECT_STREQ(Sfx.EntryPath, GetParam().path);
}

// A trailing backslash or slash on the folder still gives one separator, a leading slash is
// dropped, and an empty folder leaves the name relative. Only the short-name machine turns spaces,
// '?' and the other listed characters into '_'. Both "../" and "C:.." end as the folder "__" under
// C:\OUT.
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
}  // namespace extracttest
