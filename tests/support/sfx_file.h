// Test helper: finished self-extracting files made from the kxsfx program the
// way the builder makes them (configuration record filled in, settings tail
// and a ZIP archive appended), with knobs to make them incomplete or damaged.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sfxtest {

struct ZipEntry {
  std::string name;  // '/' separators; a trailing '/' makes a folder entry
  std::string data;
};

struct SfxFileLayout {
  std::vector<ZipEntry> entries = {{"hallo.txt", "Hallo Welt\n"}};
  bool withTail = true;
  // Folder, unused, start-up prompt, custom title, info text.
  std::array<std::string, 5> tail;
  uint8_t flags = 0;
  uint8_t flags2 = 0;
  uint16_t flags3 = 0;
  uint16_t complete = 1;
  bool checkEndRecord = true;
  // The self-check over everything in front of the archive.
  enum class SelfCheck { Off, Correct, Wrong } selfCheck = SelfCheck::Correct;
};

// The ZIP archive of the entries (stored), and the offset of its end record.
std::string ZipArchive(const std::vector<ZipEntry>& entries, uint32_t* endRecordOffset = nullptr);

// The kxsfx program of this build.
std::filesystem::path ExtractorProgram();

// Writes the finished file to path (executable); returns its bytes.
std::string WriteSfxFile(const std::filesystem::path& path, const SfxFileLayout& layout);

}  // namespace sfxtest
