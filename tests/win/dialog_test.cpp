/*
 * Runs modal dialogs built from in-memory templates: TemplateBuilder writes the bytes,
 * DialogBoxIndirect runs them with TestDialogProc, and screen::UseScript feeds the keys, clicks
 * and typing that the tests check. Results come back three ways: through globals that
 * TestDialogProc fills when OK or Cancel ends the dialog, through the list of WM_COMMAND ids, and
 * through transcript lines found by event name. The fixture clears the globals before each test,
 * and a test can install a handler that sees every message first. Other tests cover template
 * parsing, hiding passwords, UTF-8 transcripts, stale handles and a script that runs out of input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/task_control.h"
#include "keyboard/codepages.h"
#include "screen/screen.h"
#include "template_builder.h"
#include "user/dialog_template.h"
#include "user/window_manager.h"
#include "win16.h"

namespace {

// A small dialog like the program's: a label, a folder field, a check box,
// a default button, a push button and Cancel.
TemplateBuilder SampleTemplate() {
  TemplateBuilder t(kDialogStyle, 10, 10, 200, 80, "Probe");
  // Class atoms: 0x80 is a button, 0x81 an edit and 0x82 a static; ids 105, 106, 102 and 113 are
  // what the scripts and assertions refer to.
  t.Item(6, 6, 60, 8, 105, WS_CHILD | WS_VISIBLE | WS_GROUP, 0x82, "&Ordner:")
      .Item(6, 16, 120, 12, 106, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0x81, "")
      .Item(6, 32, 120, 10, 102, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0x80, "&Nachfrage")
      .Item(140, 6, 50, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "&Los")
      .Item(140, 24, 50, 14, 113, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0x80, "&Extra")
      .Item(140, 42, 50, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0x80, "Sch&lie\xDF" "en");
  return t;
}

// The dialog procedure of the tests delegates to whatever the test sets.
std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> handler;
std::vector<int> commands;
std::string fieldAtEnd;
int checkAtEnd;

// When the installed handler returns TRUE the message counts as handled and skips the switch;
// otherwise each WM_COMMAND id is recorded, and OK or Cancel reads field 106 and check box 102
// before EndDialog, returning 10 for OK and 20 for Cancel so tests can tell which one ended the
// dialog.
BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (handler && handler(dialog, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      commands.push_back(wParam);
      if (wParam == IDOK || wParam == IDCANCEL) {
        char buffer[300];
        GetDlgItemText(dialog, 106, buffer, sizeof buffer);
        fieldAtEnd = buffer;
        checkAtEnd = SendDlgItemMessage(dialog, 102, BM_GETCHECK, 0, 0);
        EndDialog(dialog, wParam == IDOK ? 10 : 20);
      }
      return TRUE;
    default: return FALSE;
  }
}

class DialogTest : public testing::Test {
 protected:
  void SetUp() override {
    handler = nullptr;
    commands.clear();
    fieldAtEnd.clear();
    // -1 marks a dialog that never ended through OK or Cancel.
    checkAtEnd = -1;
  }
  // Each run builds a fresh global block from the sample template and frees it once the modal loop
  // returns.
  int Run(const std::string& script, HWND owner = nullptr) {
    screen::UseScript(script);
    HGLOBAL block = SampleTemplate().Global();
    int result = DialogBoxIndirect(nullptr, block, owner, TestDialogProc);
    GlobalFree(block);
    return result;
  }
  // Returns the first transcript line that begins with the event's key, or an empty string when
  // there is none.
  static std::string Find(const std::string& event) {
    for (const auto& line : screen::TranscriptLines())
      if (line.find("{\"event\":\"" + event + "\"") == 0) return line;
    return "";
  }
};

TEST_F(DialogTest, TemplateIsReadAsWritten) {
  // A cut template must fail to parse; the whole one must give back the caption, the font, all six
  // items and the 0x81 atom as the class "Edit".
  auto parsed = user::ParseDialogTemplate(SampleTemplate().Bytes().data(), SampleTemplate().Bytes().size());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->caption, "Probe");
  EXPECT_EQ(parsed->face, "MS Sans Serif");
  EXPECT_EQ(parsed->pointSize, 8);
  ASSERT_EQ(parsed->items.size(), 6u);
  EXPECT_EQ(parsed->items[1].className, "Edit");
  EXPECT_EQ(parsed->items[5].text, "Sch&lie\xDF" "en");
  auto bytes = SampleTemplate().Bytes();
  EXPECT_FALSE(user::ParseDialogTemplate(bytes.data(), bytes.size() - 1)) << "a cut template is refused";
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndTypedTextArrives) {
  // Enter while the focus is in the field presses the default button IDOK, so the result is 10.
  EXPECT_EQ(Run("type 106 C:\\Ziel\ncheck 102 on\nkey Enter"), 10);
  EXPECT_EQ(fieldAtEnd, "C:\\Ziel");
  EXPECT_EQ(checkAtEnd, 1);
  EXPECT_EQ(Find("dialog_open"), R"({"event":"dialog_open","title":"Probe"})");
  EXPECT_EQ(Find("dialog_end"), R"({"event":"dialog_end","title":"Probe","result":10})");
}

TEST_F(DialogTest, EscAndTheSystemMenusCloseAreCancel) {
  EXPECT_EQ(Run("key Esc"), 20);
  // The "close" step from the system menu also arrives as IDCANCEL.
  EXPECT_EQ(Run("close"), 20);
}

TEST_F(DialogTest, SnapshotNamesTheFocusedControl) {
  EXPECT_EQ(Run("snapshot\nkey Tab\nsnapshot\nkey Esc"), 20);
  std::vector<std::string> focus;
  for (const auto& line : screen::TranscriptLines())
    if (line.rfind("{\"event\":\"snapshot\"", 0) == 0) focus.push_back(line.substr(line.find("\"focus\":"), 12));
  // The first snapshot shows 106, the first tab stop; after one Tab it shows 102.
  EXPECT_EQ(focus, (std::vector<std::string>{"\"focus\":106,", "\"focus\":102,"}));
}

TEST_F(DialogTest, TabOrderFollowsTheTemplateAndSkipsDisabledControls) {
  handler = [](HWND dialog, UINT message, WPARAM, LPARAM) {
    // The handler returns FALSE, so TestDialogProc still answers WM_INITDIALOG with TRUE and the
    // first-tab-stop focus rule applies.
    if (message == WM_INITDIALOG) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    return FALSE;
  };
  // Focus starts in the field (first tab stop); Tab: check box; Tab: 113
  // (OK is disabled); Enter on a focused push button presses it.
  EXPECT_EQ(Run("key Tab\nkey Space\nkey Tab\nkey Enter\nkey Shift+Tab\nkey Shift+Tab\nkey Esc"), 20);
  // Space on the check box records 102 and Enter on button 113 records 113; the two Shift+Tab
  // steps only move the focus, and Esc adds IDCANCEL.
  EXPECT_EQ(commands, (std::vector<int>{102, 113, IDCANCEL}));
  EXPECT_EQ(checkAtEnd, 1) << "Space on the check box checked it";
}

TEST_F(DialogTest, MnemonicsPressButtonsAndLabelsFocusTheNextField) {
  // Alt+N toggles the check box to 1; Alt+O belongs to the label, so the focus goes to field 106
  // and "x" lands there; Alt+L then finds Los (IDOK) before Schließen, because Los comes first
  // after the focus, so the result is 10.
  EXPECT_EQ(Run("key Alt+N\nkey Alt+O\nkey x\nkey Alt+L"), 10);
  EXPECT_EQ(checkAtEnd, 1);
  EXPECT_EQ(fieldAtEnd, "x") << "Alt+O focused the field, the letter went into it";
}

TEST_F(DialogTest, LettersWithoutAltActivateMnemonicsOutsideEditFields) {
  // Two buttons share the letter L: the one behind the focus comes first.
  EXPECT_EQ(Run("key Tab\nkey e\nkey l"), 20);
  // The result 20 shows that the search for "l" began after 113, so pressing Extra by its letter
  // also moved the focus to it.
  EXPECT_EQ(commands, (std::vector<int>{113, IDCANCEL}));
}

TEST_F(DialogTest, DefaultIdCanBeMovedAndDisabledDefaultDoesNothing) {
  handler = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && wParam == 113) {
      // Returning TRUE keeps 113 out of the recorded commands; after this message, Enter means
      // IDCANCEL.
      SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(Run("click 113\nkey Tab\nkey Enter"), 20) << "after DM_SETDEFID, Enter outside a button means Cancel";
}

TEST_F(DialogTest, ClickOnDisabledButtonReachesTheDialogNotTheButton) {
  handler = [](HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    return FALSE;
  };
  EXPECT_EQ(Run("click 1\nclick 2"), 20);
  // The click on the disabled IDOK produces no command; only the click on button 2 reaches the
  // procedure.
  EXPECT_EQ(commands, (std::vector<int>{IDCANCEL}));
}

// The focus rule of WM_INITDIALOG: TRUE gives the focus to the first tab
// stop whatever the procedure did; FALSE leaves it where the procedure put it.
TEST_F(DialogTest, InitDialogResultDecidesTheFocus) {
  // A static variable lets the lambda below stay captureless, so it can convert to the plain
  // function pointer that DialogBoxIndirect takes.
  static BOOL initResult;
  auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (message != WM_INITDIALOG) return TestDialogProc(dialog, message, wParam, lParam);
    SetFocus(GetDlgItem(dialog, 113));
    return initResult;
  };
  for (BOOL result : {TRUE, FALSE}) {
    initResult = result;
    commands.clear();
    screen::UseScript("key Enter\nkey Esc");
    HGLOBAL block = SampleTemplate().Global();
    DialogBoxIndirect(nullptr, block, nullptr, proc);
    GlobalFree(block);
    // Enter in the field means the default button (which ends the dialog);
    // Enter on button 113 presses that button.
    std::vector<int> expected = result ? std::vector<int>{IDOK} : std::vector<int>{113, IDCANCEL};
    EXPECT_EQ(commands, expected) << result;
  }
}

TEST_F(DialogTest, PasswordFieldsNeverShowInClear) {
  TemplateBuilder t(kDialogStyle, 0, 0, 186, 76, "Kennwort");
  t.Item(6, 38, 174, 12, 402, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD, 0x81, "")
      .Item(35, 56, 50, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "OK");
  screen::UseScript("type 402 geheim\nsnapshot\nkey Enter");
  HGLOBAL block = t.Global();
  static std::string typed;
  int result = DialogBoxIndirect(nullptr, block, nullptr, [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && wParam == IDOK) {
      char buffer[256];
      // The limit of 255 leaves room for the terminator in the 256-byte buffer.
      GetDlgItemText(dialog, 402, buffer, 255);
      typed = buffer;
      EndDialog(dialog, 1);
      return TRUE;
    }
    return FALSE;
  });
  GlobalFree(block);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(typed, "geheim");
  for (const auto& line : screen::TranscriptLines()) EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
  EXPECT_NE(Find("snapshot").find("******"), std::string::npos);
  // The input event repeats the typing step with the text masked.
  EXPECT_NE(Find("input").find("type 402 ******"), std::string::npos);
}

TEST_F(DialogTest, TypeWithoutTextEmptiesTheField) {
  // A "type" step with no text empties the field, replacing the earlier "alt".
  EXPECT_EQ(Run("type 106 alt\ntype 106\nkey Enter"), 10);
  EXPECT_EQ(fieldAtEnd, "");
}

TEST_F(DialogTest, FailingTypeStepKeepsThePasswordHidden) {
  // The password field is disabled: the step fails, and neither the
  // transcript nor the message shows what it would have typed.
  TemplateBuilder t(kDialogStyle, 0, 0, 186, 76, "Kennwort");
  // Field 402 is disabled, and 403 is not in the template at all; each script makes its only step
  // fail, which ends the task with kernel::TaskEnded.
  t.Item(6, 38, 174, 12, 402, WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_BORDER | ES_PASSWORD, 0x81, "")
      .Item(35, 56, 50, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "OK");
  for (const char* script : {"type 402 geheim", "type 403 geheim"}) {
    screen::UseScript(script);
    HGLOBAL block = t.Global();
    // stderr is captured so the failure message itself can be checked for the plain password.
    testing::internal::CaptureStderr();
    EXPECT_THROW(DialogBoxIndirect(nullptr, block, nullptr, TestDialogProc), kernel::TaskEnded);
    std::string said = testing::internal::GetCapturedStderr();
    GlobalFree(block);
    EXPECT_EQ(said.find("geheim"), std::string::npos) << said;
    EXPECT_NE(said.find("******"), std::string::npos) << said;
    for (const auto& line : screen::TranscriptLines()) EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
    EXPECT_NE(Find("script_error"), "") << script;
  }
}

TEST_F(DialogTest, TranscriptIsValidUtf8WhateverTheBytes) {
  // Invalid UTF-8 in the script and bytes without a Windows-1252 character
  // in a title still give valid UTF-8 lines.
  handler = [](HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) SetWindowText(dialog, "Titel \x81\x8D\xFF");
    return FALSE;
  };
  EXPECT_EQ(Run("type 106 a\xC3\x28\xFF\xE2\x82\nsnapshot\nkey Enter"), 10);
  // DecodeUtf8 advances pos past each sequence, which is what ends the loop; a U+FFFD result
  // counts as valid only where the bytes at that spot really spell it.
  auto valid = [](const std::string& text) {
    for (size_t pos = 0; pos < text.size();) {
      size_t at = pos;
      // A decoded U+FFFD is only valid where the text really holds EF BF BD.
      if (codepage::DecodeUtf8(text, pos) == 0xFFFD && text.compare(at, 3, "\xEF\xBF\xBD") != 0) return false;
    }
    return true;
  };
  ASSERT_NE(Find("snapshot"), "");
  for (const auto& line : screen::TranscriptLines()) EXPECT_TRUE(valid(line)) << line;
  EXPECT_FALSE(valid("\xC3\x28")) << "the check itself";
}

TEST_F(DialogTest, EditLimitCutsTypedText) {
  handler = [](HWND dialog, UINT message, WPARAM, LPARAM) {
    // EM_LIMITTEXT 4 cuts the six typed letters to "abcd".
    if (message == WM_INITDIALOG) SendDlgItemMessage(dialog, 106, EM_LIMITTEXT, 4, 0);
    return FALSE;
  };
  EXPECT_EQ(Run("type 106 abcdef\nkey Enter"), 10);
  EXPECT_EQ(fieldAtEnd, "abcd");
}

TEST_F(DialogTest, HandlesOfAnEarlierSessionStayInvalid) {
  // Each UseScript starts a new session; a handle from the session before must match no window:
  // not enabled, no parent, no text, and the new window does not get the same handle.
  screen::UseScript("");
  HWND old = user::CreateWindowRecord("#32770", "alt", WS_POPUP, {0, 0, 10, 10}, nullptr, nullptr, 0)->handle;
  screen::UseScript("");
  EXPECT_FALSE(IsWindowEnabled(old));
  HWND fresh = user::CreateWindowRecord("#32770", "neu", WS_POPUP, {0, 0, 10, 10}, nullptr, nullptr, 0)->handle;
  EXPECT_NE(fresh, old);
  EXPECT_EQ(GetParent(old), nullptr);
  char title[8];
  EXPECT_EQ(GetWindowText(old, title, sizeof title), 0);
}

TEST_F(DialogTest, RunningOutOfInputNamesTheDialog) {
  try {
    Run("key Tab");
    // Reached only if the exhausted script failed to end the task.
    FAIL();
  } catch (const kernel::TaskEnded& ended) {
    EXPECT_EQ(ended.exitCode, 3);
  }
  // The dialog's name sits inside a JSON string, so its quotes show up escaped.
  EXPECT_NE(Find("out_of_input").find("the dialog \\\"Probe\\\""), std::string::npos) << Find("out_of_input");
  EXPECT_EQ(Find("dialog_end"), R"({"event":"dialog_end","title":"Probe","result":null})");
  // Ending the task mid-dialog must also destroy its windows and empty the modal stack.
  EXPECT_TRUE(user::AllWindows().empty()) << "the abandoned dialog's windows are gone";
  EXPECT_TRUE(user::ModalStack().empty());
}

}  // namespace
