#include "dos/link_check.h"

#include <sys/stat.h>

#include <string>

#include "machine/machine.h"

BOOL DosPathIsHostLink(LPCSTR dosPath) {
  std::optional<std::string> hostPath = machine::DosToHostPath(dosPath);
  if (!hostPath) return FALSE;
  // A trailing slash would make lstat follow the link.
  while (hostPath->size() > 1 && hostPath->back() == '/') hostPath->pop_back();
  struct stat info;
  if (lstat(hostPath->c_str(), &info) != 0) return FALSE;
  return S_ISLNK(info.st_mode) ? TRUE : FALSE;
}
