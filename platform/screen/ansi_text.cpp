/*
 * Converts between the program's ANSI texts and UTF-8, writing '?' for characters the code page
 * lacks.
 */
#include "screen/ansi_text.h"

#include "keyboard/codepages.h"

namespace screen {

std::string Utf8FromAnsi(const std::string& ansi) { return codepage::AnsiToUtf8(ansi); }

std::string AnsiFromUtf8(const std::string& utf8) { return codepage::Utf8ToAnsiLossy(utf8, '?'); }

}  // namespace screen
