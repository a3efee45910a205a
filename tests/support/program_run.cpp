/*
 * Runs a finished program as a child process and turns the transcript it writes, one JSON object
 * per line, into events. A small hand-written reader decodes string fields to UTF-8 and keeps
 * other values as raw text, so nested arrays such as a snapshot's controls can be parsed later
 * with ParseObjects or ParseTexts. RunProgram writes the script and profile into the work folder,
 * passes their paths through the environment, waits with a timeout and then reads the transcript
 * back. FreshFolder and FolderOfThisTest give each test its own scratch folder under one
 * per-process root, which is removed when the process exits.
 */
#include "program_run.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace sfxtest {

namespace {

// Encodes one code point below 0x10000 as one to three UTF-8 bytes; for example 0xFC gives 0xC3
// 0xBC, from 0xC0|(0xFC>>6) and 0x80|(0xFC&0x3F).
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Holds a reference to the text, so the string must outlive the reader; at is the cursor, and each
// method advances it past what it consumed.
struct Reader {
  const std::string& text;
  size_t at = 0;

  void Blanks() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  void Expect(char c) {
    Blanks();
    // Blanks are skipped first, so spaces may come before any delimiter; a missing delimiter
    // throws with the whole line in the message.
    if (at >= text.size() || text[at] != c) throw std::runtime_error("bad transcript line: " + text);
    ++at;
  }
  std::string String() {
    Expect('"');
    std::string out;
    while (at < text.size() && text[at] != '"') {
      char c = text[at++];
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = text[at++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned code = std::stoul(text.substr(at, 4), nullptr, 16);
          at += 4;
          if (code >= 0xD800 && code < 0xDC00 && text.compare(at, 2, "\\u") == 0) {
            unsigned low = std::stoul(text.substr(at + 2, 4), nullptr, 16);
            at += 6;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            AppendUtf8(out, code);
          }
          break;
        }
        default: out += e;
      }
    }
    // Steps over the closing quote.
    ++at;
    return out;
  }
  // Any other value, kept as written (nested strings skipped whole).
  std::string Raw() {
    Blanks();
    size_t start = at;
    int depth = 0;
    while (at < text.size()) {
      char c = text[at];
      if (c == '"') {
        String();
        continue;
      }
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) break;
      ++at;
    }
    return text.substr(start, at - start);
  }
};

// Parses one flat JSON object; "{}" gives an empty event, and a key that appears twice keeps its
// last value because of map assignment.
Event ParseLine(const std::string& line) {
  Event event;
  Reader reader{line};
  reader.Expect('{');
  reader.Blanks();
  if (reader.at < line.size() && line[reader.at] == '}') return event;
  for (;;) {
    std::string key = reader.String();
    reader.Expect(':');
    reader.Blanks();
    // Strings are stored decoded, while numbers, arrays and objects are stored as their source
    // text.
    event[key] = line[reader.at] == '"' ? reader.String() : reader.Raw();
    reader.Blanks();
    if (line[reader.at] == '}') break;
    reader.Expect(',');
  }
  return event;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  // A missing file gives no lines, and empty lines are dropped so that a trailing newline adds no
  // event.
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Each element's extent is found with Raw and then parsed alone with ParseLine; commas between
// elements are skipped.
std::vector<Event> ParseObjects(const std::string& array) {
  std::vector<Event> objects;
  Reader reader{array};
  reader.Expect('[');
  for (;;) {
    reader.Blanks();
    if (reader.at >= array.size() || array[reader.at] == ']') break;
    if (array[reader.at] == ',') {
      ++reader.at;
      continue;
    }
    size_t start = reader.at;
    reader.Raw();
    if (reader.at < array.size() && array[reader.at] == '}') ++reader.at;
    objects.push_back(ParseLine(array.substr(start, reader.at - start)));
  }
  return objects;
}

std::string ControlField(const Event& snapshot, int id, const std::string& field) {
  auto controls = snapshot.find("controls");
  if (controls == snapshot.end()) return {};
  for (const auto& control : ParseObjects(controls->second))
    if (control.count("id") && control.at("id") == std::to_string(id) && control.count(field)) return control.at(field);
  return {};
}

std::vector<std::string> ParseTexts(const std::string& array) {
  std::vector<std::string> texts;
  Reader reader{array};
  reader.Expect('[');
  for (;;) {
    reader.Blanks();
    if (reader.at >= array.size() || array[reader.at] == ']') break;
    if (array[reader.at] == ',') {
      ++reader.at;
      continue;
    }
    texts.push_back(reader.String());
  }
  return texts;
}

std::string MessageText(int n) {
  std::ifstream in(std::filesystem::path(KX_SOURCE_PATH) / "src" / "base" / "messages.txt");
  // The trailing space stops message 1 from matching the line of message 12.
  std::string prefix = std::to_string(n) + " ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string text;
    for (size_t i = prefix.size(); i < line.size(); ++i) {
      // A backslash followed by n becomes a newline; any other escaped character is kept as it is,
      // and a lone trailing backslash is kept literally.
      if (line[i] == '\\' && i + 1 < line.size()) {
        ++i;
        text += line[i] == 'n' ? '\n' : line[i];
      } else {
        text += line[i];
      }
    }
    return text;
  }
  return {};
}

