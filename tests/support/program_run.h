// Test helper: runs a finished self-extracting file as its own process on the
// headless screen, with a script, a machine profile and a transcript, and
// reads the transcript back as events. In-process tests read the screen's
// transcript through the same record.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/messages.h"  // the message numbers

namespace sfxtest {

// One transcript line: its top-level fields, strings decoded (UTF-8), other
// values as written.
using Event = std::map<std::string, std::string>;

std::vector<Event> ParseTranscript(const std::vector<std::string>& lines);
// The objects of a JSON array of flat objects (a snapshot's controls).
std::vector<Event> ParseObjects(const std::string& array);
// The field of the control with the ID in a snapshot event; empty when there is none.
std::string ControlField(const Event& snapshot, int id, const std::string& field);
// The lines of a JSON array of strings (a snapshot's canvas or fill rows).
std::vector<std::string> ParseTexts(const std::string& array);

// Message n of the extractor's message table as the user sees it (UTF-8).
std::string MessageText(int n);
// The same with its placeholders ("%s", "%d", "%08lx") filled in order.
std::string MessageText(int n, const std::vector<std::string>& values);

struct ProgramRun {
  int exitCode = -1;
  std::vector<std::string> lines;  // the transcript as written
  std::vector<Event> events;
  // The events of one kind, in order.
  std::vector<Event> Of(const std::string& kind) const;
  std::vector<Event> Boxes() const { return Of("box"); }
  // The text of the last message box; empty when none came.
  std::string LastBox() const;
  // Every box text, for failure messages.
  std::string BoxTexts() const;
  // The whole transcript, for failure messages.
  std::string All() const;
};

// The run's record of an in-process test: the transcript lines so far.
ProgramRun RunFromTranscript(const std::vector<std::string>& lines);

struct ProgramSetup {
  std::vector<std::string> arguments;
  std::string script;          // screen script text
  std::string machineProfile;  // INI text; empty = the default machine
  std::filesystem::path workFolder;  // current folder of the process; holds the script and transcript
};

ProgramRun RunProgram(const std::filesystem::path& program, const ProgramSetup& setup);

// A fresh, empty folder for one test, below the system's temporary folder;
// removed with the others when the process ends (KX_KEEP_TEST_FOLDERS keeps them).
std::filesystem::path FreshFolder(const std::string& name);
// The fresh folder named after the running test.
std::filesystem::path FolderOfThisTest();

}  // namespace sfxtest
