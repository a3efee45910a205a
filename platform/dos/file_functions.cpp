// The handle functions: create, open, close, read, write, seek, date and time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos_state.h"
#include "dos/host_files.h"
#include "machine/drives.h"

namespace dos {
namespace {

using machine::NameView;
using machine::ResolvedPath;

int HostAccess(int access) { return access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR; }

bool IsHostFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens or creates the host file of a resolved path into a free handle.
// hostFlags carries the access and O_CREAT/O_EXCL/O_TRUNC as needed.
void OpenInto(DosRegisters& r, const ResolvedPath& path, int hostFlags, mode_t mode) {
  int handle = FreeHandle();
  if (handle < 0) return Fail(r, kTooManyOpenFiles);
  if (path.exists && IsHostFolder(path.HostPath())) return Fail(r, kAccessDenied);
  int fd = OpenHostFile(path.HostPath(), hostFlags, mode);
  if (fd < 0) {
    WORD error = ErrorFromErrno(errno);
    if (errno == ENOENT && path.exists) machine::ForgetFolder(path.folder);  // gone behind our back
    return Fail(r, error);
  }
  if (hostFlags & O_CREAT) machine::NoteAdded(path.folder, path.name, false);
  OpenFile& file = State().handles[handle];
  file = OpenFile{};
  file.fd = fd;
  // A file this call made is a regular file; any other may be a device.
  struct stat st;
  bool made = (hostFlags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (made || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))) {
    if ((hostFlags & O_ACCMODE) == O_RDONLY) file.ahead = std::make_unique<ReadAhead>();
    else file.mayWriteBehind = true;
  }
  Succeed(r, static_cast<WORD>(handle));
}

ResolvedPath ResolveFile(DosRegisters& r, NameView view, WORD offset) {
  ResolvedPath path = machine::Resolve(FarString(r.ds, offset), view);
  if (!path.error && path.name.empty()) path.error = path.exists ? kAccessDenied : kPathNotFound;
  return path;
}

}  // namespace

void Function3C(DosRegisters& r) {
  if (r.cx & 0x18) return Fail(r, kAccessDenied);  // a label or a directory is not a file
  ResolvedPath path = ResolveFile(r, NameView::Short, r.dx);
  if (path.error) return Fail(r, path.error);
  OpenInto(r, path, O_RDWR | O_CREAT | O_TRUNC, (r.cx & 0x01) ? 0444 : 0666);
}

void Function3D(DosRegisters& r) {
  int access = r.al() & 0x07;
  if (access > 2) return Fail(r, kInvalidAccess);
  ResolvedPath path = ResolveFile(r, NameView::Short, r.dx);
  if (path.error) return Fail(r, path.error);
  if (!path.exists) return Fail(r, kFileNotFound);
  OpenInto(r, path, HostAccess(access), 0);
}

void Function716C(DosRegisters& r) {
  int access = r.bx & 0x07;
  int ifExists = r.dx & 0x0F;          // 0 fail, 1 open, 2 truncate
  int ifMissing = (r.dx >> 4) & 0x0F;  // 0 fail, 1 create
  if (access > 2 || ifExists > 2 || ifMissing > 1 || (ifExists == 2 && access == 0)) return Fail(r, kInvalidAccess);
  ResolvedPath path = machine::Resolve(FarString(r.ds, r.si), NameView::Long);
  if (!path.error && path.name.empty()) path.error = path.exists ? kAccessDenied : kPathNotFound;
  if (path.error) return Fail(r, path.error);
  if (path.exists) {
    if (ifExists == 0) return Fail(r, kFileExists);
    OpenInto(r, path, HostAccess(access) | (ifExists == 2 ? O_TRUNC : 0), 0);
    if (!r.carry) r.cx = ifExists == 2 ? 3 : 1;  // opened, or replaced
    return;
  }
  if (ifMissing == 0) return Fail(r, kFileNotFound);
  OpenInto(r, path, HostAccess(access) | O_CREAT | O_EXCL, (r.cx & 0x01) ? 0444 : 0666);
  if (!r.carry) r.cx = 2;  // created
}

