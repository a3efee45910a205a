// Timers on the virtual clock, the program's own polling of the queue while
// it is busy inside a command, and exceptions through the modal loops.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kernel/task_control.h"
#include "screen/screen.h"
#include "template_builder.h"
#include "user/window_manager.h"
#include "win16.h"

namespace {

// Control IDs shared by the template and BusyProc; a WM_COMMAND from kBusyButton starts the
// polling run.
constexpr int kBusyButton = 1;
constexpr int kField = 106;

// Builds a dialog with an edit field, a default Start button and a Cancel button. BusyProc ends
// the dialog with 2 on Cancel, so the scripts' 'click 2' closes it.
TemplateBuilder BusyTemplate() {
  TemplateBuilder t(kDialogStyle, 0, 0, 200, 60, "Arbeit");
  t.Item(6, 6, 120, 12, kField, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0x81, "")
      .Item(140, 6, 50, 14, kBusyButton, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "&Start")
      .Item(140, 24, 50, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0x80, "Schlie\xDF" "en");
  return t;
}

// State shared by the procedures and the tests, reset in SetUp. events lists what happened in
// order, polls counts finished polls, pollsPlanned sets how many polls a run makes, and
// throwOnTimer makes WM_TIMER throw.
struct Record {
  std::vector<std::string> events;
  int polls = 0;
  int pollsPlanned = 0;
  bool throwOnTimer = false;
};
Record record;

// Like the program's cancel poll: takes every message, asks on input aimed
// at the dialog, dispatches the rest.
bool PollLikeTheProgram(HWND dialog) {
  // Drains the queue with PM_REMOVE and returns false once it is empty. A mouse-down or key-down
  // aimed at the dialog or one of its direct children records the target's ID and asks the
  // question; the function returns true only on a Yes.
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    bool input = msg.message == WM_LBUTTONDOWN || msg.message == WM_KEYDOWN;
    if (input && (msg.hwnd == dialog || GetParent(msg.hwnd) == dialog)) {
      // Index -12 reads the window's ID; input that reaches the dialog itself records 0.
      record.events.push_back("input " + std::to_string(GetWindowWord(msg.hwnd, -12)));
      return MessageBox(dialog, "Unzip-Vorgang abbrechen ?", "Korvex Self-Extractor",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
    // Other input and its up and character messages are dropped so nothing acts on a control
    // during the run; timers and everything else are dispatched.
    if (input || msg.message == WM_LBUTTONUP || msg.message == WM_KEYUP || msg.message == WM_CHAR) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return false;
}

BOOL BusyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_TIMER:
      record.events.push_back("timer " + std::to_string(wParam) + " at " + std::to_string(user::Now()));
      if (record.throwOnTimer) throw std::runtime_error("abort");
      return TRUE;
    case WM_COMMAND:
      if (wParam == kBusyButton) {
        // Timer 69 fires every 500 ms of script time while the run polls. It is killed before the
        // button is enabled again, so a run with no polls leaves no timer behind.
        SetTimer(dialog, 69, 500, nullptr);
        // Disabling the Start button takes the focus off it, so a key pressed during the run goes
        // to the dialog.
        EnableWindow(GetDlgItem(dialog, kBusyButton), FALSE);
        // record.polls stops at the index of the poll that cancelled, or at pollsPlanned when none
        // did.
        for (record.polls = 0; record.polls < record.pollsPlanned; ++record.polls) {
          if (PollLikeTheProgram(dialog)) {
            record.events.push_back("cancelled");
            break;
          }
        }
        KillTimer(dialog, 69);
        EnableWindow(GetDlgItem(dialog, kBusyButton), TRUE);
        record.events.push_back("done");
      } else if (wParam == IDCANCEL) {
        EndDialog(dialog, 2);
      }
      return TRUE;
    default: return FALSE;
  }
}

class QueueTest : public testing::Test {
 protected:
  void SetUp() override { record = Record{}; }
  // Loads the script, sets the number of polls, runs a fresh template block modally and frees it
  // afterwards; returns the EndDialog value.
  int Run(const std::string& script, int polls) {
    screen::UseScript(script);
    record.pollsPlanned = polls;
    HGLOBAL block = BusyTemplate().Global();
    int result = DialogBoxIndirect(nullptr, block, nullptr, BusyProc);
    GlobalFree(block);
    return result;
  }
};

TEST_F(QueueTest, TimersFireOnlyWhenTheScriptLetsTimePass) {
  // With zero polls the run ends at once and kills timer 69 before 'wait 1600' lets time pass, so
  // only 'done' is recorded.
  EXPECT_EQ(Run("click 1\nwait 1600\nclick 2", 0), 2) << "the run finished at once; the timer was killed";
  EXPECT_EQ(record.events, (std::vector<std::string>{"done"}));

  // A timer of a dialog that waits for input: each interval fires once.
  record.events.clear();
  // Here the timer is set in WM_INITDIALOG. The 1200 ms wait covers the intervals ending at 500
  // and 1000, and Esc comes before the one at 1500.
  screen::UseScript("wait 1200\nkey Esc");
  HGLOBAL block = BusyTemplate().Global();
  DialogBoxIndirect(nullptr, block, nullptr, [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (message == WM_INITDIALOG) SetTimer(dialog, 7, 500, nullptr);
    return BusyProc(dialog, message, wParam, lParam);
  });
  GlobalFree(block);
  EXPECT_EQ(record.events, (std::vector<std::string>{"timer 7 at 500", "timer 7 at 1000"}));
}

TEST_F(QueueTest, InputHeldForAPollArrivesWhileTheRunIsBusy) {
  // The run polls 5 times. The first poll lets 600 ms pass (the timer fires
  // inside the run), the second finds nothing, the third gets a click on
  // the disabled start button: it reaches the dialog, which asks.
  EXPECT_EQ(Run("click 1\npoll wait 600\npoll pass\npoll click 1\nanswer IDNO\nclick 2", 5), 2);
  // The timer is stamped 600, not 500, because it is delivered when the poll's wait ends. IDNO
  // makes that poll return false, so the run finishes its remaining polls and records 'done'.
  EXPECT_EQ(record.events, (std::vector<std::string>{"timer 69 at 600", "input 0", "done"}));
}

TEST_F(QueueTest, PassLetsSeveralPollsGoBy) {
  // Three polls find an empty queue, the click held back is taken by poll index 3, and Yes cancels
  // there.
  EXPECT_EQ(Run("click 1\npoll pass 3\npoll click 2\nanswer IDYES\nclick 2", 10), 2);
  EXPECT_EQ(record.polls, 3) << "polls 0, 1 and 2 found nothing; poll 3 found the click";
}

TEST_F(QueueTest, ClickOnAControlDuringTheRunAsksAndYesCancels) {
  EXPECT_EQ(Run("click 1\npoll click 2\nanswer IDYES\nclick 2", 50), 2);
  EXPECT_EQ(record.events, (std::vector<std::string>{"input 2", "cancelled", "done"}));
  // The very first poll finds the click, so the loop breaks with polls still 0.
  EXPECT_EQ(record.polls, 0);
}

TEST_F(QueueTest, KeyDuringTheRunAsksOnce) {
  EXPECT_EQ(Run("click 1\npoll key Space\nanswer IDNO\nclick 2", 3), 2);
  EXPECT_EQ(record.events, (std::vector<std::string>{"input 0", "done"}))
      << "the start button had the focus and lost it when disabled: the key went to the dialog";
}

TEST_F(QueueTest, PollInputWhenTheProgramDoesNotPollIsAScriptError) {
  try {
    Run("click 1\npoll click 2", 0);
    FAIL();
  } catch (const kernel::TaskEnded& ended) {
    EXPECT_EQ(ended.exitCode, 3);
  }
  bool reported = false;
  for (const auto& line : screen::TranscriptLines())
    reported |= line.find("script_error") != std::string::npos && line.find("line 2") != std::string::npos;
  EXPECT_TRUE(reported);
}

// The throw comes from the timer dispatched inside a poll. Unwinding must destroy the dialog, kill
// its timer, empty the queue and the modal stack, and write a dialog_end line with a null result.
TEST_F(QueueTest, ExceptionFromADialogProcedureLeavesNoWindowTimerOrModalState) {
  record.throwOnTimer = true;
  screen::UseScript("click 1\npoll wait 500\n");
  record.pollsPlanned = 3;
  HGLOBAL block = BusyTemplate().Global();
  EXPECT_THROW(DialogBoxIndirect(nullptr, block, nullptr, BusyProc), std::runtime_error);
  GlobalFree(block);
  EXPECT_TRUE(user::AllWindows().empty());
  EXPECT_TRUE(user::ModalStack().empty());
  EXPECT_EQ(user::NextTimerDue(), -1) << "the dialog's timer went with it";
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(screen::TranscriptLines().back(), R"({"event":"dialog_end","title":"Arbeit","result":null})");
}

TEST_F(QueueTest, ExceptionThroughANestedMessageBoxUnwindsBoth) {
  screen::UseScript("click 1\n");
  HGLOBAL block = BusyTemplate().Global();
  auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && wParam == 1) {
      SetTimer(dialog, 3, 100, nullptr);
      // The box's loop dispatches the owner's timer; its handler throws.
      MessageBox(dialog, "Frage", "T", MB_OK);
    }
    // A throw from WM_TIMER passes through the message box's loop and then the dialog's, and both
    // must be torn down.
    if (message == WM_TIMER) throw std::runtime_error("abort");
    return FALSE;
  };
  screen::UseScript("click 1\nwait 100");
  EXPECT_THROW(DialogBoxIndirect(nullptr, block, nullptr, proc), std::runtime_error);
  GlobalFree(block);
  EXPECT_TRUE(user::AllWindows().empty());
  EXPECT_TRUE(user::ModalStack().empty());
  // The window system works on afterwards.
  screen::UseScript("answer IDOK");
  EXPECT_EQ(MessageBox(nullptr, "weiter", "T", MB_OK), IDOK);
}

