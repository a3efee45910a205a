// The main dialog's controls that the extraction run reports its progress to,
// and the messages of the meter control: the run talks to the dialog through
// these window messages only.
#pragma once
#include "base/sfx_state.h"

constexpr int ID_STATUS = 109;  // the status line
constexpr int ID_METER = 201;   // the meter control
constexpr UINT MTR_SETRANGE = WM_USER;
constexpr UINT MTR_GETRANGE = WM_USER + 1;
constexpr UINT MTR_SETPOS = WM_USER + 2;
constexpr UINT MTR_GETPOS = WM_USER + 3;
