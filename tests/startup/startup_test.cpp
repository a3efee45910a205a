// The start-up of a finished self-extracting file, run as its own process on
// the headless screen: each way the program can end before its dialog, the
// start-up prompt, the long-name warning and unattended mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/sfx_state.h"
#include "support/program_run.h"
#include "support/sfx_file.h"

namespace {

using namespace sfxtest;
namespace fs = std::filesystem;

const char kTitle[] = "Korvex Self-Extractor";
const char kHeaderInvalid[] =
    "Korvex Self-Extractor-Dateikopf ungültig. Mögliche Ursache: Fehlerhafter Datenträger oder "
    "Dateiübertragungsfehler.";
// A machine description for a system without long file names, used where the long-name warning
// must appear.
const char kWindows31[] = "[machine]\nwindows = 3.1\n";

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = FolderOfThisTest();
  }
  // Writes archiv.exe into the test's folder from layout and runs it as its own process. The run
  // gets the arguments, the scripted answers, the machine description and that folder; each call
  // overwrites the previous file.
  ProgramRun Run(const SfxFileLayout& layout, const std::string& script, std::vector<std::string> arguments = {},
                 const std::string& machine = "") {
    fs::path file = folder_ / "archiv.exe";
    WriteSfxFile(file, layout);
    return RunProgram(file, {arguments, script, machine, folder_});
  }
  fs::path folder_;
};

// Checks that the run showed exactly one box, with no owner and the standard caption, never opened
// the dialog and ended with exit code 0.
void ExpectOnlyBox(const ProgramRun& run, const std::string& text, const std::string& type) {
  auto boxes = run.Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["owner"], "none");
  EXPECT_EQ(boxes[0]["caption"], kTitle);
  EXPECT_EQ(boxes[0]["type"], type);
  EXPECT_EQ(boxes[0]["text"], text);
  EXPECT_TRUE(run.Of("dialog_open").empty());
  EXPECT_EQ(run.exitCode, 0);
}

// The signature must occur exactly once in the bare program, so the self-check's search for the
// earliest copy cannot stop at a different one.
TEST(ExtractorProgram, CarriesItsConfigurationRecordExactlyOnce) {
  std::ifstream in(ExtractorProgram(), std::ios::binary);
  std::string program(std::istreambuf_iterator<char>(in), {});
  const std::string signature(ConfigSignature, ConfigSignatureBytes);
  size_t first = program.find(signature);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(program.find(signature, first + 1), std::string::npos);
  EXPECT_EQ(program[first + 42], 0) << "the bare program is marked incomplete";
  EXPECT_EQ(program[first + 44], 7);
}

TEST_F(StartUp, InfoOptionShowsTheInfoTextAndEnds) {
  SfxFileLayout layout;
  layout.tail[4] = "-standard -lg -d* -overwrite";
  // The unrelated "/x" before -info does not keep it from being found, and the box shows the
  // tail's info string with type 0.
  ExpectOnlyBox(Run(layout, "answer IDOK\n", {"/x", "-info"}), layout.tail[4], "0");
}

TEST_F(StartUp, InfoOptionComesBeforeTheCompletenessTest) {
  SfxFileLayout layout;
  layout.complete = 0;
  layout.tail[4] = "Info";
  ExpectOnlyBox(Run(layout, "answer IDOK\n", {"-info"}), "Info", "0");
}

// The self-check runs before -info is honoured. A wrong check value therefore gives the
// header-invalid error box of type 16 instead of the info text.
TEST_F(StartUp, DamagedFileShowsTheHeaderTextInsteadOfTheInfo) {
  SfxFileLayout layout;
  layout.selfCheck = SfxFileLayout::SelfCheck::Wrong;
  layout.tail[4] = "Info";
  ExpectOnlyBox(Run(layout, "answer IDOK\n", {"-info"}), kHeaderInvalid, "16");
}

