// Packing folders and files into an archive: the entries in a stable order
// (so that two runs give the same bytes), names in code page 850, DOS times,
// each file deflated when that shrinks it, else stored.
#pragma once
#include <string>
#include <vector>

#include "zip_archive.h"

struct PackOptions {
  bool followLinks = false;   // pack what symbolic links point to (else refuse them)
  bool skipSpecial = false;   // skip devices, pipes and sockets with a warning (else refuse them)
  const std::string* password = nullptr;  // code page 1252; encrypts every file when set
  bool progress = false;      // a bar on standard error when it is a terminal
  bool verbose = false;       // one line per entry on standard error
  std::string output;         // the file being written: an earlier one is not packed into the next
};

// The entries and the bytes their dataOffset fields point into.
struct PackedInput {
  ZipArchive archive;
  std::string data;
};

// A folder contributes its contents (not itself), a file itself by its name.
PackedInput PackPaths(const std::vector<std::string>& paths, const PackOptions& options);

// DOS date (high 16 bits) and time (low 16) of a file time, in local time,
// odd seconds rounded up, clamped to 1980-2107.
uint32_t DosDateTime(int64_t unixTime);
