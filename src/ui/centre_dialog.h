// Shared by the two dialogs: both come up centred on the screen.
#pragma once
#include "base/sfx_state.h"

void CentreOnScreen(HWND dialog);
