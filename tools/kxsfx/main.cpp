// kxsfx: the extractor program. kxmake copies it, fills in its configuration
// record and appends the settings tail and the archive.
#include "run/run.h"

int main(int argc, char** argv) { return RunTask(argc, argv, TaskEntry); }
