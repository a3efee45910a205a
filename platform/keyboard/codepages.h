// Conversions between the two 8-bit code pages of the machine (OEM 850 for DOS
// and the console, ANSI 1252 for Windows) and UTF-8 on the host side. The
// screen, the transcript, the builder and the drive mapping all use these.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace codepage {

// Unicode code point of an OEM (850) or ANSI (1252) byte. Bytes 00h-7Fh are
// ASCII in both; the five bytes 1252 leaves undefined give their C1 control.
char32_t OemToUnicode(unsigned char c);
char32_t AnsiToUnicode(unsigned char c);
// The byte of a code point; nullopt when the code page has no such character.
std::optional<unsigned char> UnicodeToOem(char32_t u);
std::optional<unsigned char> UnicodeToAnsi(char32_t u);

// One byte between the two code pages, with the best-fit rule of OemToAnsi
// and AnsiToOem: a character without a counterpart becomes a look-alike
// (box lines '-', '|', '+', typographic quotes and dashes their ASCII forms),
// else '_'.
unsigned char OemToAnsiChar(unsigned char c);
unsigned char AnsiToOemChar(unsigned char c);

std::string OemToUtf8(std::string_view oem);
std::string AnsiToUtf8(std::string_view ansi);
// nullopt when the text holds a character the code page lacks, or is not UTF-8.
std::optional<std::string> Utf8ToOem(std::string_view utf8);
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);
// Never fails: characters the code page lacks become their best fit or the
// replacement byte (invalid UTF-8 bytes too).
std::string Utf8ToOemLossy(std::string_view utf8, char replacement = '_');
std::string Utf8ToAnsiLossy(std::string_view utf8, char replacement = '_');

// Upper case of an OEM byte as DOS folds names: a-z and the accented letters
// of code page 850 that have an upper-case form in it.
unsigned char OemUpper(unsigned char c);
std::string OemUpper(std::string_view oem);

// Decodes one UTF-8 sequence at text[pos], advancing pos; an invalid byte
// gives U+FFFD and advances by one.
char32_t DecodeUtf8(std::string_view text, size_t& pos);
void AppendUtf8(std::string& out, char32_t u);

}  // namespace codepage
