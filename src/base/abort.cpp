// The abort mechanism and the reporting routines every subsystem uses.
#include "base/abort.h"

const char ProductTitle[] = "Korvex Self-Extractor";
// ANSI (Windows-1252) bytes: needed before the message table exists.
const char BadHeaderText[] =
    "Korvex Self-Extractor-Dateikopf ung\xFCltig. M\xF6gliche Ursache: Fehlerhafter Datentr\xE4ger oder "
    "Datei\xFC"
    "bertragungsfehler.";
const char OutOfMemoryText[] = "Nicht gen\xFCgend Speicher";

void Abort(int code) { throw AbortSignal{code}; }

void AbortRun() { Abort(ABORT_FAILED); }

void FailWithMessage(LPCSTR text) {
  // An in-memory decoding that is cut short must not leak its blocks.
  if (Sfx.MemoryInputBlock) {
    LocalFree(Sfx.MemoryInputBlock);
    Sfx.MemoryInputBlock = nullptr;
  }
  if (Sfx.MemoryOutputBlock) {
    LocalFree(Sfx.MemoryOutputBlock);
    Sfx.MemoryOutputBlock = nullptr;
  }
  MessageBox(Sfx.MainWindow, text, ProductTitle, MB_ICONHAND);
  Abort(ABORT_FAILED);
}

void FailBadHeader() { FailWithMessage(BadHeaderText); }

int AskOkCancel(LPCSTR text, int warning) {
  UINT type = warning ? (MB_OKCANCEL | MB_ICONEXCLAMATION) : MB_OKCANCEL;
  return MessageBox(Sfx.MainWindow, text, ProductTitle, type) == IDOK ? 1 : 0;
}
