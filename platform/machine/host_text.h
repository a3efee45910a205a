// Whole host text files (profiles, WIN.INI, scripts, label files), read with
// the host's plain calls: the stand-in has no use for the C++ streams, whose
// locale machinery would make every finished file a third larger.
#pragma once
#include <optional>
#include <string>

namespace machine {

// The file's bytes; nullopt when it cannot be read.
std::optional<std::string> ReadHostText(const std::string& path);

}  // namespace machine
