#include "base/sfx_state.h"

#include <cstring>

SfxState Sfx;

// Placed in initialised data with its signature so that the builder can find
// and fill it. The bare extractor is marked incomplete; the builder completes it.
__attribute__((used)) volatile SfxConfig SfxConfigRecord = {
    {'K', 'V', 'X', 0x01, 's', 'f', 'x', 0x02}, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, 7, {}};

void ResetSfxState() {
  std::memset(&Sfx, 0, sizeof Sfx);
  Sfx.LongNamesUntested = 1;
  Sfx.CurrentDisk = 1;
}

namespace {
struct InitialState {
  InitialState() { ResetSfxState(); }
} initialState;
}  // namespace
