// The "-info" scan and the AUTO / NOAUTO option with its folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "message_table_fixture.h"
#include "run/run.h"

namespace {

// Each test starts and ends with the shared Sfx state reset. table_ owns the decoded message table
// and must live as long as the test, because Sfx.MessageTable only points into it.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSfxState();
    table_ = ZlibMessageTable();
    Sfx.MessageTable = table_.data();
  }
  void TearDown() override { ResetSfxState(); }
  std::vector<char> table_;
};

struct Case {
  const char* line;
  WORD unattendedBefore;
  WORD unattendedAfter;
  const char* folderAfter;  // the configured folder is "CONFIGURED"
};

TEST_F(CommandLine, OptionTable) {
  // Only a line that begins with the option counts: "C:\\a-b -AUTO" and "-XYZW -AUTO" change
  // nothing. The words match without regard to case, and "-AU" or "-NOAU" are too short to match.
  // Text glued to AUTO becomes the folder ("-AUTOMATIC" gives "MATIC", "-autox" gives the
  // upper-cased "X"), but text after NOAUTO does not. A quoted folder ends at its closing quote,
  // so the later -NOAUTO is never read.
  const Case cases[] = {
      {"-AUTO", 0, 1, "CONFIGURED"},
      {"/auto", 0, 1, "CONFIGURED"},
      {"-Auto", 0, 1, "CONFIGURED"},
      {"-noauto", 1, 0, "CONFIGURED"},
      {"/NoAuto", 1, 0, "CONFIGURED"},
      {"-NOAUTOMATIC", 1, 0, "CONFIGURED"},
      {"-AU", 0, 0, "CONFIGURED"},
      {"-NOAU", 1, 1, "CONFIGURED"},
      {"", 1, 1, "CONFIGURED"},
      {"C:\\Ordner", 0, 0, "CONFIGURED"},
      {"-AUTOMATIC", 0, 1, "MATIC"},
      {"-autox", 0, 1, "X"},
      {"-AUTO C:\\Mein Ordner", 0, 1, "C:\\Mein Ordner"},
      {"-auto c:\\klein", 0, 1, "c:\\klein"},
      {"-AUTO \"C:\\Mein Ordner\" -NOAUTO", 0, 1, "C:\\Mein Ordner"},
      {"-AUTO \"C:\\offen bis zum Ende", 0, 1, "C:\\offen bis zum Ende"},
      {"C:\\a-b -AUTO", 0, 0, "CONFIGURED"},
      {"-AUTO    ", 0, 1, "CONFIGURED"},
      {"-XYZW -AUTO", 0, 0, "CONFIGURED"},
  };
  for (const Case& c : cases) {
    // Both fields are set again for each case, since every parse keeps what the previous case
    // left.
    Sfx.Unattended = c.unattendedBefore;
    std::strcpy(Sfx.TargetFolder, "CONFIGURED");
    // A writable copy is needed because the parser upper-cases the option word inside the buffer
    // it is given.
    std::string line = c.line;
    ParseCommandLine(line.data());
    EXPECT_EQ(Sfx.Unattended, c.unattendedAfter) << c.line;
    EXPECT_STREQ(Sfx.TargetFolder, c.folderAfter) << c.line;
  }
}

// 300 characters are cut to the first 261, whether the folder is bare or quoted.
TEST_F(CommandLine, FolderIsCutTo261Characters) {
  std::string folder(300, 'x');
  std::string line = "-AUTO " + folder;
  ParseCommandLine(line.data());
  EXPECT_EQ(std::string(Sfx.TargetFolder), folder.substr(0, 261));

  std::string quoted = "-AUTO \"" + folder + "\"";
  ParseCommandLine(quoted.data());
  EXPECT_EQ(std::string(Sfx.TargetFolder), folder.substr(0, 261));
}

TEST_F(CommandLine, OptionWordIsUpperCasedInPlaceUpToTheFirstBlank) {
  std::string line = "/auto c:\\x";
  ParseCommandLine(line.data());
  EXPECT_STREQ(line.c_str(), "/AUTO c:\\x");
}

// Only the exact lower-case "-info" counts, anywhere in the line, even inside a folder name;
// "/info" does not, although "/auto" does count for AUTO.
TEST(InfoOption, FoundAnywhereCaseSensitive) {
  EXPECT_TRUE(HasInfoOption("-info"));
  EXPECT_TRUE(HasInfoOption("-AUTO C:\\a-infob"));
  EXPECT_TRUE(HasInfoOption("x-info"));
  EXPECT_FALSE(HasInfoOption("-INFO"));
  EXPECT_FALSE(HasInfoOption("-inf"));
  EXPECT_FALSE(HasInfoOption("/info"));
  EXPECT_FALSE(HasInfoOption(""));
}

}  // namespace
