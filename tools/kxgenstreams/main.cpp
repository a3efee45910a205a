// kxgenstreams: builds the extractor's stored text streams at build time.
//
//   kxgenstreams MESSAGES.txt OUTPUT.cpp
//
// Stream A is the password dialog template as one final deflate block with
// fixed codes; stream B is the 51 messages (code page 850) followed by the
// main dialog template (Windows-1252), as one final block with dynamic codes.
// The extractor's offsets are fixed numbers, so every size is checked here and
// the build fails rather than produce streams that decode to anything else.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "dialog_templates.h"
#include "keyboard/codepages.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int MessageCount = MSG_MAIN_DIALOG_TEMPLATE;  // the template follows the last message
constexpr size_t MainTemplateBytes = 388;
constexpr size_t PasswordTemplateBytes = 237;
constexpr size_t MessageStreamBytes = TemplateOffset + MainTemplateBytes;  // 4803
constexpr size_t MessageTableLimit = MessageTableUsable;  // what the extractor's output block holds before its guard

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

// The messages use ASCII and the letters below, stored in code page 850.
uint8_t ToCodePage850(char32_t c, int message) {
  if (c == U'\n' || (c >= 0x20 && c < 0x7F)) return static_cast<uint8_t>(c);
  if (std::u32string_view(U"äöüÜß").find(c) != std::u32string_view::npos) return *codepage::UnicodeToOem(c);
  Fail("message " + std::to_string(message) + ": character U+" + std::to_string(static_cast<unsigned>(c)) +
       " is not allowed (ASCII, ä ö ü Ü ß only)");
}

Bytes EncodeMessage(const std::string& utf8, int message) {
  Bytes out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = utf8[i];
    char32_t c;
    if (b == '\\') {
      if (i + 1 >= utf8.size()) Fail("message " + std::to_string(message) + ": lone backslash at the end");
      char e = utf8[i + 1];
      if (e == 'n')
        c = U'\n';
      else if (e == '\\')
        c = U'\\';
      else
        Fail("message " + std::to_string(message) + ": unknown escape \\" + std::string(1, e));
      i += 2;
    } else if (b < 0x80) {
      c = b;
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      c = ((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      i += 2;
    } else {
      Fail("message " + std::to_string(message) + ": not a two-byte UTF-8 letter");
    }
    out.push_back(ToCodePage850(c, message));
  }
  return out;
}

std::vector<Bytes> ReadMessages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open " + path);
  std::vector<Bytes> messages(MessageCount);
  std::vector<bool> seen(MessageCount);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    size_t blank = line.find(' ');
    int n = -1;
    try {
      n = std::stoi(line.substr(0, blank));
    } catch (...) {
    }
    if (n < 0 || n >= MessageCount || blank == std::string::npos)
      Fail(path + ":" + std::to_string(lineNumber) + ": expected a message number 0-50 and a blank");
    if (seen[n]) Fail(path + ":" + std::to_string(lineNumber) + ": message " + std::to_string(n) + " given twice");
    seen[n] = true;
    messages[n] = EncodeMessage(line.substr(blank + 1), n);
  }
  return messages;
}

// Raw deflate (no wrapper) of data in one call, so that zlib emits one block.
Bytes Deflate(const Bytes& data, int strategy) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, strategy) != Z_OK) Fail("deflateInit2 failed");
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<Bytes::value_type*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) Fail("deflate did not finish");
  out.resize(z.total_out);
  return out;
}

Bytes InflateAll(const Bytes& stream) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) Fail("inflateInit2 failed");
  Bytes out(MessageTableLimit + 1);
  z.next_in = const_cast<Bytes::value_type*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  if (rc != Z_STREAM_END || z.avail_in != 0) Fail("stream does not decode cleanly to its end");
  out.resize(z.total_out);
  return out;
}

