// An observer of FlushWindow for the stream decoding tool and the tests: it
// sees the size of every window flush. Null (the default) costs one test per
// flushed window.
#pragma once
#include "sfx_state.h"

extern void (*WindowFlushObserver)(WORD n);
