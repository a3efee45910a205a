// A run from the main dialog, as its own process on the headless screen: the
// result, unattended mode, the password dialog and when the meter shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/host_files.h"
#include "support/program_run.h"
#include "support/sfx_file.h"
#include "support/wrong_password.h"

namespace {

using namespace sfxtest;
namespace fs = std::filesystem;

using sfxtest::DosPath;
// Replaces everything up to and including %d with the count, for example "2" followed by the rest
// of the message. This assumes the message begins with %d.
std::string Result(int files) {
  std::string text = MessageText(MSG_FILES_EXTRACTED);
  return std::to_string(files) + text.substr(text.find("%d") + 2);
}

// Every run writes archiv.exe fresh from layout_, so tests change layout_ before calling Run.
// machine_ is never filled in, so runs get an empty profile.
class Unzip : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = FolderOfThisTest();
    target_ = folder_ / "ziel";
    // target_ does not exist before the run. Tests check either its contents or its absence
    // afterwards.
    layout_.tail[0] = DosPath(target_);
    // Two entries, one of them in a subfolder, so a full run counts 2 and has to create docs under
    // the target.
    layout_.entries = {{"hallo.txt", "Hallo Welt\n"}, {"docs/lies.txt", "Lies mich.\n"}};
  }
  ProgramRun Run(const std::string& script, std::vector<std::string> arguments = {}) {
    fs::path file = folder_ / "archiv.exe";
    WriteSfxFile(file, layout_);
    return RunProgram(file, {arguments, script, machine_, folder_});
  }
  fs::path folder_, target_;
  SfxFileLayout layout_;
  std::string machine_;
};

