/*
 * Turns the text of an input script into steps. ParseScript splits the text into lines, skips
 * blank lines and '#' lines, and hands each remaining line to ParseStep. ParseStep splits the line
 * into words, matches the verb without regard to case and fills a Step; on any mismatch it throws
 * ScriptError carrying the line number. Control IDs, answers, numbers and keys are read by small
 * helpers that accept digits or names. "poll" re-enters ParseStep once with the rest of the line
 * and marks the step atPoll. AnswerName maps IDs back to names for messages.
 */
#include "screen/script.h"

#include <strings.h>

#include <cctype>

#include "screen/ansi_text.h"
#include "user/user.h"

namespace screen {
namespace {

struct NamedId {
  const char* name;
  int id;
};
// Names carry the ID prefix; the lookups also try each name from its third character on, so "ok"
// and "IDOK" both match.
constexpr NamedId kAnswers[] = {{"IDOK", IDOK},         {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT},
                                {"IDRETRY", IDRETRY},   {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},
                                {"IDNO", IDNO}};

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool ParseNumber(const std::string& word, int& value) {
  // At most nine digits keeps std::stoi inside the int range, because 999999999 is below 2^31.
  // Signs are rejected, so no value is ever negative.
  if (word.empty() || word.size() > 9) return false;
  for (char c : word)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  value = std::stoi(word);
  return true;
}

// A control ID: a number, or the name of a standard ID (IDOK ...).
bool ParseId(const std::string& word, int& id) {
  if (ParseNumber(word, id)) return true;
  for (const auto& named : kAnswers)
    if (Same(word, named.name) || Same(word, named.name + 2)) return id = named.id, true;
  return false;
}

bool ParseKey(std::string word, KeyStroke& key) {
  // Prefixes may come in any order and may repeat: "Shift+alt+a" sets both flags and leaves "a".
  // The length test needs at least one character after the prefix, so "shift+" alone falls through
  // and fails.
  for (;;) {
    if (word.size() > 6 && Same(word.substr(0, 6), "shift+")) {
      key.shift = true;
      word = word.substr(6);
    } else if (word.size() > 4 && Same(word.substr(0, 4), "alt+")) {
      key.alt = true;
      word = word.substr(4);
    } else {
      break;
    }
  }
  struct NamedKey {
    const char* name;
    int vk;
  };
  static constexpr NamedKey kKeys[] = {{"tab", VK_TAB},       {"enter", VK_RETURN}, {"return", VK_RETURN},
                                       {"esc", VK_ESCAPE},    {"escape", VK_ESCAPE}, {"space", VK_SPACE},
                                       {"backspace", 0x08}};
  for (const auto& named : kKeys)
    if (Same(word, named.name)) return key.virtualKey = named.vk, true;
  // A single letter or digit is upper-cased and used as its own virtual key code, so "q" gives
  // 'Q'.
  if (word.size() == 1 && isalnum(static_cast<unsigned char>(word[0]))) {
    key.virtualKey = toupper(static_cast<unsigned char>(word[0]));
    return true;
  }
  return false;
}

// Blanks between words: every white-space character a line can hold.
constexpr const char* kBlanks = " \t\r\v\f";

// Runs of blanks separate words and no empty word is produced: "  click  IDOK " gives {"click",
// "IDOK"}.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = text.find_first_not_of(kBlanks);
  while (at != std::string::npos) {
    size_t end = text.find_first_of(kBlanks, at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : text.find_first_not_of(kBlanks, end);
  }
  return words;
}

Step ParseStep(int line, std::string text, bool atPoll) {
  Step step;
  step.line = line;
  step.atPoll = atPoll;
  auto words = Words(text);
  if (words.empty()) throw ScriptError(line, "expected a step");
  const std::string& verb = words[0];
  auto fail = [&](const std::string& message) -> ScriptError { return ScriptError(line, message); };
  auto expectCount = [&](size_t n, const char* usage) {
    if (words.size() != n) throw fail(std::string("expected \"") + usage + "\"");
  };
  // The raw text after the verb is parsed again with atPoll set, so "poll click 5" yields a Click
  // step delivered at a poll. Its original spacing is kept, which matters for the text of a "type"
  // step.
  if (Same(verb, "poll")) {
    if (atPoll) throw fail("\"poll\" cannot be nested");
    size_t verbEnd = text.find_first_of(kBlanks);
    size_t rest = verbEnd == std::string::npos ? verbEnd : text.find_first_not_of(kBlanks, verbEnd);
    if (rest == std::string::npos) throw fail("expected a step after \"poll\"");
    Step inner = ParseStep(line, text.substr(rest), true);
    if (inner.kind == StepKind::Answer) throw fail("a message box cannot be answered at a poll");
    return inner;
  }
  if (Same(verb, "answer")) {
    expectCount(2, "answer IDOK|IDCANCEL|IDYES|IDNO|IDABORT|IDRETRY|IDIGNORE");
    step.kind = StepKind::Answer;
    bool found = false;
    for (const auto& named : kAnswers)
      if (Same(words[1], named.name) || Same(words[1], named.name + 2)) step.number = named.id, found = true;
    if (!found) throw fail("unknown answer \"" + words[1] + "\"");
  } else if (Same(verb, "click")) {
    expectCount(2, "click ID");
    step.kind = StepKind::Click;
    if (!ParseId(words[1], step.number)) throw fail("bad control ID \"" + words[1] + "\"");
  } else if (Same(verb, "type")) {
    if (words.size() < 2) throw fail("expected \"type ID text\"");
    step.kind = StepKind::Type;
    if (!ParseId(words[1], step.number)) throw fail("bad control ID \"" + words[1] + "\"");
    // The text is everything behind the blank that follows the ID.
    size_t idAt = text.find(words[1], text.find(verb) + verb.size());
    size_t textAt = idAt + words[1].size() + 1;
    step.text = textAt < text.size() ? AnsiFromUtf8(text.substr(textAt)) : std::string();
  } else if (Same(verb, "check")) {
    expectCount(3, "check ID on|off");
    step.kind = StepKind::Check;
    if (!ParseId(words[1], step.number)) throw fail("bad control ID \"" + words[1] + "\"");
    if (!Same(words[2], "on") && !Same(words[2], "off")) throw fail("expected on or off");
    step.on = Same(words[2], "on");
  } else if (Same(verb, "key")) {
    expectCount(2, "key NAME");
    step.kind = StepKind::Key;
    if (!ParseKey(words[1], step.key)) throw fail("unknown key \"" + words[1] + "\"");
  } else if (Same(verb, "wait")) {
    expectCount(2, "wait MILLISECONDS");
    step.kind = StepKind::Wait;
    std::string amount = words[1];
    // A trailing "ms" is dropped, so "250ms" becomes 250. A bare "ms" is too short to be stripped
    // and then fails as a number.
    if (amount.size() > 2 && Same(amount.substr(amount.size() - 2), "ms")) amount.resize(amount.size() - 2);
    if (!ParseNumber(amount, step.number)) throw fail("bad time \"" + words[1] + "\"");
  } else if (Same(verb, "disk")) {
    expectCount(2, "disk N");
    step.kind = StepKind::Disk;
    if (!ParseNumber(words[1], step.number)) throw fail("bad disk number \"" + words[1] + "\"");
  } else if (Same(verb, "shift")) {
    expectCount(2, "shift down|up");
    step.kind = StepKind::Shift;
    if (!Same(words[1], "down") && !Same(words[1], "up")) throw fail("expected down or up");
    step.on = Same(words[1], "down");
  } else if (Same(verb, "close")) {
    expectCount(1, "close");
    step.kind = StepKind::Close;
  } else if (Same(verb, "snapshot")) {
    expectCount(1, "snapshot");
    step.kind = StepKind::Snapshot;
  } else if (Same(verb, "pass")) {
    // A pass step exists only under poll. Its count defaults to 1 and must be at least 1, so "poll
    // pass 3" gives 3 and "poll pass 0" is an error.
    if (!atPoll) throw fail("\"pass\" is only meaningful as \"poll pass\"");
    if (words.size() > 2) throw fail("expected \"poll pass\" or \"poll pass N\"");
    step.kind = StepKind::Pass;
    step.number = 1;
    if (words.size() == 2 && (!ParseNumber(words[1], step.number) || step.number < 1))
      throw fail("bad count \"" + words[1] + "\"");
  } else {
    throw fail("unknown step \"" + verb + "\"");
  }
  return step;
}

}  // namespace

// Returns the first table name with this ID; any other ID comes back in decimal, so 42 gives "42".
std::string AnswerName(int id) {
  for (const auto& named : kAnswers)
    if (named.id == id) return named.name;
  return std::to_string(id);
}

std::vector<Step> ParseScript(const std::string& text) {
  std::vector<Step> steps;
  int number = 0;
  // Lines are counted from 1, including blank and comment lines, so error numbers match the file.
  // A final '\n' adds no empty step because at then equals the size.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    // A trailing '\r' is removed so that files with CRLF line ends parse the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(kBlanks);
    // Only a '#' that is the first non-blank character starts a comment; a '#' later in the line
    // belongs to the step.
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first);
    Step step = ParseStep(number, line, false);
    // written keeps the line without its leading blanks but with any trailing ones.
    step.written = line;
    steps.push_back(step);
  }
  return steps;
}

}  // namespace screen
