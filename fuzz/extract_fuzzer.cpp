// A whole unattended run of any archive: the bytes are appended to a fixed
// finished-file prefix (program, record, settings tail naming C:\OUT), and
// the program runs from it in-process on the headless screen into a fresh
// target folder. Every host change must lie inside the target folder,
// nothing else may appear on drive C:, and the run must end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos/host_files.h"
#include "program_task.h"

namespace {

namespace fs = std::filesystem;

const char kTargetFolder[] = "C:\\OUT";

fs::path TargetHostFolder() { return kxfuzz::TheSandbox().Root() / "OUT"; }

[[noreturn]] void Outside(const std::string& what, const std::string& hostPath) {
  std::fprintf(stderr, "%s outside the target folder: %s\n", what.c_str(), hostPath.c_str());
  std::abort();
}

void RefuseOutsideTheTarget(const std::string& hostPath) {
  std::string target = TargetHostFolder().string();
  fs::path normal = fs::path(hostPath).lexically_normal();
  std::string path = normal.string();
  if (path != target && path.compare(0, target.size() + 1, target + "/") != 0) Outside("host change", hostPath);
}

// What the builder would have made: a program with its record, the tail, and
// the archive behind them.
std::string FinishedFile(const std::string& archive, bool encrypted) {
  std::string program = "MZ" + std::string(62, '\0');
  size_t recordAt = program.size();
  std::string tail = std::string(kTargetFolder) + '\0' + '\0' + '\0' + '\0' + '\0';
  SfxConfig record{};
  std::memcpy(record.Signature, ConfigSignature, ConfigSignatureBytes);
  record.TailStart = static_cast<DWORD>(recordAt + sizeof record);
  record.ZipStart = static_cast<DWORD>(record.TailStart + tail.size());
  record.TotalSize = static_cast<DWORD>(archive.size());
  record.Flags = FLAGS_OVERWRITE;
  record.Flags2 = FLAGS2_UNATTENDED | (encrypted ? FLAGS2_ENCRYPTED : 0);
  record.Complete = 1;
  record.Reserved2 = 7;
  std::memcpy(const_cast<SfxConfig*>(&SfxConfigRecord), &record, sizeof record);
  program.append(reinterpret_cast<const char*>(&record), sizeof record);
  return program + tail + archive;
}

// Only the program's file and the target folder may be on drive C: afterwards.
void CheckDriveC() {
  const fs::path& root = kxfuzz::TheSandbox().Root();
  for (const auto& entry : fs::directory_iterator(root)) {
    std::string name = entry.path().filename().string();
    if (name != "SETUP.EXE" && name != "OUT") Outside("left on drive C:", entry.path().string());
  }
  if (fs::is_symlink(TargetHostFolder())) Outside("link", TargetHostFolder().string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::Quiet();
  setenv("TMPDIR", kxfuzz::TheSandbox().HostTemp().c_str(), 1);
  dos::SetHostChangeObserver(RefuseOutsideTheTarget);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string archive(reinterpret_cast<const char*>(data), size);
  // An archive with an encrypted local header is run with its password.
  bool encrypted = false;
  for (size_t at = archive.find("PK\x03\x04"); !encrypted && at != std::string::npos && at + 6 < size;
       at = archive.find("PK\x03\x04", at + 1))
    encrypted = data[at + 6] & 1;
  std::string file = FinishedFile(archive, encrypted);
  std::string script = encrypted ? "type 402 geheim\nclick 1\nanswer IDOK\n" : "answer IDOK\n";
  kxfuzz::FreshTask(script, "");
  kxfuzz::WriteProgramFile(file);
  kxfuzz::RunTask();
  CheckDriveC();
  return 0;
}
