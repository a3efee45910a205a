// Helpers for the kxmake tests: a scratch folder, running commands, reading
// finished files and walking their archives the way the extractor does.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/sfx_state.h"
#include "sfx_file.h"  // kxmake's

namespace kxtest {

namespace fs = std::filesystem;

inline uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t Get32(const std::string& b, size_t at) {
  return Get16(b, at) | static_cast<uint32_t>(Get16(b, at + 2)) << 16;
}
inline uint32_t Crc(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// The configuration record as found in a finished file, read with kxmake's
// own layout (which is the program's).
struct Record {
  size_t at;
  uint32_t selfCrc, zipStart, tailStart, endRecordOffset, totalSize;
  uint8_t flags, flags2;
  uint16_t flags3, complete;
};
inline Record FindRecord(const std::string& file) {
  size_t at = file.find(std::string(ConfigSignature, ConfigSignatureBytes));
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos || at + sizeof(SfxConfig) > file.size()) return Record{};
  ConfigFields f = ReadConfig(file, at);
  return {at, f.selfCrc, f.zipStart, f.tailStart, f.endRecordOffset, f.totalSize, f.flags, f.flags2, f.flags3,
          f.complete};
}
inline uint32_t PrefixCrc(const std::string& file, const Record& r) {
  return ::PrefixCrc(file.substr(0, r.zipStart), r.at);
}

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kxmake-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    kxmake_ = KX_KXMAKE_PATH;
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::string& command) {
    std::string out = (dir_ / ".out").string(), err = (dir_ / ".err").string();
    int status = std::system(("cd " + Quote(dir_.string()) + " && (" + command + ") >" + out + " 2>" + err).c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }
  RunResult Kxmake(const std::string& args) { return Run(Quote(kxmake_.string()) + " " + args); }

  // Files of every kind the extractor meets: deflated text, incompressible
  // data, an empty file, a folder, and a name with German letters.
  void MakeTree() {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "Zeile " + std::to_string(i) + "\n";
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 30000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    WriteFile(dir_ / "tree/text.txt", text);
    WriteFile(dir_ / "tree/sub/noise.bin", noise);
    WriteFile(dir_ / "tree/sub/leer.txt", "");
    WriteFile(dir_ / "tree/Gr\xC3\xBC\xC3\x9F" "e.txt", "Hallo\n");
  }

  // A stand-in for the extractor program: just the configuration record in
  // some bytes, for tests about the archive's layout (the real program is
  // large, and larger still under the sanitizers).
  std::string SmallStub() {
    std::string record = std::string(ConfigSignature, ConfigSignatureBytes) +
                         std::string(sizeof(SfxConfig) - ConfigSignatureBytes, '\0');
    record[offsetof(SfxConfig, Reserved2)] = ConfigReserved2;
    WriteFile(dir_ / "stub.bin", std::string(3000, 'M') + record + std::string(500, 'D'));
    return "--stub stub.bin ";
  }

  fs::path dir_;
  fs::path kxmake_;
};

}  // namespace kxtest