TEST_F(QueueTest, OwnerIsDisabledWhileItsBoxIsOpenAndLastActivePopupSeesTheBox) {
  // The lambdas capture nothing, so results reach the test through statics.
  static HWND popupDuringBox;
  static BOOL ownerEnabledDuringBox;
  static HWND theDialog;
  popupDuringBox = nullptr;
  ownerEnabledDuringBox = TRUE;
  screen::UseScript("click 1\nwait 10\nclick 2");
  HGLOBAL block = BusyTemplate().Global();
  DialogBoxIndirect(nullptr, block, nullptr, [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && wParam == 1) {
      theDialog = dialog;
      // The timer procedure runs inside the box's loop 10 ms after it opens. It records the
      // owner's last active popup and enabled state while the box is up, then posts Enter to the
      // box's OK button to close it.
      SetTimer(dialog, 5, 10, [](HWND owner, UINT, UINT, DWORD) {
        popupDuringBox = GetLastActivePopup(owner);
        ownerEnabledDuringBox = IsWindowEnabled(owner);
        KillTimer(owner, 5);
        // Answer the box as a user would: Enter on its default button.
        PostMessage(GetDlgItem(popupDuringBox, IDOK), WM_KEYDOWN, VK_RETURN, 1);
      });
      EXPECT_EQ(MessageBox(dialog, "Frage", "T", MB_OK), IDOK);
      // Once the box is closed the owner is its own last active popup and is enabled again.
      EXPECT_EQ(GetLastActivePopup(dialog), dialog);
      EXPECT_TRUE(IsWindowEnabled(dialog));
      return TRUE;
    }
    if (message == WM_COMMAND && wParam == 2) EndDialog(dialog, 2);
    return FALSE;
  });
  GlobalFree(block);
  EXPECT_NE(popupDuringBox, nullptr);
  EXPECT_NE(popupDuringBox, theDialog);
  EXPECT_FALSE(ownerEnabledDuringBox);
}

