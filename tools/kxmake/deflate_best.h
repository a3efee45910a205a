// Raw deflate at the strongest level a Debian library offers (libdeflate 12;
// see docs/kxmake.md for how it compares with zlib and zip -9).
#pragma once
#include <optional>
#include <string>

// nullopt when the deflated form would not be smaller than the bytes themselves.
std::optional<std::string> DeflateIfSmaller(const std::string& bytes);
