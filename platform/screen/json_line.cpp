/*
 * Builds one flat JSON object as a string, field by field. Each setter calls Key, which adds a
 * comma when needed and then the quoted key; the setter then appends its value, and Done closes
 * the brace. JsonString quotes and escapes both keys and text values.
 */
#include "screen/json_line.h"

#include <cstdio>

#include "keyboard/codepages.h"

namespace screen {

std::string JsonString(const std::string& utf8) {
  // Whatever bytes arrive (a script or a host path need not be valid UTF-8),
  // the line stays valid UTF-8: a broken sequence becomes U+FFFD.
  std::string out = "\"";
  for (size_t pos = 0; pos < utf8.size();) {
    // DecodeUtf8 moves pos past the sequence it read, so the loop has no increment of its own.
    char32_t c = codepage::DecodeUtf8(utf8, pos);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          codepage::AppendUtf8(out, c);
        }
    }
  }
  return out + "\"";
}

void JsonObject::Key(const std::string& key) {
  // body_ holds only "{" until the first field is added, so a size above one means a field already
  // precedes this one and needs a comma.
  if (body_.size() > 1) body_ += ',';
  body_ += JsonString(key) + ":";
}

JsonObject& JsonObject::Text(const std::string& key, const std::string& utf8) {
  Key(key);
  body_ += JsonString(utf8);
  return *this;
}

JsonObject& JsonObject::Number(const std::string& key, long long value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Flag(const std::string& key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Null(const std::string& key) {
  Key(key);
  body_ += "null";
  return *this;
}

JsonObject& JsonObject::Raw(const std::string& key, const std::string& json) {
  Key(key);
  // The value is appended as given, unchecked.
  body_ += json;
  return *this;
}

JsonObject& JsonObject::Texts(const std::string& key, const std::vector<std::string>& utf8) {
  std::string list = "[";
  // Each item is quoted by JsonString, so {"a", "b"} becomes ["a","b"] and an empty vector becomes
  // [].
  for (size_t i = 0; i < utf8.size(); ++i) list += (i ? "," : "") + JsonString(utf8[i]);
  return Raw(key, list + "]");
}

}  // namespace screen
