// Start-up on any finished file: the bytes are the program's own file, and
// the first configuration record found in them is the one the program was
// loaded with (as the builder filled it in). The self-check, the end record
// check and the settings tail read the file; the task then runs to its end,
// with the start-up prompt answered and the main dialog closed. Nothing may
// be changed outside drive C:.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/host_files.h"
#include "program_task.h"

namespace {

SfxConfig bareRecord;

void RefuseOutsideTheSandbox(const std::string& hostPath) {
  std::string root = kxfuzz::TheSandbox().Root().string() + "/";
  if (hostPath.compare(0, root.size(), root) != 0) {
    std::fprintf(stderr, "host change outside drive C: %s\n", hostPath.c_str());
    std::abort();
  }
}

// The record the program was loaded with: the first one in the file.
void LoadRecord(const std::string& file) {
  SfxConfig record = bareRecord;
  size_t at = file.find(std::string(ConfigSignature, ConfigSignatureBytes));
  if (at != std::string::npos && at + kxfuzz::kRecordBytes <= file.size())
    std::memcpy(&record, file.data() + at, kxfuzz::kRecordBytes);
  std::memcpy(const_cast<SfxConfig*>(&SfxConfigRecord), &record, sizeof record);
}

// The prompt's own answer, then the main dialog closed.
std::string Script() {
  WORD flags3 = Config().Flags3;
  bool yesNo = (flags3 & FLAGS3_PROMPT_QUESTION) && !(flags3 & FLAGS3_PROMPT_OKCANCEL);
  return std::string(yesNo ? "answer IDYES\n" : "answer IDOK\n") + "click IDCANCEL\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::Quiet();
  setenv("TMPDIR", kxfuzz::TheSandbox().HostTemp().c_str(), 1);
  std::memcpy(&bareRecord, const_cast<const SfxConfig*>(&SfxConfigRecord), sizeof bareRecord);
  dos::SetHostChangeObserver(RefuseOutsideTheSandbox);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  LoadRecord(file);
  kxfuzz::FreshTask(Script(), "");
  kxfuzz::WriteProgramFile(file);
  kxfuzz::RunTask();
  return 0;
}
