/*
 * Tests MessageBox against a scripted screen. Each test loads a script with screen::UseScript,
 * calls MessageBox, and checks the button ID it returns and the JSON lines the screen writes to
 * its transcript. Script steps can answer by button name, press keys, click, close or take a
 * snapshot. The parameterised suite maps each box type, default-button flag and key to the button
 * it picks. An empty script, or an answer naming a button the box lacks, ends the task by throwing
 * kernel::TaskEnded instead of returning.
 */
#include <gtest/gtest.h>

#include "kernel/task_control.h"
#include "screen/screen.h"
#include "win16.h"

namespace {

// Walks the transcript from the newest line back and returns the first line that starts with the
// JSON prefix for this event name, so a test sees the latest box even after earlier ones; returns
// an empty string when no line matches.
std::string LastLine(const std::string& event) {
  const auto& lines = screen::TranscriptLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->find("{\"event\":\"" + event + "\"") == 0) return *it;
  return "";
}

TEST(MessageBox, ScriptAnswersAndTranscriptRecordsTheBox) {
  screen::UseScript("answer IDOK\n");
  EXPECT_EQ(MessageBox(nullptr, "Kein Ordner angegeben.", "Korvex Self-Extractor", MB_ICONHAND), IDOK);
  EXPECT_EQ(LastLine("box"),
            R"({"event":"box","owner":"none","caption":"Korvex Self-Extractor","type":16,"text":"Kein Ordner angegeben.","answer":"IDOK"})");
  // ScriptFinished confirms the box used up the whole script, so a step left unread fails the
  // test.
  EXPECT_TRUE(screen::ScriptFinished());
}

TEST(MessageBox, AnsiTextIsWrittenAsUtf8) {
  screen::UseScript("answer yes\n");
  // The literal is split after the escape so the following 'b' is not read as a further hex digit
  // of it.
  EXPECT_EQ(MessageBox(nullptr, "Datei \xFC" "berschreiben ?\nZeile 2", "T", MB_YESNO | MB_ICONQUESTION), IDYES);
  // The ANSI byte must reach the transcript as UTF-8, and the line break as a JSON escape inside
  // the text field.
  EXPECT_NE(LastLine("box").find(R"("text":"Datei überschreiben ?\nZeile 2")"), std::string::npos);
}

struct BoxCase {
  UINT type;
  const char* keys;  // script
  int expected;
};

class MessageBoxTypes : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTypes, KeysAndAnswersGiveTheRightButton) {
  screen::UseScript(GetParam().keys);
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", GetParam().type), GetParam().expected);
  EXPECT_TRUE(screen::ScriptFinished());
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, MessageBoxTypes,
    testing::Values(BoxCase{MB_OK, "key Enter", IDOK}, BoxCase{MB_OK, "key Esc", IDOK},
                    BoxCase{MB_OKCANCEL, "key Enter", IDOK}, BoxCase{MB_OKCANCEL, "key Esc", IDCANCEL},
                    BoxCase{MB_OKCANCEL | MB_DEFBUTTON2, "key Enter", IDCANCEL},
                    BoxCase{MB_YESNO, "key Enter", IDYES}, BoxCase{MB_YESNO | MB_DEFBUTTON2, "key Enter", IDNO},
                    BoxCase{MB_YESNO, "key Alt+N", IDNO}, BoxCase{MB_YESNO, "key Esc\nkey N", IDNO},
                    BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, "key Enter", IDCANCEL},
                    BoxCase{MB_YESNOCANCEL, "key Tab\nkey Enter", IDNO},
                    BoxCase{MB_YESNOCANCEL, "key Shift+Tab\nkey Enter", IDCANCEL},
                    BoxCase{MB_ABORTRETRYIGNORE, "answer IDIGNORE", IDIGNORE},
                    BoxCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, "key Space", IDRETRY},
                    BoxCase{MB_RETRYCANCEL, "click IDCANCEL", IDCANCEL},
                    BoxCase{MB_RETRYCANCEL, "key Esc", IDCANCEL}, BoxCase{MB_OK, "close", IDOK},
                    BoxCase{MB_YESNO, "close\nanswer IDYES", IDYES}));

// With no script input the box cannot be answered, so MessageBox throws TaskEnded with
// kExitOutOfInput, the box line records a null answer, and an out_of_input line carries the box's
// text.
TEST(MessageBox, RunningOutOfInputEndsTheTaskWithCode3) {
  screen::UseScript("");
  try {
    MessageBox(nullptr, "Unzip-Vorgang abbrechen ?", "Korvex Self-Extractor", MB_YESNO | MB_ICONQUESTION);
    FAIL() << "the box returned without input";
  } catch (const kernel::TaskEnded& ended) {
    EXPECT_EQ(ended.exitCode, screen::kExitOutOfInput);
  }
  EXPECT_NE(LastLine("box").find(R"("answer":null)"), std::string::npos);
  EXPECT_NE(LastLine("out_of_input").find("Unzip-Vorgang abbrechen ?"), std::string::npos);
}

// A Yes/No box has no Cancel button, so this answer is a script error that ends the task.
TEST(MessageBox, AnswerNotOfferedIsAScriptError) {
  screen::UseScript("answer IDCANCEL");
  EXPECT_THROW(MessageBox(nullptr, "t", "c", MB_YESNO), kernel::TaskEnded);
  EXPECT_NE(LastLine("script_error").find("no button IDCANCEL"), std::string::npos);
}

// The snapshot step writes the box as drawn before the answer is given; the default button, the
// second one here, is drawn in angle brackets and the other in square brackets.
TEST(MessageBox, SnapshotShowsTextIconAndButtons) {
  screen::UseScript("snapshot\nanswer IDNO");
  EXPECT_EQ(MessageBox(nullptr, "Frage?", "Titel", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  std::string snapshot = LastLine("snapshot");
  EXPECT_NE(snapshot.find(R"("window":"box","title":"Titel")"), std::string::npos);
  EXPECT_NE(snapshot.find("(?)"), std::string::npos);
  EXPECT_NE(snapshot.find("Frage?"), std::string::npos);
  EXPECT_NE(snapshot.find("[    Ja    ]"), std::string::npos) << snapshot;
  EXPECT_NE(snapshot.find("<   Nein   >"), std::string::npos) << snapshot;
}

}  // namespace
