// A small INI reader for the machine profile and WIN.INI: sections in
// brackets, "key = value" lines, ';' or '#' comment lines. Section and key
// names compare without regard to ASCII case; order is kept, and a key
// given twice takes its later value.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace machine {

struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // in file order
  const std::string* Find(std::string_view key) const;
};

struct IniFile {
  std::vector<IniSection> sections;
  const IniSection* Find(std::string_view section) const;
  IniSection& Add(std::string_view section);  // the existing one, or a new one
};

// WIN.INI keeps a ';' inside a value as part of it; the machine profile
// also takes a ';' after a blank as the start of a comment behind a value.
enum class IniComments { WholeLines, AlsoBehindValues };
IniFile ParseIni(std::string_view text, IniComments comments = IniComments::WholeLines);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace machine
