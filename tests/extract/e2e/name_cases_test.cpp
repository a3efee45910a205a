// An archive that holds the names the host file layer must never confuse,
// extracted by a finished file on a machine with long names and on one
// without: every file intact, every clash asked about, nothing outside the
// target folder.
#include "support/program_fixture.h"
#include "support/zip_writer.h"

namespace sfxtest {
namespace {

namespace fs = std::filesystem;

using ziptest::Entry;

// The std::string length constructor keeps all 25 bytes, so the entry name really holds a NUL
// after made. Extraction must cut the name there, which writes the file __/__/outside/made.
const std::string kNul("__/__/outside/made\0/x.txt", 25);

// Three pairs share their first eight characters and their extension, so 8.3 truncation folds each
// pair into one name. Twin.txt and TWIN.TXT differ only in case, and one entry uses method 8.
std::vector<Entry> TroublesomeNames() {
  return {{.name = "inc/features.h", .data = "features"},
          {.name = "inc/features-time64.h", .data = "features-time64"},
          {.name = "doc/releases.md", .data = "releases"},
          {.name = "doc/releases-node-api.md", .data = "releases-node-api", .method = 8},
          {.name = "v8/v8-value.h", .data = "v8-value"},
          {.name = "v8/v8-value-serializer.h", .data = "v8-value-serializer"},
          {.name = "Twin.txt", .data = "first twin"},
          {.name = "TWIN.TXT", .data = "second twin"},
          {.name = "a\xC4" "b.txt", .data = "box drawing"},  // code page 850: a box-drawing dash
          {.name = kNul, .data = "cut at the NUL"}};
}

class NameCases : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    Spill(dir_ / "a.zip", ziptest::Build(TroublesomeNames()));
    Make(dir_ / "a.zip");
    fs::create_directories(Out());
    // Writing a-b.txt before the run makes the entry with byte C4h land on an existing file, so
    // that entry draws a question on either machine.
    Spill(Out() / "a-b.txt", "already there");
  }

  // Every question is answered "No": what is there stays.
  ProgramRun Extract(const std::string& profileExtra) {
    std::string script;
    // Ten answers are more than the five questions that either test expects.
    for (int i = 0; i < 10; ++i) script += "answer IDNO\n";
    return RunAuto(script, profileExtra);
  }

  void ExpectNothingOutsideTheTarget() {
    // Only the target folder and the program itself may be found on drive C:.
    for (const auto& entry : fs::directory_iterator(C()))
      EXPECT_TRUE(entry.path().filename() == "OUT" || entry.path().filename() == "SETUP.EXE") << entry.path();
  }
};

std::vector<std::string> Questions(const ProgramRun& outcome) {
  std::vector<std::string> questions;
  for (const auto& box : outcome.Boxes()) questions.push_back(box.at("text"));
  return questions;
}

std::string Question(const std::string& dosPath) {
  return "Datei " + dosPath + " ist bereits vorhanden. \xC3\x9C" "berschreiben ?";
}

// Twin.txt and TWIN.TXT clash without regard to case. The question names the second spelling, and
// the No answer keeps the first twin's content. The long-named pairs all stay apart.
TEST_F(NameCases, MachineWithLongNamesKeepsEveryFile) {
  ProgramRun outcome = Extract("");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.All();
  for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
           {"inc/features.h", "features"},
           {"inc/features-time64.h", "features-time64"},
           {"doc/releases.md", "releases"},
           {"doc/releases-node-api.md", "releases-node-api"},
           {"v8/v8-value.h", "v8-value"},
           {"v8/v8-value-serializer.h", "v8-value-serializer"},
           {"Twin.txt", "first twin"},
           {"a-b.txt", "already there"},
           {"__/__/outside/made", "cut at the NUL"}})
    EXPECT_EQ(Slurp(Out() / name), data) << name;
  EXPECT_EQ(Questions(outcome), (std::vector<std::string>{Question("C:\\OUT\\TWIN.TXT"), Question("C:\\OUT\\a-b.txt")}))
      << "the same name the question asks about is the one written";
  ExpectNothingOutsideTheTarget();
}

// Windows 3.1 with long names off writes upper-case 8.3 names. The longer member of each pair
// lands on its short partner and is asked about, named in its archive spelling; No keeps the
// partner's content.
TEST_F(NameCases, MachineWithoutLongNamesAsksWhereDosTruncates) {
  ProgramRun outcome = Extract("[machine]\nwindows = 3.1\n[drive C]\nlong_names = no\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.All();
  for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
           {"INC/FEATURES.H", "features"},
           {"DOC/RELEASES.MD", "releases"},
           {"V8/V8-VALUE.H", "v8-value"},
           {"TWIN.TXT", "first twin"},
           {"a-b.txt", "already there"},
           {"__/__/OUTSIDE/MADE", "cut at the NUL"}})
    EXPECT_EQ(Slurp(Out() / name), data) << name;
  EXPECT_EQ(Questions(outcome), (std::vector<std::string>{Question("C:\\OUT\\inc\\features-time64.h"),
                                                         Question("C:\\OUT\\doc\\releases-node-api.md"),
                                                         Question("C:\\OUT\\v8\\v8-value-serializer.h"),
                                                         Question("C:\\OUT\\TWIN.TXT"), Question("C:\\OUT\\a-b.txt")}))
      << outcome.All();
  ExpectNothingOutsideTheTarget();
}

}  // namespace
}  // namespace sfxtest
