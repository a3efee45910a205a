#include "machine/folder_watch.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

namespace machine::watch {
namespace {

constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// Entries the program made whose reports have not been read yet, per watch;
// more than this and the folder is taken as changed.
constexpr size_t kOwnEntriesKept = 64;

struct Watches {
  int fd = -2;  // -2: not opened yet; -1: the host offers no watches
  bool use = true;
  std::unordered_map<int, int> users;                        // watch -> listings using it
  std::unordered_map<int, std::vector<std::string>> own;     // watch -> names the program made
};
Watches& State() {
  static Watches w;
  return w;
}

// File systems whose every change passes through this machine's kernel.
bool IsLocal(const std::string& folder) {
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case TMPFS_MAGIC:
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

int Watch(const std::string& folder) {
  Watches& w = State();
  if (w.fd == -2) w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (w.fd < 0 || !w.use || !IsLocal(folder)) return -1;
  int watch = inotify_add_watch(w.fd, folder.c_str(), kChanges | IN_ONLYDIR);
  if (watch < 0) return -1;
  w.users[watch]++;
  return watch;
}

void Unwatch(int watch) {
  Watches& w = State();
  auto it = w.users.find(watch);
  if (watch < 0 || it == w.users.end()) return;
  if (--it->second > 0) return;
  w.users.erase(it);
  w.own.erase(watch);
  inotify_rm_watch(w.fd, watch);  // reports still queued for it are passed over
}

void ExpectOwnEntry(int watch, const std::string& name) {
  if (watch < 0) return;
  State().own[watch].push_back(name);
}

void Collect(const std::function<void(int watch)>& changed) {
  Watches& w = State();
  if (w.fd < 0) return;
  // Too many own entries unread: the folder counts as changed.
  std::vector<int> overfull;
  for (const auto& [watch, names] : w.own)
    if (names.size() > kOwnEntriesKept) overfull.push_back(watch);
  for (int watch : overfull) {
    w.own.erase(watch);
    changed(watch);
  }
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    ssize_t n = read(w.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: nothing more reported
    // A read takes every report that fits; room left for the longest one
    // means the queue is empty now, so no further read is needed.
    const bool drained = sizeof buffer - static_cast<size_t>(n) >= sizeof(inotify_event) + NAME_MAX + 1;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        w.own.clear();
        changed(-1);
        continue;
      }
      if (!w.users.count(e->wd) || !(e->mask & kChanges)) continue;
      if (e->mask & IN_CREATE) {
        auto own = w.own.find(e->wd);
        if (own != w.own.end()) {
          auto name = std::find(own->second.begin(), own->second.end(), std::string(e->name));
          if (name != own->second.end()) {
            own->second.erase(name);
            continue;
          }
        }
      }
      changed(e->wd);
    }
    if (drained) return;
  }
}

void UseWatches(bool use) { State().use = use; }

}  // namespace machine::watch
