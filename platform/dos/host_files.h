// Changing host files and folders for the DOS functions. Below the confined
// folder (machine::SetConfinedFolder) each step goes down from that folder
// one name at a time and never follows a symbolic link, so neither a link
// already there nor one made meanwhile can lead a change elsewhere; outside
// it, nothing is made, written, removed or renamed while it is in force.
#pragma once
#include <sys/types.h>

#include <string>

namespace dos {

// open(2) of a host path: the descriptor, or -1 with errno set. A link on
// the way below the confined folder fails with EACCES.
int OpenHostFile(const std::string& hostPath, int flags, mode_t mode);
// mkdir(2) of a host path: 0, or -1 with errno set.
int MakeHostFolder(const std::string& hostPath);
// unlink(2) or rmdir(2) of a host path: 0, or -1 with errno set.
int RemoveHostEntry(const std::string& hostPath, bool folder);
// chmod(2) of a host path (never of a link's target while confined).
int ChangeHostMode(const std::string& hostPath, mode_t mode);
// rename(2) that never replaces an entry already there (EEXIST).
int RenameHostEntry(const std::string& from, const std::string& to);
// Called with the host path before each change above is tried (writes,
// folders made, entries removed, modes changed, both names of a rename): a
// fuzzer's guard that nothing is changed outside the target folder. Null: none.
using HostChangeObserver = void (*)(const std::string& hostPath);
void SetHostChangeObserver(HostChangeObserver observer);
// Drops the folder kept open for the next change (when the confinement
// changes, or a folder is removed or renamed).
void ForgetHostFolders();

}  // namespace dos
