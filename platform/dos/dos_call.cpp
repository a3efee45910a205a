// The DOS call gate: dispatch of INT 21h functions, the trace, the handle table.
#include <cerrno>
#include <ctime>
#include <unordered_map>
#include <unistd.h>

#include "dos/dos_state.h"
#include "dos/host_files.h"
#include "kernel/task.h"
#include "machine/drives.h"
#include "machine/machine.h"

namespace dos {
namespace {

// DOS3Call appends to trace only while this is set; StopTrace clears it but leaves the record for
// Trace to read.
bool tracing = false;
std::vector<WORD> trace;

// Returns every handle to its start. Files the program left open have their held writes flushed by
// EndBehind before the descriptor closes. Handles 0-2 are marked again as the host's descriptors
// 0-2, which this function never closes.
void ResetState(DosState& s) {
  for (int i = 0; i < kHandleCount; ++i) {
    OpenFile& f = s.handles[i];
    if (f.fd >= 0 && !f.predefined) {
      EndBehind(f);
      ::close(f.fd);
    }
    f = OpenFile{};
    if (i < 3) {
      f.fd = i;
      f.predefined = true;
    }
  }
  // The search table and the midnight cache belong to the machine that is going away, so they are
  // dropped along with the handles.
  s.dta = s.defaultDta;
  s.searches.clear();
  s.midnights.clear();
}

}  // namespace

// The state is built on first use, so handles 0-2 are in place before any call. It is reset
// whenever the machine's generation has changed since the last call, which is how loading another
// machine closes the files of the one before.
DosState& State() {
  static DosState state = [] {
    DosState s;
    ResetState(s);
    return s;
  }();
  if (state.generation != machine::Generation()) {
    ResetState(state);
    state.generation = machine::Generation();
  }
  return state;
}

void StartTrace() {
  trace.clear();
  tracing = true;
}
void StopTrace() { tracing = false; }
const std::vector<WORD>& Trace() { return trace; }

void ResetDos() { ResetState(State()); }

int OpenFileCount() {
  int n = 0;
  for (const OpenFile& f : State().handles) n += f.fd >= 0 && !f.predefined;
  return n;
}

WORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case EBADF: return kInvalidHandle;
    default: return kAccessDenied;  // EACCES, EPERM, EROFS, EEXIST, EISDIR, ENOSPC ...
  }
}

OpenFile* HandleFile(WORD handle) {
  if (handle >= kHandleCount) return nullptr;
  OpenFile& f = State().handles[handle];
  return f.fd >= 0 ? &f : nullptr;
}

// Returns the lowest free handle. Function3E frees a predefined handle too, so 0-2 can be handed
// out again once the program closes them.
int FreeHandle() {
  DosState& s = State();
  for (int i = 0; i < kHandleCount; ++i) {
    if (s.handles[i].fd < 0) return i;
  }
  return -1;
}

void ToDosTime(time_t t, WORD& time, WORD& date) {
  tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900, so a value below 80 falls before the DOS epoch. Such times take the
  // earliest date DOS can hold (year field 0, month 1, day 1) at 00:00:00.
  if (local.tm_year < 80) {  // DOS dates begin in 1980
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  // Seconds are stored halved in 5 bits: 15:30:31 gives (15 << 11) | (30 << 5) | 15 = 0x7BCF.
  time = static_cast<WORD>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  date = static_cast<WORD>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

namespace {

time_t LocalTime(WORD date, int hour, int minute, int second) {
  tm local{};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace

time_t FromDosTime(WORD time, WORD date) {
  // mktime reads the time zone anew on every call; the files of an archive
  // share few days, so each day's midnight is worked out once, and a time
  // of day is counted from it on days without a change of clocks.
  std::unordered_map<WORD, time_t>& midnights = State().midnights;
  int hour = time >> 11, minute = (time >> 5) & 0x3F, second = (time & 0x1F) * 2;
  if (midnights.size() >= 4096) midnights.clear();
  auto [it, added] = midnights.try_emplace(date, -1);
  if (added) {
    time_t start = LocalTime(date, 0, 0, 0), end = LocalTime(date, 23, 59, 58);
    // A day with no clock change runs 86398 s from 00:00:00 to 23:59:58. Any other length leaves
    // -1 in the cache, so every time on that day goes through mktime.
    if (start != -1 && end - start == 86398) it->second = start;
  }
  // The fields can hold hour 31, minute 63 and second 62, so out-of-range values are left to
  // mktime to normalise. Otherwise 0x7BCF adds 15*3600 + 30*60 + 30 = 55830 s to the day's
  // midnight.
  if (it->second == -1 || hour > 23 || minute > 59 || second > 59) return LocalTime(date, hour, minute, second);
  return it->second + hour * 3600 + minute * 60 + second;
}

}  // namespace dos

void DosConfineWrites(LPCSTR oemFolder) {
  machine::SetConfinedFolder(std::string());  // the new folder is named as the user sees it
  std::optional<std::string> host;
  if (oemFolder) host = machine::DosToHostPath(oemFolder);
  machine::SetConfinedFolder(host ? *host : std::string());
  dos::ForgetHostFolders();
}

void DOS3Call(DosRegisters& r) {
  using namespace dos;
  DosState& s = State();
  BYTE ah = r.ah();
  // Only the 71xxh and 57xxh families need AL to tell their functions apart, so only they dispatch
  // on all of AX. An unknown 57xxh subfunction therefore reaches default and fails with
  // kInvalidFunction.
  WORD function = ah == 0x71 || ah == 0x57 ? r.ax : ah;
  // The call is recorded before the long-name check, so refused 71xxh calls still appear in the
  // trace.
  if (tracing) trace.push_back(function);
  if (ah == 0x71 && !machine::OffersLongNames()) {
    Fail(r, kLongNamesUnsupported);
    return;
  }
  switch (function) {
    case 0x19: r.setAl(static_cast<BYTE>(machine::CurrentDrive())); return;
    case 0x1A: s.dta = FarPointer(r.ds, r.dx); return;
    // The DTA is returned as ES:BX with offset 0, following the header's far-pointer convention.
    case 0x2F:
      r.es = s.dta;
      r.bx = 0;
      return;
    case 0x39: Function39(r, machine::NameView::Short); return;
    case 0x3A: Function3A(r, machine::NameView::Short); return;
    case 0x3C: Function3C(r); return;
    case 0x3D: Function3D(r); return;
    case 0x3E: Function3E(r); return;
    case 0x3F: Function3F(r); return;
    case 0x40: Function40(r); return;
    case 0x41: Function41(r, machine::NameView::Short); return;
    case 0x42: Function42(r); return;
    case 0x43: Function43(r, machine::NameView::Short); return;
    case 0x47: Function47(r); return;
    case 0x4C: kernel::EndTask(r.al());
    case 0x4E: Function4E(r); return;
    case 0x56: Function56(r, machine::NameView::Short); return;
    case 0x5700: case 0x5701: Function57(r); return;
    case 0x7139: Function39(r, machine::NameView::Long); return;
    case 0x713A: Function3A(r, machine::NameView::Long); return;
    case 0x7141: Function41(r, machine::NameView::Long); return;
    case 0x7143: Function43(r, machine::NameView::Long); return;
    case 0x714E: Function714E(r); return;
    case 0x7160: Function7160(r); return;
    case 0x7156: Function56(r, machine::NameView::Long); return;
    case 0x716C: Function716C(r); return;
    case 0x71A0: Function71A0(r); return;
    case 0x71A1: Function71A1(r); return;
    default: Fail(r, ah == 0x71 ? kLongNamesUnsupported : kInvalidFunction); return;
  }
}
