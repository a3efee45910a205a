// The blocks a handle keeps between the program and the host: read ahead
// for files being read, written behind for large files being written.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos/dos_state.h"

namespace dos {
namespace {

// write(2) of everything, as DOS writes: a full disk ends it early, with the
// count written so far (possibly 0); another failure before any byte is -1.
ssize_t WriteAll(int fd, const BYTE* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0 || errno == ENOSPC || errno == EFBIG || done > 0) break;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Reserves the host space of the block being filled, so that writing it
// later cannot meet a full disk.
bool ReserveBlock(OpenFile& f) {
  WriteBehind& b = *f.behind;
  off_t from = std::max(b.reservedEnd, b.start);
  off_t to = b.start + static_cast<off_t>(WriteBehind::kBlock);
  if (from >= to) return true;
  // A size limit of the process is not checked by a reservation.
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(to) > limit.rlim_cur)
    return false;
  if (::fallocate(f.fd, FALLOC_FL_KEEP_SIZE, from, to - from) != 0) return false;
  b.reservedEnd = to;
  return true;
}

}  // namespace

ssize_t ReadThrough(OpenFile& f, BYTE* to, size_t count) {
  ReadAhead& a = *f.ahead;
  size_t done = 0;
  while (done < count) {
    if (a.position < a.start || a.position >= a.start + static_cast<off_t>(a.length)) {
      ssize_t n;
      do {
        n = ::pread(f.fd, a.data.get(), ReadAhead::kBlock, a.position);
      } while (n < 0 && errno == EINTR);
      if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
      a.start = a.position;
      a.length = static_cast<size_t>(n);
      if (n == 0) break;  // the end of the file
    }
    size_t offset = static_cast<size_t>(a.position - a.start);
    size_t take = std::min(count - done, a.length - offset);
    std::memcpy(to + done, a.data.get() + offset, take);
    done += take;
    a.position += static_cast<off_t>(take);
  }
  return static_cast<ssize_t>(done);
}

int FlushBehind(OpenFile& f) {
  if (!f.behind || f.behind->length == 0) return 0;
  WriteBehind& b = *f.behind;
  ssize_t n = WriteAll(f.fd, b.data.get(), b.length);
  if (n != static_cast<ssize_t>(b.length)) {
    // Only a host that breaks its reservation gets here.
    f.behind.reset();
    f.mayWriteBehind = false;
    if (n >= 0) errno = ENOSPC;
    return -1;
  }
  b.start += n;
  b.length = 0;
  return 0;
}

ssize_t WriteThrough(OpenFile& f, const BYTE* data, size_t count) {
  if (f.behind) {
    WriteBehind& b = *f.behind;
    if (b.length + count > WriteBehind::kBlock && FlushBehind(f) != 0) return 0;  // a short count: disk full
    if (f.behind && ReserveBlock(f)) {
      std::memcpy(b.data.get() + b.length, data, count);
      b.length += count;
      return static_cast<ssize_t>(count);
    }
    // No reservation: from here on every write goes straight to the host.
    if (FlushBehind(f) != 0) return 0;
    f.behind.reset();
    f.mayWriteBehind = false;
  }
  ssize_t n = WriteAll(f.fd, data, count);
  if (n > 0) f.writtenThrough += n;
  if (f.mayWriteBehind && f.writtenThrough >= static_cast<off_t>(WriteBehind::kBlock)) {
    off_t position = ::lseek(f.fd, 0, SEEK_CUR);
    if (position >= 0) {
      f.behind = std::make_unique<WriteBehind>();
      f.behind->start = position;
      f.behind->reservedEnd = position;
    }
    f.mayWriteBehind = false;
  }
  return n;
}

int EndBehind(OpenFile& f) {
  if (!f.behind) return 0;
  int result = FlushBehind(f);
  int error = errno;
  if (f.behind) {
    // Space reserved past the end of the file goes back to the disk: some
    // file systems give it back for a hole, others only for a truncation.
    struct stat st;
    if (::fstat(f.fd, &st) == 0 && f.behind->reservedEnd > st.st_size) {
      ::fallocate(f.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, st.st_size, f.behind->reservedEnd - st.st_size);
      [[maybe_unused]] int given = ::ftruncate(f.fd, st.st_size);  // the size stays; space goes back
    }
    f.behind.reset();
  }
  errno = error;
  return result;
}

}  // namespace dos
