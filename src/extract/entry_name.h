// Keeping a stored entry name inside the target folder.
#pragma once
#include "base/sfx_state.h"

// Rewrites a stored name in place so that, joined to a folder, it names a
// place inside that folder: drive prefixes ("C:") and leading separators are
// dropped, "." components are dropped, and a component made only of dots
// ("..", "...") has each dot turned into '_' ("__"). Nothing else changes.
void ConfineEntryName(char* name);
