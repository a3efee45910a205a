// The finished self-extracting file: the extractor program with its
// configuration record filled in, the settings tail, and the archive.
#pragma once
#include <cstdint>
#include <string>


enum class PromptStyle { Ok, YesNo, OkCancel };

// What the user chose; texts are UTF-8 as given on the command line.
struct SfxOptions {
  std::string folder;
  std::string prompt;
  PromptStyle promptStyle = PromptStyle::Ok;
  std::string title;
  bool titleGiven = false;
  bool windowTitle = false;
  std::string info;
  bool autoRun = false;
  bool overwrite = false;
  bool ctl3d = false;
  bool lfnWarning = false;
  bool encrypted = false;
  bool selfCrc = true;
  bool endCheck = true;
  bool tail = true;
  bool complete = true;
};

// The configuration record's fields, as kxmake writes them.
struct ConfigFields {
  uint32_t selfCrc = 0;
  uint32_t zipStart = 0;
  uint32_t tailStart = 0;
  uint32_t endRecordOffset = 0;
  uint32_t totalSize = 0;
  uint8_t flags = 0;
  uint8_t flags2 = 0;
  uint16_t flags3 = 0;
  uint16_t complete = 0;
};

// Offset of the record's signature in program; it must occur exactly once.
size_t FindConfigRecord(const std::string& program, const std::string& what);
// The five tail strings in their code pages; throws when a text does not fit.
std::string BuildTail(const SfxOptions& options);
// Flags, Flags2 and Flags3 from the options (Flags2 bit 0 also when encrypted).
void SetOptionFlags(const SfxOptions& options, bool encrypted, ConfigFields& fields);
// Writes the fields into the record at at; SelfCrc last, over prefix[0, zipStart).
void WriteConfig(std::string& prefix, size_t at, ConfigFields fields, bool selfCrc);
ConfigFields ReadConfig(const std::string& file, size_t at);
uint32_t PrefixCrc(const std::string& prefix, size_t recordAt);

// Writes bytes to path through a temporary file in the same folder, marked
// executable; nothing is left at path when it fails.
void WriteFileAtomically(const std::string& path, const std::string& bytes, bool executable);
std::string ReadWholeFile(const std::string& path, const std::string& what);

// kxmake info: the record and the tail of a finished file, as text.
std::string DescribeFinishedFile(const std::string& file);
