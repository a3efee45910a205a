// Whole host files in and out, host paths quoted for the shell, and host
// paths as the program sees them on drive C.
#pragma once
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace sfxtest {

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the file, and the folders it needs.
inline void Spill(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The DOS form of a host path on drive C, whose root is the host's root.
inline std::string DosPath(const std::filesystem::path& host) {
  std::string path = "C:" + host.string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What a shell command prints on standard output.
inline std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

}  // namespace sfxtest