TEST_F(Unzip, AttendedRunShowsTheResultAndStaysOpen) {
  ProgramRun run = Run("click IDOK\nanswer IDOK\nsnapshot\nclick IDCANCEL\n");
  auto boxes = run.Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], Result(2));
  EXPECT_EQ(boxes[0]["type"], "0");
  EXPECT_EQ(boxes[0]["owner"], "dialog");
  ASSERT_EQ(run.Of("snapshot").size(), 1u);
  Event after = run.Of("snapshot")[0];
  // After the run, status control 109 shows the same result text as the box, and control 201 is
  // hidden.
  EXPECT_EQ(ControlField(after, 109, "text"), Result(2));
  EXPECT_EQ(ControlField(after, 109, "visible"), "true");
  EXPECT_EQ(ControlField(after, 201, "visible"), "false");
  EXPECT_EQ(ControlField(after, 1, "enabled"), "true");
  EXPECT_EQ(Slurp(target_ / "hallo.txt"), "Hallo Welt\n");
  EXPECT_EQ(Slurp(target_ / "docs" / "lies.txt"), "Lies mich.\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Unzip, ASecondRunCountsAfresh) {
  // Because nothing is asked, the second run replaces the first run's files, and each box reports
  // 2, not a running total of 4.
  layout_.flags = 0x02;  // overwrite without asking
  auto boxes = Run("click IDOK\nanswer IDOK\nclick IDOK\nanswer IDOK\nclick IDCANCEL\n").Of("box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]["text"], Result(2));
  EXPECT_EQ(boxes[1]["text"], Result(2));
}

TEST_F(Unzip, FolderTypedIntoTheFieldIsTheTarget) {
  fs::path typed = folder_ / "getippt";
  // The typed folder replaces the tail's target: the entries land under getippt and target_ is
  // never created.
  ProgramRun run = Run("type 106 " + DosPath(typed) + "\nclick IDOK\nanswer IDOK\nclick IDCANCEL\n");
  EXPECT_TRUE(fs::exists(typed / "hallo.txt"));
  EXPECT_FALSE(fs::exists(target_));
}

TEST_F(Unzip, UnattendedRunClosesByItselfWithoutAResultBox) {
  // With this flag an empty script is enough: the run proceeds and ends without any click, answer
  // or box.
  layout_.flags2 = 0x02;
  ProgramRun run = Run("");
  EXPECT_TRUE(run.Of("box").empty());
  EXPECT_EQ(run.Of("dialog_end").size(), 1u);
  EXPECT_EQ(Slurp(target_ / "hallo.txt"), "Hallo Welt\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Unzip, AutoOnTheCommandLineNamesTheFolder) {
  fs::path chosen = folder_ / "Mein Ordner";
  // The folder after -AUTO overrides the tail's target. It contains a blank yet is passed as a
  // single argument.
  ProgramRun run = Run("", {"-AUTO", DosPath(chosen)});
  EXPECT_TRUE(run.Of("box").empty());
  EXPECT_EQ(Slurp(chosen / "hallo.txt"), "Hallo Welt\n");
  EXPECT_FALSE(fs::exists(target_));
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Unzip, FailedRunClosesTheDialogEvenWhenAttended) {
  layout_.entries = {{"a.txt", "erste\n"}, {"b.txt", "zweite\n"}};
  fs::path file = folder_ / "archiv.exe";
  std::string bytes = WriteSfxFile(file, layout_);
  // Damage the data of b.txt: its CRC no longer matches; everything the self-check covers stays.
  size_t at = bytes.find("zweite\n");
  bytes[at] = 'Z';
  // Writes the damaged bytes back over the file, truncating it first.
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ProgramRun run = RunProgram(file, {{}, "click IDOK\nanswer IDOK\n", machine_, folder_});
  auto boxes = run.Of("box");
  ASSERT_EQ(boxes.size(), 1u) << "the failure box, and no result box";
  EXPECT_NE(boxes[0]["text"].find("b.txt"), std::string::npos) << boxes[0]["text"];
  auto ends = run.Of("dialog_end");
  ASSERT_EQ(ends.size(), 1u);
  // The dialog ends with result "1", even though the run failed.
  EXPECT_EQ(ends[0]["result"], "1");
  EXPECT_EQ(Slurp(target_ / "a.txt"), "erste\n") << "files extracted before the failure stay";
  EXPECT_EQ(run.exitCode, 0);
}

// --- When the meter shows.

TEST_F(Unzip, SmallQuickRunNeverShowsTheMeterOnlyTheStatusLine) {
  ProgramRun run = Run("click IDOK\npoll snapshot\nanswer IDOK\nclick IDCANCEL\n");
  ASSERT_EQ(run.Of("snapshot").size(), 1u);
  Event during = run.Of("snapshot")[0];
  EXPECT_EQ(ControlField(during, 201, "visible"), "false");
  EXPECT_EQ(ControlField(during, 109, "visible"), "true");
  EXPECT_EQ(ControlField(during, 109, "text").rfind("Dekomprimiere ", 0), 0u);
  EXPECT_EQ(ControlField(during, 1, "enabled"), "false");
}

std::string Noise(size_t size) {
  std::string data(size, '\0');
  // A fixed-seed linear congruential generator: the same bytes come out on every run. Taking the
  // top byte of each state keeps the data hard to compress, so the archive stays near its input
  // size, which the size comments in these tests rely on.
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return data;
}

TEST_F(Unzip, LargeArchiveShowsTheMeterAtOnce) {
  layout_.entries = {{"gross.bin", Noise(600 * 1024)}};  // end record 512 KB or more into the archive
  ProgramRun run = Run("click IDOK\npoll snapshot\nanswer IDOK\nclick IDCANCEL\n");
  ASSERT_EQ(run.Of("snapshot").size(), 1u);
  Event during = run.Of("snapshot")[0];
  EXPECT_EQ(ControlField(during, 201, "visible"), "true");
  EXPECT_EQ(ControlField(during, 109, "visible"), "false");
  std::string canvas = during["canvas"];
  EXPECT_NE(canvas.find("Dekomprimiere gross.bin"), std::string::npos) << canvas;
}

TEST_F(Unzip, SlowRunShowsTheMeterHalfASecondIn) {
  // 300 KB stays below the 512 KB that shows the meter at once. The meter appears only after the
  // 600 wait.
  layout_.entries = {{"mittel.bin", Noise(300 * 1024)}};
  ProgramRun run = Run("click IDOK\npoll wait 600\npoll snapshot\nanswer IDOK\nsnapshot\nclick IDCANCEL\n");
  ASSERT_EQ(run.Of("snapshot").size(), 2u);
  Event during = run.Of("snapshot")[0];
  EXPECT_EQ(ControlField(during, 201, "visible"), "true");
  EXPECT_EQ(ControlField(during, 109, "visible"), "false");
  Event after = run.Of("snapshot")[1];
  // The second snapshot comes after the result box, with the meter hidden and the status line
  // showing the count of 1.
  EXPECT_EQ(ControlField(after, 201, "visible"), "false") << "hidden again when the run returns";
  EXPECT_EQ(ControlField(after, 109, "text"), Result(1));
}

TEST_F(Unzip, RunPastAThirdAtTheTickNeverShowsTheMeter) {
  layout_.entries = {{"mittel.bin", Noise(300 * 1024)}};
  std::string script = "click IDOK\n";
  // 60 × 2 KB is 120 KB, more than the 100 KB that makes a third of 300 KB.
  for (int i = 0; i < 60; ++i) script += "poll pass\n";  // 60 blocks of 2 KB: more than a third
  ProgramRun run = Run(script + "poll wait 600\npoll snapshot\nanswer IDOK\nclick IDCANCEL\n");
  ASSERT_EQ(run.Of("snapshot").size(), 1u);
  EXPECT_EQ(ControlField(run.Of("snapshot")[0], 201, "visible"), "false");
  EXPECT_EQ(ControlField(run.Of("snapshot")[0], 109, "text"), "Dekomprimiere mittel.bin");
}

TEST_F(Unzip, MeterWaitsWhileAQuestionIsOpen) {
  layout_.entries = {{"mittel.bin", Noise(300 * 1024)}};
  fs::create_directories(target_);
  // An existing file of the same name forces the overwrite question, which stays open across the
  // first wait.
  std::ofstream(target_ / "mittel.bin") << "schon da";
  // The timer ticks while the overwrite question is open: no meter at that tick,
  // but at the first tick after the answer.
  ProgramRun run = Run("click IDOK\nwait 600\nanswer IDYES\npoll snapshot\npoll wait 600\npoll snapshot\n"
                       "answer IDOK\nclick IDCANCEL\n");
  auto boxes = run.Of("box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0]["text"].find("mittel.bin"), std::string::npos) << "the overwrite question";
  auto snapshots = run.Of("snapshot");
  // The first snapshot comes right after the answer, before any further tick. The second comes
  // after another 600, when the meter has appeared.
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(ControlField(snapshots[0], 201, "visible"), "false");
  EXPECT_EQ(ControlField(snapshots[1], 201, "visible"), "true");
}

// --- The password dialog (archives made by kxmake from a ZIP archive with a password).

class Password : public Unzip {
 protected:
  void SetUp() override {
    Unzip::SetUp();
    fs::create_directories(folder_ / "src");
    std::ofstream(folder_ / "src" / "geheim.txt") << "streng geheim\n";
    // Zipping from inside src stores geheim.txt without a folder. The maker then builds enc.exe
    // from enc.zip with target_ as its folder.
    std::string zip = "cd '" + (folder_ / "src").string() + "' && zip -q -P sesam ../enc.zip geheim.txt";
    // A failing zip or maker command stops the test here.
    ASSERT_EQ(std::system(zip.c_str()), 0);
    std::string make = std::string(KX_KXMAKE_PATH) + " --folder '" + DosPath(target_) + "' -o '" +
                       (folder_ / "enc.exe").string() + "' '" + (folder_ / "enc.zip").string() + "' >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  ProgramRun RunEncrypted(const std::string& script) {
    return RunProgram(folder_ / "enc.exe", {{}, script, machine_, folder_});
  }
};

TEST_F(Password, IsAskedBeforeTheRunAndServesTheEntries) {
  // The first OK opens the password dialog, which the snapshot records. The password goes into
  // 402, and the second OK starts the run.
  ProgramRun run = RunEncrypted("click IDOK\nsnapshot\ntype 402 sesam\nclick IDOK\nanswer IDOK\nclick IDCANCEL\n");
  auto snapshots = run.Of("snapshot");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0]["title"], "Korvex Self-Extractor - Kennwort");
  EXPECT_EQ(ControlField(snapshots[0], 401, "text"),
            "Diese selbstextrahierende Zip-Datei ist kennwortgeschützt.\n\nBitte geben Sie das &Kennwort ein:");
  auto boxes = run.Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], Result(1));
  EXPECT_EQ(Slurp(target_ / "geheim.txt"), "streng geheim\n");
  // No recorded input step may contain the password text.
  for (auto input : run.Of("input")) EXPECT_EQ(input["step"].find("sesam"), std::string::npos);
}