// The procedure claims WM_PAINT without painting; the dialog must still reach the Esc step and end
// with 9.
TEST_F(QueueTest, ProcedureThatAnswersPaintWithoutPaintingDoesNotHang) {
  screen::UseScript("key Esc");
  HGLOBAL block = BusyTemplate().Global();
  int result = DialogBoxIndirect(nullptr, block, nullptr, [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
    if (message == WM_COMMAND && wParam == IDCANCEL) EndDialog(dialog, 9);
    return TRUE;  // claims every message, WM_PAINT included
  });
  GlobalFree(block);
  EXPECT_EQ(result, 9);
}

TEST_F(QueueTest, QueueThatNeverRunsDryEndsTheTask) {
  screen::UseScript("");
  HGLOBAL block = BusyTemplate().Global();
  EXPECT_THROW(DialogBoxIndirect(nullptr, block, nullptr, [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
                 // Each WM_USER+50 posts another, so the queue never empties and the empty script
                 // is never read; the task must still end with TaskEnded.
                 if (message == WM_INITDIALOG || message == WM_USER + 50) PostMessage(dialog, WM_USER + 50, 0, 0);
                 return message == WM_INITDIALOG;
               }),
               kernel::TaskEnded);
  GlobalFree(block);
}

TEST_F(QueueTest, OnTheRealClockTimersFallDueAsTimePasses) {
  // What the terminal screen runs on: the tick count moves by itself and a
  // timer is due once its time has really passed, never before.
  screen::UseNoScript();
  auto began = std::chrono::steady_clock::now();  // no later than the clock's start
  user::UseRealClock(true);
  DWORD start = GetTickCount();
  UINT id = SetTimer(nullptr, 0, 30, nullptr);
  MSG msg;
  bool fired = false;
  // Polls for the timer for at most ten seconds of wall time, so a clock that never moves fails
  // the test instead of hanging it.
  while (!fired && std::chrono::steady_clock::now() - began < std::chrono::seconds(10))
    fired = PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE) && msg.wParam == id;
  auto waited = std::chrono::steady_clock::now() - began;
  user::UseRealClock(false);
  EXPECT_TRUE(fired);
  // Both the wall time waited and the message's time stamp must reach the 30 ms interval.
  EXPECT_GE(waited, std::chrono::milliseconds(30));
  EXPECT_GE(msg.time - start, 30u);
  KillTimer(nullptr, id);
}

}  // namespace
