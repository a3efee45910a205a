// The kxinflate tool end to end: standard input from a file or a pipe, the
// data alone on standard output, the result code as exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "corpus.h"

namespace {

// Gives each test its own fresh folder under /tmp, holding input and output files, and removes
// that folder afterwards.
class KxInflate : public ::testing::Test {
 protected:
  void SetUp() override {
    // `KX_KXINFLATE_PATH` comes from the build. The test stops at once if no executable file is
    // there.
    tool = KX_KXINFLATE_PATH;
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
    // mkdtemp overwrites the X's of this array in place, so afterwards `pattern` holds the new
    // folder's name.
    char pattern[] = "/tmp/kxinflate-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    // Skipped when SetUp failed before the folder existed, so an empty path never reaches rm.
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
  }
  void Write(const std::string& name, const Bytes& data) {
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                                static_cast<std::streamsize>(data.size()));
  }
  Bytes Read(const std::string& name) {
    std::ifstream file(folder + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // Runs a shell command line with $T for the folder and $K for the tool; its exit status.
  int Run(std::string command) {
    // Each pass replaces the first placeholder left, until none remain. The paths go in single
    // quotes for the shell.
    for (size_t at; (at = command.find("$T")) != std::string::npos;) command.replace(at, 2, "'" + folder + "'");
    for (size_t at; (at = command.find("$K")) != std::string::npos;) command.replace(at, 2, "'" + tool + "'");
    int status = std::system(command.c_str());
    // std::system returns a wait status. A shell that did not exit normally, for example one
    // killed by a signal, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string tool, folder;
};

TEST_F(KxInflate, BundledSampleDecodes) {
  std::ifstream file(KX_SAMPLE_PATH, std::ios::binary);
  Bytes stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(stream.empty());
  Write("in", stream);
  ASSERT_EQ(Run("$K < $T/in > $T/out 2> $T/err"), 0);
  Bytes out = Read("out");
  std::string text(out.begin(), out.end());
  EXPECT_NE(text.find("Datei wird entpackt."), std::string::npos);
  Bytes err = Read("err");
  std::string message(err.begin(), err.end());
  // An rfind starting at position 0 returns 0 only when the message begins with "crc ".
  EXPECT_EQ(message.rfind("crc ", 0), 0u) << message;
}

TEST_F(KxInflate, LargeStreamFromFileAndPipe) {
  // Mixes compressible text with random bytes that barely compress. The same stream is then read
  // once from a regular file and once through a pipe.
  Bytes data = TextCorpus(3000000, 4);
  Bytes random = RandomCorpus(300000, 4);
  data.insert(data.end(), random.begin(), random.end());
  Write("in", RawDeflate(data, 6));
  ASSERT_EQ(Run("$K < $T/in > $T/out 2>/dev/null"), 0);
  EXPECT_TRUE(Read("out") == data);
  ASSERT_EQ(Run("cat $T/in | $K > $T/piped 2>/dev/null"), 0);
  EXPECT_TRUE(Read("piped") == data);
}

TEST_F(KxInflate, ExitStatusIsTheResultCode) {
  // The length check FBFFh is not the complement of 0005h, so this is bad data and gives status 1.
  Write("short", Bytes{0x01, 0x05, 0x00, 0xFB, 0xFF, 'a', 'b', 'c', 'd', 'e'});
  EXPECT_EQ(Run("$K < $T/short > $T/out 2>/dev/null"), 1);
  // The first byte 07h is a last block of type 3, which gives status 2.
  Write("type3", Bytes{0x07, 0x00});
  EXPECT_EQ(Run("$K < $T/type3 > $T/out 2>/dev/null"), 2);
  Bytes stream = RawDeflate(TextCorpus(100000, 5), 9);
  stream.resize(stream.size() / 2);
  Write("cut", stream);
  EXPECT_EQ(Run("$K < $T/cut > $T/out 2>/dev/null"), 1);
  EXPECT_EQ(Run("$K --no-such-option > /dev/null 2>&1"), 64);
  // An output that cannot be written: the write error box, then status 3.
  Write("good", RawDeflate(TextCorpus(10000, 6), 6));
  // Every write to /dev/full fails, so the tool must report the failure on standard error and exit
  // with 3.
  EXPECT_EQ(Run("$K < $T/good > /dev/full 2> $T/err"), 3);
  Bytes err = Read("err");
  EXPECT_NE(std::string(err.begin(), err.end()).find("Fehler beim Schreiben"), std::string::npos);
}

}  // namespace
