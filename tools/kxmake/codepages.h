// The two 8-bit code pages of the extractor's world: OEM 850 for names and
// folders, ANSI 1252 for dialog texts. Texts given to kxmake are UTF-8.
#pragma once
#include <optional>
#include <string>

enum class CodePage { Oem850, Ansi1252 };

// nullopt when the text is not valid UTF-8 or a character has no form in the page.
std::optional<std::string> FromUtf8(const std::string& utf8, CodePage page);
std::string ToUtf8(const std::string& bytes, CodePage page);
bool IsUtf8(const std::string& text);