TEST_F(StartUp, ArchiveCutShortIsRefusedBeforeTheDialog) {
  SfxFileLayout layout;
  fs::path file = folder_ / "archiv.exe";
  std::string bytes = WriteSfxFile(file, layout);
  // Cutting 24 bytes removes more than the 22-byte end record, so the record's offset no longer
  // finds it and the archive-changed message appears.
  fs::resize_file(file, bytes.size() - 24);  // the end record is 22 bytes
  ExpectOnlyBox(RunProgram(file, {{}, "answer IDOK\n", "", folder_}), MessageText(MSG_ARCHIVE_CHANGED), "16");
}

TEST_F(StartUp, IncompleteFileShowsMessageZero) {
  SfxFileLayout layout;
  layout.complete = 0;
  ExpectOnlyBox(Run(layout, "answer IDOK\n"), MessageText(MSG_INCOMPLETE_ARCHIVE), "16");
}

// flags3 selects the prompt's style, answer is the scripted reply, and goesOn says whether the
// main dialog must open after it.
struct PromptCase {
  const char* name;
  uint16_t flags3;
  const char* type;
  const char* answer;
  bool goesOn;
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class Prompt : public StartUp, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(Prompt, StyleAndAnswerDecideWhetherTheDialogComes) {
  const PromptCase& c = GetParam();
  SfxFileLayout layout;
  layout.tail[2] = "Bitte lesen Sie zuerst die Lizenz.";
  layout.flags3 = c.flags3;
  // When the dialog is expected, the script also clicks IDCANCEL to close it. Otherwise it holds
  // only the answer, so an unexpected dialog would find no input.
  std::string script = std::string("answer ") + c.answer + "\nclick IDCANCEL\n";
  if (!c.goesOn) script = std::string("answer ") + c.answer + "\n";
  ProgramRun run = Run(layout, script);
  auto boxes = run.Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], layout.tail[2]);
  EXPECT_EQ(boxes[0]["type"], c.type);
  EXPECT_EQ(boxes[0]["owner"], "none");
  EXPECT_EQ(run.Of("dialog_open").size(), c.goesOn ? 1u : 0u);
  EXPECT_EQ(run.exitCode, 0);
}

