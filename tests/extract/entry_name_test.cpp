// Stored names confined to the target folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "extract/entry_name.h"

namespace {

struct Case {
  const char* stored;
  const char* confined;
};

class Confinement : public ::testing::TestWithParam<Case> {};

TEST_P(Confinement, NameStaysBelowTheFolder) {
  char name[261];
  std::strcpy(name, GetParam().stored);
  ConfineEntryName(name);
  EXPECT_STREQ(name, GetParam().confined) << "stored: " << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(
    Names, Confinement,
    ::testing::Values(
        // Ordinary names are left exactly as stored.
        Case{"a/b/c.txt", "a/b/c.txt"}, Case{"a\\b\\c.txt", "a\\b\\c.txt"}, Case{"dir/", "dir/"},
        Case{"..x/y..", "..x/y.."}, Case{"a/.hidden", "a/.hidden"}, Case{"a//b", "a//b"},
        Case{"my file?.txt", "my file?.txt"}, Case{"a/C:x", "a/C:x"},
        // Parent components cannot climb: every dot becomes '_'.
        Case{"../x", "__/x"}, Case{"a/../../x", "a/__/__/x"}, Case{"..\\..\\x", "__\\__\\x"}, Case{"..", "__"},
        Case{"../", "__/"}, Case{"a/...", "a/___"},
        // Current-folder components are dropped.
        Case{"./x", "x"}, Case{"a/./b", "a/b"}, Case{"a/.", "a/"}, Case{"./", ""},
        // Roots and drives are dropped, also when one hides behind another.
        Case{"/x.txt", "x.txt"}, Case{"\\\\server\\share\\x", "server\\share\\x"}, Case{"C:x", "x"},
        Case{"C:/x", "x"}, Case{"c:\\windows\\x", "windows\\x"}, Case{"/C:/x", "x"}, Case{"./C:x", "x"},
        Case{"C:./../x", "__/x"}, Case{"/", ""}));

}  // namespace
