/*
 * Finds message n in the decoded table through its stored offset.
 */
#include "base/messages.h"

// The returned pointer points into Sfx.MessageTable itself, not a copy.
LPSTR GetMessageText(int n) { return Sfx.MessageTable + MessageOffsets[n]; }
