// Cases that the walker's tests and the runs of finished files share: the same
// archives, the same boxes. Both run the program as C:\SETUP.EXE extracting
// into C:\OUT, so the texts the user sees are the same too.
#pragma once
#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/zip_writer.h"

namespace runcases {

// The box of a read of the archive that came back short, with its code.
inline std::string ReadErrorText(int code) {
  return "Fehler beim Lesen von C:\\SETUP.EXE. M\xC3\xB6gliche Ursache: Fehlerhafter Datentr\xC3\xA4ger oder "
         "Datei\xC3\xBC"
         "bertragungsfehler. <" +
         std::to_string(code) + ">";
}

// An archive of one entry, and the read-error code of each place it can be
// cut: the code of the read that comes back short.
struct Truncation {
  ziptest::Layout layout;
  std::string zip = ziptest::Build({{.name = "name.txt", .data = "0123456789"}}, &layout);

  int CodeAt(size_t cut) const {
    constexpr size_t nameStart = 30, dataStart = 38, dataEnd = 48;
    if (cut < 4) return 12;
    if (cut < nameStart) return 4;
    if (cut < dataStart) return 1;
    if (cut < dataEnd) return 2;
    if (cut < layout.centralStart + 4) return 12;
    if (cut < layout.centralStart + 46) return 6;
    if (cut < layout.endStart) return 1;
    if (cut < layout.endStart + 4) return 12;
    return 7;
  }
  // One cut inside each record part, and both edges of each.
  std::vector<size_t> EdgeCuts() const {
    std::vector<size_t> cuts = {0, 2, 4, 20, 29, 30, 37, 38, 40, 47, 48, 50};
    for (size_t at : {layout.centralStart + 4, layout.centralStart + 45, layout.centralStart + 46, layout.endStart,
                      layout.endStart + 4, layout.endStart + 21})
      cuts.push_back(at);
    return cuts;
  }
};

// An entry whose stored CRC is one off: the box names both values, the file stays.
inline const std::vector<ziptest::Entry> kWrongCrcArchive = {{.name = "x.txt", .data = "payload", .crcDelta = 1}};
inline std::string WrongCrcText() {
  unsigned crc = ziptest::Crc("payload");
  char text[300];
  std::snprintf(text, sizeof text,
                "ZIP besch\xC3\xA4"
                "digt: Datei C:\\OUT\\x.txt: Fehlerhafte Pr\xC3\xBC"
                "fsumme %08x (sollte %08x sein). "
                "M\xC3\xB6gliche Ursache: Datei\xC3\xBC"
                "bertragungsfehler.",
                crc, crc + 1);
  return text;
}

// Three entries a.txt, b.txt, c.txt ("neu") over three files with "alt",
// and what the answers to the overwrite questions leave.
inline const std::vector<ziptest::Entry> kOverwriteArchive = {
    {.name = "a.txt", .data = "neu"}, {.name = "b.txt", .data = "neu"}, {.name = "c.txt", .data = "neu"}};
inline const std::array<const char*, 3> kOverwriteNames = {"a.txt", "b.txt", "c.txt"};

struct OverwriteCase {
  const char* name;
  const char* script;                   // the answers, in order
  std::array<const char*, 3> contents;  // of a.txt, b.txt, c.txt afterwards
  int questions;
  bool cancelled;
};

inline void PrintTo(const OverwriteCase& answers, std::ostream* out) { *out << answers.name; }

inline const std::vector<OverwriteCase>& OverwriteCases() {
  static const std::vector<OverwriteCase> cases = {
      {"NoYesNo", "answer IDNO\nanswer IDYES\nanswer IDNO\n", {"alt", "neu", "alt"}, 3, false},
      {"YesThenCancel", "answer IDYES\nanswer IDCANCEL\n", {"neu", "alt", "alt"}, 2, true},
      {"CancelAtOnce", "answer IDCANCEL\n", {"alt", "alt", "alt"}, 1, true},
  };
  return cases;
}

inline std::string OverwriteQuestionText(const std::string& name) {
  return "Datei C:\\OUT\\" + name + " ist bereits vorhanden. \xC3\x9C" "berschreiben ?";
}

}  // namespace runcases