std::string MessageText(int n, const std::vector<std::string>& values) {
  std::string format = MessageText(n), text;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      text += format[i];
      continue;
    }
    while (i + 1 < format.size() && !std::isalpha(static_cast<unsigned char>(format[i + 1]))) ++i;
    if (i + 1 < format.size() && format[i + 1] == 'l') ++i;
    ++i;
    text += next < values.size() ? values[next++] : std::string();
  }
  return text;
}

std::vector<Event> ParseTranscript(const std::vector<std::string>& lines) {
  std::vector<Event> events;
  for (const auto& line : lines) events.push_back(ParseLine(line));
  return events;
}

std::vector<Event> ProgramRun::Of(const std::string& kind) const {
  std::vector<Event> found;
  for (const auto& event : events)
    if (event.count("event") && event.at("event") == kind) found.push_back(event);
  return found;
}

std::string ProgramRun::LastBox() const {
  auto boxes = Boxes();
  return boxes.empty() ? "" : boxes.back()["text"];
}

std::string ProgramRun::BoxTexts() const {
  std::string all;
  for (auto& box : Boxes()) all += "[" + box["text"] + "] ";
  return all;
}

std::string ProgramRun::All() const {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

ProgramRun RunFromTranscript(const std::vector<std::string>& lines) {
  ProgramRun run;
  run.lines = lines;
  run.events = ParseTranscript(lines);
  return run;
}

ProgramRun RunProgram(const std::filesystem::path& program, const ProgramSetup& setup) {
  namespace fs = std::filesystem;
  // All three files sit in the work folder, which is also the child's current folder.
  fs::path script = setup.workFolder / "test.script";
  fs::path transcript = setup.workFolder / "transcript.jsonl";
  fs::path profile = setup.workFolder / "machine.ini";
  std::ofstream(script) << setup.script;
  // Removes an earlier transcript so that a run that writes none yields no stale events.
  fs::remove(transcript);

  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Variables with this prefix in the test's own environment are dropped, so the child sees only
    // the script, transcript and machine paths set below.
    if (entry.rfind("KORVEX_", 0) != 0) environment.push_back(entry);
  }
  environment.push_back("KORVEX_SCRIPT=" + script.string());
  environment.push_back("KORVEX_TRANSCRIPT=" + transcript.string());
  // With no profile the variable is left unset and the program uses its default machine.
  if (!setup.machineProfile.empty()) {
    std::ofstream(profile) << setup.machineProfile;
    environment.push_back("KORVEX_MACHINE=" + profile.string());
  }
  std::vector<std::string> arguments = {program.string()};
  arguments.insert(arguments.end(), setup.arguments.begin(), setup.arguments.end());

  std::vector<char*> argv, envp;
  // argv and envp point into the strings' buffers, so neither vector may change until the spawn is
  // done.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, setup.workFolder.c_str());
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program.string());
  // A program that neither ends nor waits for input must not hang the test.
  int status = 0;
  // Polls every tenth of a second; after 600 polls, about 60 seconds, the child is killed with
  // SIGKILL, and polling continues until it has been reaped.
  for (int tenths = 0; waitpid(pid, &status, WNOHANG) == 0; ++tenths) {
    if (tenths == 600) kill(pid, SIGKILL);
    usleep(100000);
  }

  ProgramRun run = RunFromTranscript(ReadLines(transcript));
  // A child ended by a signal reports 128 plus the signal number, so a killed run gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

namespace {

// The folders of this process's tests (each holds finished files of several
// MB) go when the process ends, unless KX_KEEP_TEST_FOLDERS is set.
struct TestFolders {
  std::filesystem::path root;
  // Runs at process exit because the only instance is a function-local static; errors during
  // removal are ignored.
  ~TestFolders() {
    std::error_code ignored;
    if (!root.empty() && !std::getenv("KX_KEEP_TEST_FOLDERS")) std::filesystem::remove_all(root, ignored);
  }
};

TestFolders& Folders() {
  static TestFolders folders;
  return folders;
}

}  // namespace

std::filesystem::path FreshFolder(const std::string& name) {
  namespace fs = std::filesystem;
  auto& folders = Folders();
  if (folders.root.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // The process ID in the name keeps test processes running side by side apart.
    folders.root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("korvex-tests-" + std::to_string(getpid()));
  }
  fs::path folder = folders.root / name;
  // Anything left under the same name from an earlier test in this process is cleared first.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::filesystem::path FolderOfThisTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised names contain slashes, so "Cases/Suite.Run/0" becomes "Cases_Suite.Run_0" and
  // stays a single folder level.
  for (char& c : name) c = c == '/' ? '_' : c;
  return FreshFolder(name);
}

}  // namespace sfxtest
