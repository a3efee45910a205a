/*
 * Parses INI text line by line into sections in file order: each line is trimmed, blank and
 * comment lines are skipped, a bracket line opens or reopens a section through IniFile::Add, and
 * key=value lines go to the current section. IniSection::Find scans every entry so the last
 * duplicate wins, while a repeated section header merges into the first.
 */
#include "machine/ini.h"

namespace machine {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Only A-Z fold, so bytes above 7Fh compare exactly as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

const std::string* IniSection::Find(std::string_view key) const {
  const std::string* found = nullptr;  // a later line overrides an earlier one
  for (const auto& [k, v] : entries) {
    if (EqualsIgnoreCase(k, key)) found = &v;
  }
  return found;
}

const IniSection* IniFile::Find(std::string_view section) const {
  for (const auto& s : sections) {
    if (EqualsIgnoreCase(s.name, section)) return &s;
  }
  return nullptr;
}

IniSection& IniFile::Add(std::string_view section) {
  for (auto& s : sections) {
    if (EqualsIgnoreCase(s.name, section)) return s;
  }
  sections.push_back({std::string(section), {}});
  return sections.back();
}

namespace {

std::string_view WithoutTrailingComment(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    // A ';' starts a comment only at the value's start or after a blank: "a;b" stays whole, "a ;b"
    // gives "a".
    if (value[i] == ';' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t')) return Trim(value.substr(0, i));
  }
  return value;
}

}  // namespace

IniFile ParseIni(std::string_view text, IniComments comments) {
  IniFile ini;
  IniSection* current = nullptr;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // On the last line without '\n', end is npos, so substr takes the rest and text becomes empty,
    // ending the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // Without ']' the rest of the line is the name, e.g. "[Boot" gives "Boot".
      current = &ini.Add(Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
      continue;
    }
    size_t eq = line.find('=');
    // Lines before any section header are dropped.
    if (eq == std::string_view::npos || current == nullptr) continue;
    std::string_view value = Trim(line.substr(eq + 1));
    if (comments == IniComments::AlsoBehindValues) value = WithoutTrailingComment(value);
    current->entries.emplace_back(std::string(Trim(line.substr(0, eq))), std::string(value));
  }
  return ini;
}

}  // namespace machine
