// Archives straight from common writers, walked in-process on the real
// stand-in, extract to exactly what unzip makes of them: the same files and
// folders, contents and modification times. Writers that leave the sizes to
// a data descriptor are covered through the builder by the runs of finished
// files.
#include "extract/extraction_fixture.h"
#include "support/file_tree.h"
#include "support/zip_writers.h"

namespace extracttest {
namespace {

class Writers : public ExtractionFixture, public ::testing::WithParamInterface<sfxtest::ZipWriter> {};

TEST_P(Writers, ExtractLikeUnzip) {
  const sfxtest::ZipWriter& writer = GetParam();
  sfxtest::WriteAndUnzip(writer, c.path);
  char password[64] = "";
  if (writer.password) {
    lstrcpy(password, writer.password);
    Sfx.Password = password;
  }
  ASSERT_EQ(Extract(c.Read("a.zip")), 0) << Screen().All();
  EXPECT_TRUE(Screen().Boxes().empty()) << Screen().BoxTexts();

  sfxtest::ExpectSameTree(sfxtest::ReadFileTree(c / "expected"), sfxtest::ReadFileTree(Out()));
}

INSTANTIATE_TEST_SUITE_P(RawArchive, Writers, ::testing::ValuesIn(sfxtest::WritersWithSizesInLocalHeaders()),
                         sfxtest::WriterName);

}  // namespace
}  // namespace extracttest
