// Spanned sets: the archive spread over a set of disks, each a folder
// diskN holding its part file and its volume label "PKBACK# 00N".
#pragma once
#include <cstdint>
#include <string>

#include "sfx_file.h"
#include "zip_archive.h"

// Writes DIR/disk1, DIR/disk2, ... (DIR must not exist or be empty). Each disk
// takes at most spanSize bytes of the archive; the program on disk 1 comes in
// addition. name is the finished program's name (its extension is replaced).
void WriteSpannedSet(const SfxOptions& options, const std::string& program, size_t record, const std::string& tail,
                     ConfigFields fields, const ZipArchive& archive, const std::string& input, uint64_t spanSize,
                     bool spanExe, const std::string& disksDir, const std::string& name);
