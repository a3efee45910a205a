// Walks a finished archive (or a spanned set's parts) the way the extractor
// reads it, through the walk kxmake list and test use, and checks every
// entry's data (password "geheim").
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_walk.h"  // kxmake's own
#include "kxmake_fixture.h"

namespace kxtest {

struct WalkedEntry {
  std::string name;  // as stored (code page 850)
  uint16_t flags, method;
  uint32_t crc, compressedSize, uncompressedSize;
  bool dataOk;
};

class ExtractorWalk {
 public:
  ExtractorWalk(std::vector<std::string> parts, size_t start, bool spanning)
      : parts_(std::move(parts)), start_(start), spanning_(spanning) {}

  // Returns false (with a failure recorded) where the extractor would fail.
  bool Walk(std::vector<WalkedEntry>& entries) {
    WalkResult walk = WalkArchive(parts_, start_, spanning_);
    const std::string password = "geheim";
    for (const ::WalkedEntry& e : walk.entries) {
      std::string problem = CheckEntryData(e, &password);
      EXPECT_EQ(problem, "") << e.name;
      entries.push_back({e.name, e.flags, e.method, e.crc, e.compressedSize, e.uncompressedSize, problem.empty()});
    }
    if (!walk.problem.empty()) ADD_FAILURE() << "the extractor would fail: " << walk.problem;
    return walk.problem.empty();
  }

 private:
  std::vector<std::string> parts_;
  size_t start_;
  bool spanning_;
};

}  // namespace kxtest
