// Text for the transcript and from the script: the program's texts are in the
// ANSI code page (Windows-1252), the transcript and the script are UTF-8.
#pragma once
#include <string>

namespace screen {

std::string Utf8FromAnsi(const std::string& ansi);
// Characters without a Windows-1252 code become '?'.
std::string AnsiFromUtf8(const std::string& utf8);

}  // namespace screen
