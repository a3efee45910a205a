// The input script of the headless screen: one step per line (see
// docs/script.md for the language).
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace screen {

enum class StepKind { Answer, Click, Type, Check, Key, Close, Wait, Disk, Shift, Snapshot, Pass };

struct KeyStroke {
  int virtualKey = 0;
  bool shift = false;
  bool alt = false;
};

struct Step {
  int line = 0;
  bool atPoll = false;  // delivered at the program's next poll of its queue
  StepKind kind = StepKind::Snapshot;
  int number = 0;       // answer ID, control ID, milliseconds or disk number
  bool on = false;      // check on/off, shift down/up
  std::string text;     // typed text, ANSI
  KeyStroke key;
  std::string written;  // the step as written (UTF-8), for messages
};

struct ScriptError : std::runtime_error {
  ScriptError(int line, const std::string& message)
      : std::runtime_error("script line " + std::to_string(line) + ": " + message), line(line) {}
  int line;
};

std::vector<Step> ParseScript(const std::string& text);  // throws ScriptError
std::string AnswerName(int id);                          // "IDOK" ... ; the number for others

}  // namespace screen
