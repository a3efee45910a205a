// The cancel poll inside a run that executes in a dialog's command handler:
// clicks and keys aimed at the dialog ask message 10, other messages are
// dispatched, the answer decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/extract.h"
#include "kernel/heap_control.h"
#include "run/run.h"
#include "screen/screen.h"
#include "support/fresh_program.h"
#include "win/template_builder.h"
#include "win16.h"

namespace {

constexpr int kStart = 1;

struct RunRecord {
  int polls = 0;                // polls the run makes
  std::vector<WORD> answers;    // PollCancel's results
  std::vector<std::string> events;
  std::string fieldAtEnd;       // the text of field 106 when the dialog closes
} run;

BOOL RunProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_TIMER:
      run.events.push_back("timer");
      return TRUE;
    case WM_COMMAND:
      if (wParam == kStart) {
        Sfx.MainWindow = dialog;
        SetTimer(dialog, 69, 500, nullptr);
        EnableWindow(GetDlgItem(dialog, kStart), FALSE);
        for (int i = 0; i < run.polls; i++) {
          WORD answer = PollCancel();
          run.answers.push_back(answer);
          if (answer) break;
        }
        KillTimer(dialog, 69);
        EnableWindow(GetDlgItem(dialog, kStart), TRUE);
      } else if (wParam == IDCANCEL) {
        char field[64];
        GetDlgItemText(dialog, 106, field, sizeof field);
        run.fieldAtEnd = field;
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

class CancelPoll : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSfxState();
    kernel::ResetLocalHeap();
    sfxtest::StartedProgram();
    run = RunRecord{};
  }
  void TearDown() override {
    if (Sfx.MessageTable) GlobalFree(GlobalHandle(Sfx.MessageTable));
    ResetSfxState();
    kernel::ResetLocalHeap();
  }
  void Start(const std::string& script, int polls) {
    screen::UseScript(script);
    run.polls = polls;
    TemplateBuilder t(kDialogStyle, 0, 0, 200, 60, "Entpacken");
    t.Item(140, 6, 50, 14, kStart, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "&Unzip")
        .Item(140, 24, 50, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0x80, "Schlie\xDF" "en")
        .Item(6, 40, 120, 12, 106, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0x81, "");
    HGLOBAL block = t.Global();
    DialogBoxIndirect(nullptr, block, nullptr, RunProc);
    GlobalFree(block);
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& line : screen::TranscriptLines())
      if (line.find("{\"event\":\"box\"") == 0) boxes.push_back(line);
    return boxes;
  }
};

TEST_F(CancelPoll, ClickInTheDialogAsksAndYesCancels) {
  Start("click 1\npoll click 2\nanswer IDYES\nclick 2", 5);
  EXPECT_EQ(run.answers, (std::vector<WORD>{1}));
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\"text\":\"Unzip-Vorgang abbrechen ?\""), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("\"caption\":\"Korvex Self-Extractor\""), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("\"type\":292"), std::string::npos) << "yes/no, question, second button default";
}

TEST_F(CancelPoll, NoGoesOnAsIfNothingHappened) {
  Start("click 1\npoll click 2\nanswer IDNO\nclick 2", 4);
  EXPECT_EQ(run.answers, (std::vector<WORD>{0, 0, 0, 0}));
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(CancelPoll, KeyAsksOnce) {
  // The key-down leads to the question and is neither translated nor
  // dispatched, so no character message asks again.
  Start("click 1\npoll key Space\nanswer IDNO\nclick 2", 4);
  EXPECT_EQ(run.answers, (std::vector<WORD>{0, 0, 0, 0}));
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(CancelPoll, InputOfAPollNeverReachesTheControlsAfterNo) {
  // Typing into the folder field while the run polls asks once; the rest of
  // what was typed (and the key's release) is gone, during the question and after it.
  for (const char* poll : {"poll type 106 abc", "poll key A"}) {
    run = RunRecord{};
    Start(std::string("click 1\n") + poll + "\nanswer IDNO\nclick 2", 1);
    EXPECT_EQ(run.answers, (std::vector<WORD>{0})) << poll;
    EXPECT_EQ(Boxes().size(), 1u) << poll;
    EXPECT_EQ(run.fieldAtEnd, "") << poll;
  }
}

TEST_F(CancelPoll, TimersAreDispatchedDuringTheRun) {
  Start("click 1\npoll wait 600\npoll pass\nclick 2", 3);
  EXPECT_EQ(run.answers, (std::vector<WORD>{0, 0, 0}));
  EXPECT_EQ(run.events, (std::vector<std::string>{"timer"}));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
