// Archives from common writers extract to exactly what unzip makes of them:
// the same files and folders, contents and modification times. Writers that
// leave the sizes to a data descriptor (bsdtar, streaming writers) are covered
// through the builder, which puts the sizes into the local headers, by the
// tests of finished files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "fake/fake_platform.h"
#include "run/run.h"
#include "support/file_tree.h"

namespace fs = std::filesystem;

namespace {

struct Writer {
  const char* name;
  const char* command;  // run in the source folder; writes ../a.zip
  const char* password;
};

class Writers : public ::testing::TestWithParam<Writer> {
 protected:
  void SetUp() override {
    ResetSfxState();
    fake::Reset();
    dir_ = fs::temp_directory_path() / ("kx_writers_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    MakeSourceTree(dir_ / "src");
    Sfx.MessageBuffer = messageBuffer_;
    Sfx.InputBuffer = input_;
    Sfx.OutputBuffer = output_;
    SfxConfigRecord.ZipStart = 0;
    SfxConfigRecord.EndRecordOffset = 0;
  }
  void TearDown() override {
    if (Sfx.ArchiveHandle > 0) FileClose(Sfx.ArchiveHandle);
    fs::remove_all(dir_);
  }

  // Nested folders, an empty one, empty and large files; times on even
  // seconds, which is what a DOS time stamp can hold.
  static void MakeSourceTree(const fs::path& src) {
    fs::create_directories(src / "docs/tief/tiefer");
    fs::create_directories(src / "leer");
    std::string big;
    for (unsigned i = 0; i < 300000; ++i) big += static_cast<char>((i * 7919u) % 251);
    std::ofstream(src / "big.bin", std::ios::binary) << big;
    std::ofstream(src / "docs/readme.txt") << "Lies mich.\n";
    std::ofstream(src / "docs/tief/tiefer/text.txt") << std::string(5000, 'w') << "ende";
    std::ofstream(src / "docs/null.dat");
    std::string touch = "cd '" + src.string() + "' && find . -type f -exec touch -d '2021-06-15 10:20:30' {} +";
    ASSERT_EQ(std::system(touch.c_str()), 0);
  }

  fs::path dir_;
  char messageBuffer_[500] = {};
  BYTE input_[IO_BUFFER_BYTES] = {};
  BYTE output_[IO_BUFFER_BYTES] = {};
};

TEST_P(Writers, ExtractLikeUnzip) {
  const Writer& writer = GetParam();
  std::string make = "cd '" + (dir_ / "src").string() + "' && (" + writer.command + ") >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  std::string unzip = "unzip -q " + std::string(writer.password ? std::string("-P ") + writer.password : "") +
                      " '" + (dir_ / "a.zip").string() + "' -d '" + (dir_ / "expected").string() + "'";
  ASSERT_EQ(std::system(unzip.c_str()), 0);

  fs::create_directories(dir_ / "out");
  std::strcpy(Sfx.TargetFolder, (dir_ / "out").c_str());
  std::strcpy(Sfx.ModulePath, (dir_ / "a.zip").c_str());
  Sfx.ArchiveHandle = FileOpen(Sfx.ModulePath, OPEN_READ);
  Sfx.Password = const_cast<LPSTR>(writer.password);
  ASSERT_EQ(RunExtraction(), 0) << (fake::State().boxes.empty() ? "" : fake::State().boxes.back().text);
  EXPECT_TRUE(fake::State().boxes.empty());

  sfxtest::ExpectSameTree(sfxtest::ReadFileTree(dir_ / "expected"), sfxtest::ReadFileTree(dir_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, Writers,
    ::testing::Values(Writer{"zip", "zip -q -r -X ../a.zip .", nullptr},
                      Writer{"zip_stored", "zip -q -r -0 ../a.zip .", nullptr},
                      Writer{"zip_encrypted", "zip -q -r -P Geheim ../a.zip .", "Geheim"},
                      Writer{"sevenzip", "7z a -tzip -bd ../a.zip .", nullptr},
                      Writer{"sevenzip_encrypted", "7z a -tzip -pGeheim -bd ../a.zip .", "Geheim"},
                      Writer{"python", "python3 -c \"import zipfile,os\nwith zipfile.ZipFile('../a.zip','w',zipfile.ZIP_DEFLATED) as z:\n for r,d,f in sorted(os.walk('.')):\n  for n in sorted(d+f): z.write(os.path.join(r,n))\"", nullptr}),
    [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

}  // namespace
