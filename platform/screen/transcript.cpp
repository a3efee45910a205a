/*
 * Keeps every recorded line in memory and, while a sink is set, also writes it there with a
 * newline and a flush, so the sink holds each event as soon as it happens. The Record helpers
 * build one JSON object per event through JsonLine, turning the program's ANSI text into UTF-8
 * first. A sink can be owned, and an owned sink is closed when another one replaces it.
 */
#include "screen/transcript.h"

#include <cstdlib>

#include "screen/ansi_text.h"
#include "screen/json_line.h"
#include "screen/screen.h"
#include "screen/session.h"
#include "screen/script.h"
#include "user/window_manager.h"

namespace screen {
namespace {

// ownsSink tells SetTranscriptSink whether it must fclose the sink when another one replaces it.
struct Transcript {
  std::vector<std::string> lines;
  FILE* sink = nullptr;
  bool ownsSink = false;
};

Transcript& State() {
  static Transcript transcript;
  return transcript;
}

std::string Utf8(const std::string& ansi) { return Utf8FromAnsi(ansi); }

}  // namespace

void Record(const std::string& line) {
  auto& transcript = State();
  transcript.lines.push_back(line);
  if (transcript.sink) {
    std::fputs(line.c_str(), transcript.sink);
    std::fputc('\n', transcript.sink);
    std::fflush(transcript.sink);
  }
}

void ResetTranscript() { State().lines.clear(); }

void SetTranscriptSink(FILE* sink, bool owned) {
  auto& transcript = State();
  // Setting the current sink again does not close it.
  if (transcript.ownsSink && transcript.sink && transcript.sink != sink) std::fclose(transcript.sink);
  transcript.sink = sink;
  transcript.ownsSink = owned;
}

bool OpenTranscriptFromEnvironment(FILE* fallback) {
  const char* path = std::getenv("KORVEX_TRANSCRIPT");
  // An unset or empty variable selects the fallback, which is never owned.
  if (!path || !*path) {
    SetTranscriptSink(fallback, false);
    return true;
  }
  FILE* file = std::fopen(path, "w");
  // If the file cannot be opened, the sink becomes null and false is returned. Lines are still
  // kept in memory.
  SetTranscriptSink(file, file != nullptr);
  return file != nullptr;
}

const std::vector<std::string>& TranscriptLines() { return State().lines; }

void RecordExit(int code) { Record(JsonLine("exit").Number("code", code).Done()); }

void RecordProgramStart(const std::string& commandLineAnsi, const std::string& hostProgram) {
  Record(JsonLine("exec").Text("command_line", Utf8(commandLineAnsi)).Text("host_program", hostProgram).Done());
}

void RecordProgramStartFailed(const std::string& commandLineAnsi, unsigned error) {
  Record(JsonLine("exec_failed").Text("command_line", Utf8(commandLineAnsi)).Number("error", error).Done());
}

void RecordLibraryCall(const std::string& function) { Record(JsonLine("library_call").Text("function", function).Done()); }

void RecordBox(user::Window* box, std::optional<int> answer) {
  user::Window* owner = box->owner;
  JsonLine line("box");
  // A box with any owner is recorded as owned by a dialog. answer is null when the box gave none.
  line.Text("owner", owner ? "dialog" : "none")
      .Text("caption", Utf8(box->text))
      .Number("type", box->boxType)
      .Text("text", Utf8(box->boxText));
  if (answer)
    line.Text("answer", AnswerName(*answer));
  else
    line.Null("answer");
  Record(line.Done());
}

void RecordDialog(bool opened, user::Window* dialog, const int* result) {
  JsonLine line(opened ? "dialog_open" : "dialog_end");
  line.Text("title", Utf8(dialog->text));
  // Only the end of a dialog carries a result, which is null when none is given.
  if (!opened) {
    if (result)
      line.Number("result", *result);
    else
      line.Null("result");
  }
  Record(line.Done());
}

}  // namespace screen