void Function3E(DosRegisters& r) {
  OpenFile* f = HandleFile(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  int flushed = EndBehind(*f);
  int error = errno;
  if (!f->predefined) ::close(f->fd);
  *f = OpenFile{};
  if (flushed != 0) return Fail(r, ErrorFromErrno(error));
  Succeed(r, r.ax);
}

void Function3F(DosRegisters& r) {
  OpenFile* f = HandleFile(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  if (FlushBehind(*f) != 0) return Fail(r, ErrorFromErrno(errno));
  ssize_t n;
  if (f->ahead) {
    n = ReadThrough(*f, FarPointer(r.ds, r.dx), r.cx);
  } else {
    do {
      n = ::read(f->fd, FarPointer(r.ds, r.dx), r.cx);
    } while (n < 0 && errno == EINTR);
  }
  if (n < 0) return Fail(r, errno == EBADF ? kAccessDenied : ErrorFromErrno(errno));
  Succeed(r, static_cast<WORD>(n));
}

void Function40(DosRegisters& r) {
  OpenFile* f = HandleFile(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  if (r.cx == 0) {
    // A write of nothing sets the file's length to the current position.
    if (f->predefined) return Succeed(r, 0);
    if (FlushBehind(*f) != 0) return Fail(r, ErrorFromErrno(errno));
    off_t pos = f->ahead ? f->ahead->position : ::lseek(f->fd, 0, SEEK_CUR);
    struct stat st;
    if (pos < 0 || ::fstat(f->fd, &st) != 0) return Fail(r, ErrorFromErrno(errno));
    // Cutting a file to the length it has would still make some file systems
    // flush it on close, so only a real change reaches the host.
    if (st.st_size != pos && ::ftruncate(f->fd, pos) != 0) return Fail(r, errno == EINVAL ? kAccessDenied : ErrorFromErrno(errno));
    return Succeed(r, 0);
  }
  ssize_t n = WriteThrough(*f, FarPointer(r.ds, r.dx), r.cx);
  if (n < 0) return Fail(r, errno == EBADF ? kAccessDenied : ErrorFromErrno(errno));
  Succeed(r, static_cast<WORD>(n));
}

void Function42(DosRegisters& r) {
  OpenFile* f = HandleFile(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  BYTE whence = r.al();
  if (whence > 2) return Fail(r, kInvalidFunction);
  DWORD raw = static_cast<DWORD>(r.cx) << 16 | r.dx;
  off_t offset = whence == 0 ? static_cast<off_t>(raw) : static_cast<off_t>(static_cast<LONG>(raw));
  if (FlushBehind(*f) != 0) return Fail(r, ErrorFromErrno(errno));
  off_t pos;
  if (f->ahead) {
    struct stat st;
    if (whence == 2 && ::fstat(f->fd, &st) != 0) return Fail(r, kSeekError);
    pos = (whence == 0 ? 0 : whence == 1 ? f->ahead->position : st.st_size) + offset;
    if (pos < 0) return Fail(r, kSeekError);
  } else {
    pos = ::lseek(f->fd, offset, whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END);
    if (pos < 0) return Fail(r, errno == ESPIPE ? kInvalidHandle : kSeekError);
  }
  if (pos > static_cast<off_t>(0xFFFFFFFF)) return Fail(r, kSeekError);
  if (f->ahead) f->ahead->position = pos;
  r.dx = static_cast<WORD>(static_cast<DWORD>(pos) >> 16);
  Succeed(r, static_cast<WORD>(pos & 0xFFFF));
}

void Function57(DosRegisters& r) {
  OpenFile* f = HandleFile(r.bx);
  if (!f) return Fail(r, kInvalidHandle);
  // The time is the one set last: what is held is written first, and the
  // space reserved past the end given back (which would touch the time).
  if ((r.al() == 0 ? FlushBehind(*f) : EndBehind(*f)) != 0) return Fail(r, ErrorFromErrno(errno));
  if (r.al() == 0) {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return Fail(r, ErrorFromErrno(errno));
    WORD time, date;
    ToDosTime(st.st_mtime, time, date);
    r.cx = time;
    r.dx = date;
    return Succeed(r, r.ax);
  }
  // The date and time are local, as DOS keeps them; the host keeps UTC.
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = FromDosTime(r.cx, r.dx);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (::futimens(f->fd, times) != 0) return Fail(r, ErrorFromErrno(errno));
  Succeed(r, r.ax);
}

}  // namespace dos
