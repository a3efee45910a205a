// A finished self-extracting file (or a spanned disk set) as kxmake list and
// kxmake test see it: the program with its record, and the archive's parts.
#pragma once
#include <string>
#include <vector>

#include "password.h"
#include "sfx_file.h"

struct FinishedFile {
  std::string name;     // as given, for messages
  std::string program;  // the whole first file (disk 1's .EXE on a set)
  size_t recordAt = 0;
  ConfigFields fields;
  bool spanning = false;
  std::vector<std::string> parts;  // the archive disk by disk
  size_t archiveStart = 0;         // where the walk begins in parts[0]
};

// FILE, or a disk set's folder (the one holding disk1, disk2, ...). Throws
// when it is not a finished file at all.
FinishedFile OpenFinished(const std::string& target);

// A table of the entries, like unzip -v. Throws when the archive cannot be walked.
std::string ListEntries(const FinishedFile& file);

struct TestReport {
  bool ok = true;
  std::string text;          // one line per check, for standard output
  std::vector<std::string> problems;  // empty when ok
};
// The self-check, the settings tail, the end record and every entry's data.
TestReport TestFinished(const FinishedFile& file, const PasswordSource& password);

// "kxsfx 1.2.3" as the program names itself, or "version unknown".
std::string ProgramVersion(const std::string& program);
