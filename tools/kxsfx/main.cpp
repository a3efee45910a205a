// kxsfx: the extractor program. kxmake copies it, fills in its configuration
// record and appends the settings tail and the archive.
#include <cstdio>
#include <cstring>

#include "base/sfx_state.h"
#include "run/run.h"

// kxmake reads this text from the program's bytes for its own --version.
const char ProgramVersionText[] = "kxsfx " KX_VERSION;

int main(int argc, char** argv) {
  // The bare program (ZipStart never filled in) answers --version; inside a
  // finished file the command line belongs to the extractor.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0 && Config().ZipStart == 0) {
    std::printf("%s\n", ProgramVersionText);
    return 0;
  }
  return RunTask(argc, argv, TaskEntry);
}
