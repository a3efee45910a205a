// The functions that change an entry by its name: remove a folder, delete a
// file, read or set attributes, rename. Each resolves its names by the same
// rules as open and create, and changes the host through the host layer, so
// that a run's confinement holds for them too.
#include <sys/stat.h>

#include <cerrno>

#include "dos/dos_state.h"
#include "dos/host_files.h"
#include "machine/drives.h"

namespace dos {
namespace {

using machine::NameView;
using machine::ResolvedPath;

constexpr WORD kCurrentDirectory = 0x10;
constexpr WORD kNotSameDevice = 0x11;

// An existing entry named at DS:offset, or the DOS error why not.
WORD ResolveExisting(void* segment, WORD offset, NameView view, ResolvedPath& path) {
  path = machine::Resolve(FarString(segment, offset), view);
  if (path.error) return path.error;
  if (path.name.empty()) return kAccessDenied;  // a drive's root or a name ending in a separator
  return path.exists ? 0 : kFileNotFound;
}

bool StatHost(const ResolvedPath& path, struct stat& st) { return ::stat(path.HostPath().c_str(), &st) == 0; }

}  // namespace

void Function3A(DosRegisters& r, NameView view) {
  ResolvedPath path;
  WORD error = ResolveExisting(r.ds, r.dx, view, path);
  if (error) return Fail(r, error == kFileNotFound ? kPathNotFound : error);
  struct stat st;
  if (!StatHost(path, st) || !S_ISDIR(st.st_mode)) return Fail(r, kPathNotFound);
  ResolvedPath current = machine::Resolve(std::string(1, static_cast<char>('A' + path.drive)) + ":", view);
  if (!current.error && current.HostPath() == path.HostPath()) return Fail(r, kCurrentDirectory);
  if (RemoveHostEntry(path.HostPath(), true) != 0) return Fail(r, errno == ENOENT ? kPathNotFound : kAccessDenied);
  machine::ForgetFolder(path.HostPath());
  machine::ForgetFolder(path.folder);
  Succeed(r, r.ax);
}

void Function41(DosRegisters& r, NameView view) {
  ResolvedPath path;
  if (WORD error = ResolveExisting(r.ds, r.dx, view, path)) return Fail(r, error);
  struct stat st;
  if (!StatHost(path, st) || S_ISDIR(st.st_mode) || (AttributesOf(st) & kReadOnly)) return Fail(r, kAccessDenied);
  if (RemoveHostEntry(path.HostPath(), false) != 0) return Fail(r, ErrorFromErrno(errno));
  machine::ForgetFolder(path.folder);
  Succeed(r, r.ax);
}

void Function43(DosRegisters& r, NameView view) {
  BYTE action = view == NameView::Long ? LOBYTE(r.bx) : r.al();
  if (action > 1) return Fail(r, kInvalidFunction);  // the long form's dates are not kept
  ResolvedPath path;
  if (WORD error = ResolveExisting(r.ds, r.dx, view, path)) return Fail(r, error);
  struct stat st;
  if (!StatHost(path, st)) return Fail(r, ErrorFromErrno(errno));
  if (action == 0) {
    r.cx = AttributesOf(st);
    return Succeed(r, r.ax);
  }
  if (r.cx & (kLabel | kFolder)) return Fail(r, kAccessDenied);
  // Only read-only has a host form; hidden, system and archive are accepted and not kept.
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = (r.cx & kReadOnly) ? (st.st_mode & ~mode_t{0222}) : (st.st_mode | S_IWUSR);
    if ((mode & 07777) != (st.st_mode & 07777) && ChangeHostMode(path.HostPath(), mode & 07777) != 0)
      return Fail(r, ErrorFromErrno(errno));
  }
  Succeed(r, r.ax);
}

void Function56(DosRegisters& r, NameView view) {
  ResolvedPath from;
  if (WORD error = ResolveExisting(r.ds, r.dx, view, from)) return Fail(r, error);
  ResolvedPath to = machine::Resolve(FarString(r.es, r.di), view);
  if (to.error) return Fail(r, to.error);
  if (to.name.empty()) return Fail(r, kPathNotFound);
  if (to.drive != from.drive) return Fail(r, kNotSameDevice);
  if (to.exists) return Fail(r, kAccessDenied);
  if (RenameHostEntry(from.HostPath(), to.HostPath()) != 0) {
    return Fail(r, errno == EXDEV ? kNotSameDevice : errno == ENOENT ? kPathNotFound : kAccessDenied);
  }
  machine::ForgetFolder(from.folder);
  machine::ForgetFolder(to.folder);
  Succeed(r, r.ax);
}

}  // namespace dos