TEST_F(Password, CancelStartsNoRunAndEnablesUnzipAgain) {
  // Cancelling the password dialog returns to the main dialog, whose snapshot shows the archive's
  // title and OK enabled again.
  ProgramRun run = RunEncrypted("click IDOK\nclick IDCANCEL\nsnapshot\nclick IDCANCEL\n");
  EXPECT_TRUE(run.Of("box").empty());
  ASSERT_EQ(run.Of("snapshot").size(), 1u);
  EXPECT_EQ(run.Of("snapshot")[0]["title"], "Korvex Self-Extractor - enc.exe");
  EXPECT_EQ(ControlField(run.Of("snapshot")[0], 1, "enabled"), "true");
  EXPECT_FALSE(fs::exists(target_ / "geheim.txt"));
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Password, OkWithAnEmptyFieldKeepsTheDialogOpen) {
  // The second OK, with 402 still empty, leaves the password dialog open. Two cancels then close
  // it and the main dialog.
  ProgramRun run = RunEncrypted("click IDOK\nclick IDOK\nsnapshot\nclick IDCANCEL\nclick IDCANCEL\n");
  ASSERT_EQ(run.Of("snapshot").size(), 1u);
  EXPECT_EQ(run.Of("snapshot")[0]["title"], "Korvex Self-Extractor - Kennwort");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Password, WrongPasswordEndsTheRunAndTheDialog) {
  std::string wrong = WrongPasswordFor(Slurp(folder_ / "enc.zip"), "falsch");
  // One answer closes the wrong-password box. The two dialog_end events then show that both
  // dialogs closed without any cancel.
  ProgramRun run = RunEncrypted("click IDOK\ntype 402 " + wrong + "\nclick IDOK\nanswer IDOK\n");
  auto boxes = run.Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], MessageText(MSG_WRONG_PASSWORD));
  EXPECT_EQ(run.Of("dialog_end").size(), 2u) << "the password dialog and the main dialog";
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Password, IsNotAskedForAnArchiveWithoutEncryption) {
  // Run uses the fixture's unencrypted layout, so only the main dialog opens.
  ProgramRun run = Run("click IDOK\nanswer IDOK\nclick IDCANCEL\n");
  EXPECT_EQ(run.Of("dialog_open").size(), 1u);
}

}  // namespace
