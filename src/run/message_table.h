// The decoding step behind DecodeMessageTable, open to tests so that they can
// feed it streams other than the stored one.
#pragma once
#include "base/sfx_state.h"

// Decodes stream (size bytes of raw deflate) into a fresh MessageTable as
// DecodeMessageTable does; returns only on success.
void DecodeMessageStream(const BYTE* stream, UINT size);
