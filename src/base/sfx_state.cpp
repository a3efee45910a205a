#include "base/sfx_state.h"

#include <cstring>

SfxState Sfx;

// Placed in initialised data with its signature so that the builder can find
// and fill it. The bare extractor is marked incomplete; the builder completes it.
namespace {
constexpr SfxConfig BareConfig() {
  SfxConfig config{};
  for (size_t i = 0; i < ConfigSignatureBytes; ++i) config.Signature[i] = static_cast<BYTE>(ConfigSignature[i]);
  config.Reserved2 = ConfigReserved2;
  return config;
}
}  // namespace

__attribute__((used)) constinit volatile SfxConfig SfxConfigRecord = BareConfig();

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
