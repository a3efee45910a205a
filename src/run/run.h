// Run control: task entry and run sequence, configuration record and settings
// tail, message table, command line. The abort mechanism and the message
// numbers every subsystem uses are in base/.
#pragma once
#include "base/abort.h"
#include "base/messages.h"
#include "base/sfx_state.h"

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

// Message table.
void DecodeMessageTable();

// Command line.
bool HasInfoOption(LPCSTR commandLine);
void ParseCommandLine(LPSTR commandLine);
