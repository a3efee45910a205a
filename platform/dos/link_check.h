// A host fact that DOS itself cannot report: whether a path leads through a
// symbolic link of the host file system. The extractor asks before it creates
// folders and files, so that an archive entry cannot be led outside its target
// folder by a link that already exists there.
#pragma once
#include "types.h"

// TRUE when the last component of the DOS path exists on the host as a
// symbolic link (whatever it points to, dangling links included).
BOOL DosPathIsHostLink(LPCSTR dosPath);
