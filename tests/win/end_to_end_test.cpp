// The sample program run as a process: a script drives it, the transcript
// says what a person would have seen, the exit code comes back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// exitCode is -1 when the process did not exit normally; the transcript holds one JSON line per
// entry.
struct Outcome {
  int exitCode;
  std::vector<std::string> transcript;
  std::string stderrText;
};

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps runs of different test processes apart.
    folder_ = fs::temp_directory_path() / ("kx_win_e2e_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the script and a machine file that maps drive C to the folder, then starts the sample
  // program through the shell with the KORVEX_* variables set, stderr sent to a file and no
  // standard input; without a script, KORVEX_SCRIPT is set to empty.
  Outcome Run(const std::string& script, const std::string& arguments, bool withScript = true) {
    std::ofstream(folder_ / "script.txt") << script;
    std::ofstream(folder_ / "machine.ini") << "[machine]\nwindows = 95\n[drive C]\npath = " << folder_.string()
                                           << "\n";
    std::string command = "KORVEX_MACHINE='" + (folder_ / "machine.ini").string() + "' KORVEX_TRANSCRIPT='" +
                          (folder_ / "transcript.jsonl").string() + "' ";
    command += withScript ? "KORVEX_SCRIPT='" + (folder_ / "script.txt").string() + "' " : "KORVEX_SCRIPT= ";
    command += std::string(KX_SAMPLE_PROGRAM) + " " + arguments + " 2>'" + (folder_ / "stderr.txt").string() +
               "' </dev/null";
    int status = std::system(command.c_str());
    // WEXITSTATUS is read only after WIFEXITED confirms a normal exit.
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, {}};
    std::ifstream transcript(folder_ / "transcript.jsonl");
    for (std::string line; std::getline(transcript, line);) outcome.transcript.push_back(line);
    std::stringstream err;
    err << std::ifstream(folder_ / "stderr.txt").rdbuf();
    outcome.stderrText = err.str();
    return outcome;
  }

  // Collects every transcript line that begins with the given event's key, in order.
  static std::vector<std::string> Events(const Outcome& outcome, const std::string& kind) {
    std::vector<std::string> found;
    for (const auto& line : outcome.transcript)
      if (line.rfind("{\"event\":\"" + kind + "\"", 0) == 0) found.push_back(line);
    return found;
  }

  fs::path folder_;
};

TEST_F(EndToEnd, ScriptDrivesTheDialogAndTheTranscriptSaysWhatWasShown) {
  // The first answer takes the box that shows the command line, and the last one takes the box
  // shown after Enter ends the dialog.
  Outcome outcome = Run(
      "answer IDOK\n"
      "type 106 C:\\Ziel Ordner\n"
      "check 102 on\n"
      "snapshot\n"
      "key Enter\n"
      "answer IDOK\n",
      "-auto \"C:\\Mein Ordner\"");
  EXPECT_EQ(outcome.exitCode, 11) << outcome.stderrText;
  auto boxes = Events(outcome, "box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0],
            R"({"event":"box","owner":"none","caption":"Probe","type":1,"text":"Befehlszeile: -auto \"C:\\Mein Ordner\"","answer":"IDOK"})");
  EXPECT_EQ(boxes[1],
            R"({"event":"box","owner":"dialog","caption":"Probe","type":64,"text":"Ziel: C:\\Ziel Ordner, Überschreiben: 1","answer":"IDOK"})");
  auto snapshot = Events(outcome, "snapshot");
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_NE(snapshot[0].find(R"("title":"Probe - Auswahl")"), std::string::npos);
  EXPECT_NE(snapshot[0].find(R"({"id":102,"class":"Button","text":"Ü&berschreiben","visible":true,"enabled":true,"checked":true})"),
            std::string::npos)
      << snapshot[0];
  EXPECT_NE(snapshot[0].find("[x] Überschreiben"), std::string::npos) << snapshot[0];
  EXPECT_NE(snapshot[0].find("<  Unzip   >"), std::string::npos) << snapshot[0];
  EXPECT_EQ(Events(outcome, "dialog_end")[0], R"({"event":"dialog_end","title":"Probe - Auswahl","result":1})");
  // The exit event is the transcript's final line and carries the same code as the process.
  EXPECT_EQ(outcome.transcript.back(), R"({"event":"exit","code":11})");
}

TEST_F(EndToEnd, ScriptThatEndsEarlyStopsTheProgramWithCode3) {
  // After the first box, the Tab step is the script's last, so the dialog runs out of input and
  // the run ends with 3.
  Outcome outcome = Run("answer IDOK\nkey Tab\n", "");
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_NE(outcome.stderrText.find("the dialog \"Probe - Auswahl\""), std::string::npos) << outcome.stderrText;
  EXPECT_EQ(outcome.transcript.back(), R"({"event":"exit","code":3})");
}

TEST_F(EndToEnd, WithoutAScriptBoxesGoToStandardErrorAndTheFirstQuestionEndsTheRun) {
  // Without a script, the first box is written to stderr and the run ends with 3.
  Outcome outcome = Run("", "eins zwei", false);
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_NE(outcome.stderrText.find("message box \"Probe\" (type 1):"), std::string::npos) << outcome.stderrText;
  EXPECT_NE(outcome.stderrText.find("Befehlszeile: eins zwei"), std::string::npos) << outcome.stderrText;
}

TEST_F(EndToEnd, BadScriptIsRefusedBeforeTheProgramRuns) {
  Outcome outcome = Run("answer IDOK\nklick 1\n", "");
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_NE(outcome.stderrText.find("script line 2: unknown step \"klick\""), std::string::npos)
      << outcome.stderrText;
}

TEST_F(EndToEnd, StartedProgramIsRecordedWithItsCommandLine) {
  // The tool writes down whether it saw this program's script or transcript.
  std::ofstream(folder_ / "TOOL.EXE") << "#!/bin/sh\necho \"[$KORVEX_SCRIPT][$KORVEX_TRANSCRIPT][$*]\" > \""
                                      << (folder_ / "tool.out").string() << "\"\n";
  // owner_all includes execute, so the shell can start the file.
  fs::permissions(folder_ / "TOOL.EXE", fs::perms::owner_all);
  Outcome outcome = Run("answer IDOK\nclick 113\n", "");
  EXPECT_EQ(outcome.exitCode, 12) << outcome.stderrText;
  auto starts = Events(outcome, "exec");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_NE(starts[0].find(R"("command_line":"TOOL.EXE -x")"), std::string::npos) << starts[0];
  // The tool runs on its own; give it a moment to write its line.
  auto written = [&] { return fs::exists(folder_ / "tool.out") && fs::file_size(folder_ / "tool.out") > 0; };
  // Polls for up to 500 times 10 ms, about five seconds.
  for (int i = 0; i < 500 && !written(); ++i) usleep(10000);
  std::string seen;
  std::getline(std::ifstream(folder_ / "tool.out"), seen);
  // Empty brackets show that the tool saw neither variable set, and received "-x" as its only
  // argument.
  EXPECT_EQ(seen, "[][][-x]");
}

}  // namespace