// The first block header sits in the lowest bits of the first byte: BFINAL,
// then BTYPE. A final first block means the stream has exactly one block.
void CheckSingleBlock(const Bytes& stream, int blockType, const char* name) {
  if (stream.empty()) Fail(std::string(name) + ": empty stream");
  int final = stream[0] & 1;
  int type = (stream[0] >> 1) & 3;
  if (!final || type != blockType)
    Fail(std::string(name) + ": expected one final block of type " + std::to_string(blockType) + ", got final=" +
         std::to_string(final) + " type=" + std::to_string(type));
}

void WriteArray(std::ostream& out, const char* name, const Bytes& bytes) {
  out << "const BYTE " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\n";
  out << "const UINT " << name << "Size = " << bytes.size() << ";\n\n";
}

void Generate(const std::string& messagesPath, const std::string& outputPath) {
  std::vector<Bytes> messages = ReadMessages(messagesPath);

  Bytes decodedB;
  std::vector<size_t> offsets;
  for (const Bytes& m : messages) {
    offsets.push_back(decodedB.size());
    decodedB.insert(decodedB.end(), m.begin(), m.end());
    decodedB.push_back(0);
  }
  if (decodedB.size() != TemplateOffset)
    Fail("the messages take " + std::to_string(decodedB.size()) + " bytes with their NULs; they must take exactly " +
         std::to_string(TemplateOffset) + " (the last NUL at offset " + std::to_string(TemplateOffset - 1) + ")");
  offsets.push_back(decodedB.size());

  Bytes mainTemplate = MainDialogTemplate();
  if (mainTemplate.size() != MainTemplateBytes)
    Fail("main dialog template has " + std::to_string(mainTemplate.size()) + " bytes, expected 388");
  decodedB.insert(decodedB.end(), mainTemplate.begin(), mainTemplate.end());
  Bytes passwordTemplate = PasswordDialogTemplate();
  if (passwordTemplate.size() != PasswordTemplateBytes)
    Fail("password dialog template has " + std::to_string(passwordTemplate.size()) + " bytes, expected 237");

  Bytes streamA = Deflate(passwordTemplate, Z_FIXED);
  Bytes streamB = Deflate(decodedB, Z_DEFAULT_STRATEGY);
  CheckSingleBlock(streamA, 1, "stream A");
  CheckSingleBlock(streamB, 2, "stream B");
  if (InflateAll(streamA) != passwordTemplate) Fail("stream A does not decode to the password dialog template");
  Bytes checkB = InflateAll(streamB);
  if (checkB.size() != MessageStreamBytes || checkB != decodedB)
    Fail("stream B decodes to " + std::to_string(checkB.size()) + " bytes, expected the 4803 written");
  if (offsets.size() != MSG_MAIN_DIALOG_TEMPLATE + 1 || offsets[MSG_MAIN_DIALOG_TEMPLATE] != TemplateOffset) Fail("message offsets are inconsistent");

  std::ostringstream out;
  out << "// Generated by kxgenstreams from messages.txt and the dialog templates; do not edit.\n"
      << "#include \"base/messages.h\"\n\n";
  WriteArray(out, "PasswordTemplateStream", streamA);
  WriteArray(out, "MessageStream", streamB);
  out << "const WORD MessageOffsets[MSG_MAIN_DIALOG_TEMPLATE + 1] = {";
  for (size_t i = 0; i < offsets.size(); ++i) out << (i % 10 == 0 ? "\n   " : "") << ' ' << offsets[i] << ',';
  out << "\n};\n";

  // Write beside and rename, so a failed run never leaves a half file behind.
  std::string temp = outputPath + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) Fail("cannot write " + temp);
  }
  if (std::rename(temp.c_str(), outputPath.c_str()) != 0) Fail("cannot rename " + temp + " to " + outputPath);
  std::cout << "kxgenstreams: stream A " << streamA.size() << " bytes -> " << passwordTemplate.size()
            << ", stream B " << streamB.size() << " bytes -> " << decodedB.size() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kxgenstreams MESSAGES.txt OUTPUT.cpp\n";
    return 2;
  }
  try {
    Generate(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "kxgenstreams: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
