// The abort mechanism and the reporting routines every subsystem uses: a
// failure is reported where it is found and unwound to the innermost catch point.
#pragma once
#include "base/sfx_state.h"

extern const char ProductTitle[];      // "Korvex Self-Extractor", caption of every box
extern const char BadHeaderText[];     // the header-invalid text, ANSI
extern const char OutOfMemoryText[];   // "Nicht genügend Speicher", ANSI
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
