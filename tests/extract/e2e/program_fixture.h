// Runs finished self-extracting files the way a user does: kxmake builds the
// file from an archive, the program runs on a machine of its own (a profile
// with drive C: in a scratch folder) with a scripted headless screen, and the
// test reads the transcript and the files on disk.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
inline void Spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The string field `key` of a flat JSON line, decoded to UTF-8.
inline std::string JsonField(const std::string& line, const std::string& key) {
  std::string marker = "\"" + key + "\":\"";
  size_t at = line.find(marker);
  if (at == std::string::npos) return "";
  std::string value;
  for (size_t i = at + marker.size(); i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\') {
      value += line[i];
      continue;
    }
    char c = line[++i];
    if (c == 'n') {
      value += '\n';
    } else if (c == 't') {
      value += '\t';
    } else if (c == 'u') {
      unsigned code = std::stoul(line.substr(i + 1, 4), nullptr, 16);
      i += 4;
      if (code < 0x80) {
        value += static_cast<char>(code);
      } else if (code < 0x800) {
        value += static_cast<char>(0xC0 | (code >> 6));
        value += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        value += static_cast<char>(0xE0 | (code >> 12));
        value += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        value += static_cast<char>(0x80 | (code & 0x3F));
      }
    } else {
      value += c;
    }
  }
  return value;
}

struct Box {
  std::string text;
  std::string answer;
  std::string type;
};

struct Outcome {
  int exitCode = -1;
  std::vector<std::string> transcript;

  std::vector<Box> Boxes() const {
    std::vector<Box> boxes;
    for (const auto& line : transcript) {
      if (line.find("\"event\":\"box\"") == std::string::npos) continue;
      size_t type = line.find("\"type\":");
      boxes.push_back({JsonField(line, "text"), JsonField(line, "answer"),
                       type == std::string::npos ? "" : line.substr(type + 7, line.find_first_of(",}", type) - type - 7)});
    }
    return boxes;
  }
  std::string BoxTexts() const {
    std::string all;
    for (const auto& box : Boxes()) all += "[" + box.text + "] ";
    return all;
  }
  std::string LastBox() const {
    auto boxes = Boxes();
    return boxes.empty() ? "" : boxes.back().text;
  }
  std::string All() const {
    std::string all;
    for (const auto& line : transcript) all += line + "\n";
    return all;
  }
};

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kx-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    fs::create_directories(C());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path C() const { return dir_ / "c"; }
  fs::path Out() const { return C() / "OUT"; }

  // Builds C:\SETUP.EXE from the archive with the given kxmake options.
  void Make(const fs::path& archive, const std::string& options = "") {
    std::string command = Quote(KX_KXMAKE_PATH) + " --stub " + Quote(KX_KXSFX_PATH) + " " + options + " -o " +
                          Quote((C() / "SETUP.EXE").string()) + " " + Quote(archive.string()) + " >" +
                          Quote((dir_ / "kxmake.log").string()) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(dir_ / "kxmake.log");
  }

  // Runs a program of the machine with the script, "/AUTO folder" on its
  // command line; profileExtra adds sections to the machine profile.
  Outcome Run(const std::string& folder, const std::string& script, const std::string& profileExtra = "",
              const fs::path& program = {}) {
    Spill(dir_ / "machine.ini", "[machine]\nwindows = 95\ncurrent = C:\\\n[drive C]\npath = " + C().string() +
                                    "\ntype = fixed\nlong_names = yes\n" + profileExtra);
    Spill(dir_ / "script.txt", script);
    fs::remove(dir_ / "transcript.jsonl");
    fs::path exe = program.empty() ? C() / "SETUP.EXE" : program;
    std::string arguments = "/AUTO " + Quote(folder);
    std::string command = "cd " + Quote(dir_.string()) + " && KORVEX_MACHINE=" + Quote((dir_ / "machine.ini").string()) +
                          " KORVEX_SCRIPT=" + Quote((dir_ / "script.txt").string()) + " KORVEX_TRANSCRIPT=" +
                          Quote((dir_ / "transcript.jsonl").string()) + " timeout 60 " + Quote(exe.string()) + " " +
                          arguments + " >" + Quote((dir_ / "program.log").string()) + " 2>&1";
    Outcome outcome;
    int status = std::system(command.c_str());
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir_ / "transcript.jsonl");
    for (std::string line; std::getline(in, line);) outcome.transcript.push_back(line);
    return outcome;
  }

  // Runs the archive unattended into C:\OUT.
  Outcome RunAuto(const std::string& script = "", const std::string& profileExtra = "") {
    return Run("C:\\OUT", script, profileExtra);
  }

  fs::path dir_;
};

}  // namespace e2e
