// A small stand-in for everything the extraction routines call outside their
// own subsystem, so that the walker and the entry steps can be tested alone:
// DOS paths are host paths with '\' as separator, message boxes answer from a
// script and are recorded, messages are "M<n>" followed by their placeholders.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "sfx_state.h"

namespace fake {

struct Box {
  std::string text;
  unsigned type;
};

struct Platform {
  std::deque<int> answers;  // for message boxes, in order; an empty script fails the test
  std::vector<Box> boxes;
  bool longNames = true;
  std::string missingDrives;       // drive letters that do not exist
  std::string loadedModule;        // path (as DOS path) of a running module
  // Drive A: holds disk n of a set in the host folder diskRoot/disk<n>, with
  // the label PKBACK#.00<n> unless labels[n] says otherwise ("-" = none).
  std::string diskRoot;
  std::vector<std::string> labels = std::vector<std::string>(10);
  int insertedDisk = 1;
  std::vector<int> diskAfterBox;  // the disk the user inserts while box i is open (0 = none)
  long writeLimit = -1;            // bytes the output files may take in total; -1 = unlimited
  int fileTimeCalls = 0;
};

Platform& State();
void Reset();
// Runs the message table lookup: "M<n>" and the placeholders of message n.
const char* MessageFormat(int n);

}  // namespace fake
