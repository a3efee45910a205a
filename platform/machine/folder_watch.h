// Whether a host folder has changed since it was listed, told by the host
// kernel (inotify) where the folder lies on a local file system: a name that
// a listing lacks then needs no look at the folder's time, only a read of
// the queue of changes, which is empty while nobody else changes anything.
// Elsewhere (network and user-space file systems, whose changes from other
// machines no local watch sees) the caller compares the folder's time.
#pragma once
#include <functional>
#include <string>

namespace machine::watch {

// Starts watching a folder; call before the folder is read, so that no
// change after the reading goes unseen. A watch number, or -1: none.
int Watch(const std::string& folder);
void Unwatch(int watch);
// The program itself made the entry `name` in a watched folder: the change
// the host reports for it comes from no one else.
void ExpectOwnEntry(int watch, const std::string& name);
// Reads the changes reported so far and calls changed(watch) for each watch
// whose folder someone else has changed, changed(-1) when the host lost
// track (every listing is then out of step).
void Collect(const std::function<void(int watch)>& changed);
// Whether new listings are watched (on by default); off, every folder is
// checked by its time, as on a file system the host cannot watch.
void UseWatches(bool use);

}  // namespace machine::watch