// Per these cases, 0x0008 asks Yes/No (type 4), 0x0018 asks OK/Cancel (type 1), and 0x0000 or
// 0x0010 only informs (type 0). IDNO and IDCANCEL end the program with exit code 0 before the
// dialog opens.
INSTANTIATE_TEST_SUITE_P(Styles, Prompt,
                         ::testing::Values(PromptCase{"InformsOnly", 0x0000, "0", "IDOK", true},
                                           PromptCase{"YesNoYes", 0x0008, "4", "IDYES", true},
                                           PromptCase{"YesNoNo", 0x0008, "4", "IDNO", false},
                                           PromptCase{"OkCancelOk", 0x0018, "1", "IDOK", true},
                                           PromptCase{"OkCancelCancel", 0x0018, "1", "IDCANCEL", false},
                                           PromptCase{"Bit4AloneInforms", 0x0010, "0", "IDOK", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaptionCase {
  const char* name;
  uint8_t flags;
  const char* customTitle;
  const char* caption;
};
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class PromptCaption : public StartUp, public ::testing::WithParamInterface<CaptionCase> {};

// The box caption is the custom title only when flags bit 0x10 is set and the title is not empty;
// otherwise it is the standard name.
TEST_P(PromptCaption, IsTheCustomTitleOnlyWhenConfiguredAndSet) {
  const CaptionCase& c = GetParam();
  SfxFileLayout layout;
  layout.tail[2] = "Hinweis";
  layout.tail[3] = c.customTitle;
  layout.flags = c.flags;
  auto boxes = Run(layout, "answer IDOK\nclick IDCANCEL\n").Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["caption"], c.caption);
}

INSTANTIATE_TEST_SUITE_P(Captions, PromptCaption,
                         ::testing::Values(CaptionCase{"Custom", 0x10, "Mein Setup", "Mein Setup"},
                                           CaptionCase{"CustomButEmpty", 0x10, "", kTitle},
                                           CaptionCase{"NotConfigured", 0x00, "Mein Setup", kTitle}),
                         [](const auto& info) { return std::string(info.param.name); });

// flags3 asks for an OK/Cancel prompt, but the tail has no prompt text, so no box appears and the
// dialog opens directly.
TEST_F(StartUp, NoPromptWithoutItsText) {
  SfxFileLayout layout;
  layout.flags3 = 0x0018;
  ProgramRun run = Run(layout, "click IDCANCEL\n");
  EXPECT_TRUE(run.Of("box").empty());
  EXPECT_EQ(run.Of("dialog_end").size(), 1u);
  EXPECT_EQ(run.exitCode, 0);
}

// With flags bit 0x08 on the machine without long names, a warning box of type 36 appears. IDNO
// ends the program with exit code 0, while IDYES goes on to the dialog.
TEST_F(StartUp, LongNameWarningWithoutLongNamesEndsUnlessYes) {
  SfxFileLayout layout;
  layout.flags = 0x08;
  ProgramRun declined = Run(layout, "answer IDNO\n", {}, kWindows31);
  ExpectOnlyBox(declined, MessageText(MSG_LONG_NAME_WARNING), "36");

  ProgramRun accepted = Run(layout, "answer IDYES\nclick IDCANCEL\n", {}, kWindows31);
  EXPECT_EQ(accepted.Of("box").size(), 1u);
  EXPECT_EQ(accepted.Of("dialog_open").size(), 1u);
}

// No warning appears without bit 0x08, nor with it on the default machine.
TEST_F(StartUp, NoLongNameWarningWhenNotAskedForOrNotNeeded) {
  SfxFileLayout layout;
  ProgramRun notAsked = Run(layout, "click IDCANCEL\n", {}, kWindows31);
  EXPECT_TRUE(notAsked.Of("box").empty());
  EXPECT_EQ(notAsked.Of("dialog_open").size(), 1u);

  layout.flags = 0x08;
  ProgramRun longNames = Run(layout, "click IDCANCEL\n");
  EXPECT_TRUE(longNames.Of("box").empty());
  EXPECT_EQ(longNames.Of("dialog_open").size(), 1u);
}

TEST_F(StartUp, LongNameWarningComesAfterThePrompt) {
  SfxFileLayout layout;
  layout.flags = 0x08;
  layout.tail[2] = "Hinweis";
  // Two answers are scripted, one for each box in the order the boxes appear; IDNO to the warning
  // then ends the run.
  auto boxes = Run(layout, "answer IDOK\nanswer IDNO\n", {}, kWindows31).Of("box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]["text"], "Hinweis");
  EXPECT_EQ(boxes[1]["text"], MessageText(MSG_LONG_NAME_WARNING));
}

// flags2 0x02 is set, yet with -noauto the dialog waits for input and hallo.txt is never written.
TEST_F(StartUp, NoAutoOnTheCommandLineOverridesTheUnattendedOption) {
  SfxFileLayout layout;
  layout.flags2 = 0x02;
  ProgramRun run = Run(layout, "click IDCANCEL\n", {"-noauto"});
  EXPECT_TRUE(run.Of("box").empty());
  ASSERT_EQ(run.Of("dialog_end").size(), 1u);
  EXPECT_EQ(run.Of("input").size(), 1u) << "the dialog waited for the user";
  EXPECT_FALSE(fs::exists(folder_ / "hallo.txt"));
  EXPECT_EQ(run.exitCode, 0);
}

// An empty script leaves the dialog without input, so the run records out_of_input and exits with
// code 3.
TEST_F(StartUp, WithoutAScriptTheTaskEndsForWantOfInput) {
  SfxFileLayout layout;
  ProgramRun run = Run(layout, "");
  EXPECT_EQ(run.Of("out_of_input").size(), 1u);
  EXPECT_EQ(run.exitCode, 3);
}

}  // namespace
