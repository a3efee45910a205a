// The screen the program's windows appear on. The headless screen takes its
// input from a script (docs/script.md) and writes a transcript of JSON lines:
// message boxes, dialogs, snapshots, started programs and the exit code.
#pragma once
#include <string>
#include <vector>

namespace screen {

// --- In-process use (tests). Each call starts a fresh session: the window
// system is emptied, the virtual clock starts at 0, the transcript is empty
// and kept in memory only.
void UseScript(const std::string& scriptText);  // throws ScriptError on a bad script
// No script: boxes are printed on standard error, and the first wait for
// input ends the task (exit code 3), as with an empty script.
void UseNoScript();
const std::vector<std::string>& TranscriptLines();
// Keeps the headless screen from writing its messages and unscripted boxes to
// standard error (a fuzzer shows millions of them); the transcript still has them.
void SetQuiet(bool quiet);
// Records a snapshot of the window on top and returns its transcript line.
std::string Snapshot();
// Whether every step of the script has been used.
bool ScriptFinished();

// --- The host side (RunTask): the screen KORVEX_SCREEN forces, else the
// terminal screen for a person at a terminal and the headless one for a
// script (KORVEX_SCRIPT) or a job; the transcript KORVEX_TRANSCRIPT names.
// A script that cannot be read ends the task (exit 3).
void StartFromEnvironment();
// Gives back what the screen took (the terminal's modes); called however the task ends.
void CloseScreen();
void RecordExit(int code);
void RecordProgramStart(const std::string& commandLineAnsi, const std::string& hostProgram);
void RecordProgramStartFailed(const std::string& commandLineAnsi, unsigned error);  // WinExec's error code
void RecordLibraryCall(const std::string& function);  // calls into the 3-D controls library

// The exit code of a task that waited for input the script did not have,
// or whose script did not fit what the program showed.
constexpr int kExitOutOfInput = 3;

}  // namespace screen
