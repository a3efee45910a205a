// One transcript line: a flat JSON object built field by field, in order.
#pragma once
#include <string>
#include <vector>

namespace screen {

std::string JsonString(const std::string& utf8);

class JsonObject {
 public:
  JsonObject& Text(const std::string& key, const std::string& utf8);
  JsonObject& Number(const std::string& key, long long value);
  JsonObject& Flag(const std::string& key, bool value);
  JsonObject& Null(const std::string& key);
  JsonObject& Raw(const std::string& key, const std::string& json);  // an already encoded value
  JsonObject& Texts(const std::string& key, const std::vector<std::string>& utf8);
  std::string Done() const { return body_ + "}"; }

 private:
  void Key(const std::string& key);
  std::string body_ = "{";
};

// A transcript line: an object whose first field names the event.
class JsonLine : public JsonObject {
 public:
  explicit JsonLine(const std::string& event) { Text("event", event); }
};

}  // namespace screen
