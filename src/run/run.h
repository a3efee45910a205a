// Run control: task entry and run sequence, abort mechanism and error
// reporting, configuration record and settings tail, message table, command line.
#pragma once
#include "sfx_state.h"

extern const char ProductTitle[];    // "Korvex Self-Extractor"
extern const char BadHeaderText[];   // the header-invalid text, ANSI
constexpr int ABORT_CANCELLED = 1;
constexpr int ABORT_FAILED = 2;

// The non-local exit: Abort throws it, the two catch points (the main
// routine's and each extraction run's) catch it. Nothing else may catch it.
struct AbortSignal {
  int code;
};
[[noreturn]] void Abort(int code);
[[noreturn]] void AbortRun();
[[noreturn]] void FailWithMessage(LPCSTR text);
[[noreturn]] void FailBadHeader();
int AskOkCancel(LPCSTR text, int warning);

// Task entry and main routine.
int TaskEntry();
WORD MainRoutine(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, WORD showCommand);
void OpenAndValidate();
void UseCtl3d(int attach, HINSTANCE instance);
void ReleaseRunResources();

// Configuration record, settings tail and integrity checks.
void CheckSelfCrc(const SfxConfig* config, DWORD storedCrc, DWORD length);
void CheckEndRecord();
void ReadSettingsTail();

// Message table and stored streams.
constexpr WORD TemplateOffset = 4415;
constexpr UINT MessageTableBytes = 6396;
extern const WORD MessageOffsets[52];
extern const BYTE PasswordTemplateStream[];  // stream A, raw deflate
extern const UINT PasswordTemplateStreamSize;
extern const BYTE MessageStream[];  // stream B, raw deflate
extern const UINT MessageStreamSize;
void DecodeMessageTable();
LPSTR GetMessageText(int n);

// Command line.
bool HasInfoOption(LPCSTR commandLine);
void ParseCommandLine(LPSTR commandLine);
