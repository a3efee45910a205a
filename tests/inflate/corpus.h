// Test data of several kinds, made deterministically.
#pragma once
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "inflate_harness.h"

// Draws words from the fixed list with a Mersenne Twister seeded by `seed`, following each with a
// newline, period or comma (one chance in sixteen each) or else a space. The same seed always
// gives the same bytes.
inline Bytes TextCorpus(size_t size, unsigned seed = 1) {
  static const char* const words[] = {
      "Datei",  "wird",     "entpackt", "the",    "archive", "folder",   "Verzeichnis", "und",  "of",
      "\xFC" "ber", "schreiben", "Diskette", "window", "stream",  "Kennwort", "a",           "ist", "block",
      "data",   "Fehler",   "beim",     "Lesen",  "and",     "extract",  "Zielordner",  "die", "self"};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[rng() % std::size(words)];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    unsigned r = rng() % 16;
    out.push_back(r == 0 ? '\n' : r == 1 ? '.' : r == 2 ? ',' : ' ');
  }
  // The last word or separator can run past `size`, so the result is cut back to exactly `size`
  // bytes. The same holds for the runs below.
  out.resize(size);
  return out;
}

inline Bytes RandomCorpus(size_t size, unsigned seed = 2) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<BYTE>(rng());
  return out;
}

inline Bytes RunsCorpus(size_t size, unsigned seed = 3) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    // One run in four is 1 to 3000 bytes long, and the rest are 1 to 40. One run in four gets a
    // random byte, and the others are zero.
    size_t run = 1 + rng() % (rng() % 4 == 0 ? 3000 : 40);
    BYTE value = static_cast<BYTE>(rng() % 4 == 0 ? rng() : 0);
    out.insert(out.end(), run, value);
  }
  out.resize(size);
  return out;
}

// Machine code and tables: the test program itself.
inline Bytes BinaryCorpus(size_t size) {
  // Reads the running test executable through the Linux /proc file. The result is shorter than
  // `size` when that file is smaller, and empty if it cannot be opened.
  std::ifstream file("/proc/self/exe", std::ios::binary);
  Bytes out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (out.size() > size) out.resize(size);
  return out;
}
