// A message table decoded with zlib, for tests of code that only reads
// messages (the ASCII ones are the same in both code pages).
#pragma once
#include <zlib.h>

#include <vector>

#include "run/run.h"

inline std::vector<char> ZlibMessageTable() {
  std::vector<char> table(MessageTableBytes);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<BYTE*>(MessageStream);
  z.avail_in = MessageStreamSize;
  z.next_out = reinterpret_cast<Bytef*>(table.data());
  z.avail_out = static_cast<uInt>(table.size());
  inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return table;
}
