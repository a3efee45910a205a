// The extraction run in-process over the real stand-in: a freshly loaded
// program on a machine whose drive C: is a temporary folder, running as
// C:\SETUP.EXE into C:\OUT, its message boxes answered by a screen script.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "dos/dos_fixture.h"
#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "kernel/heap_control.h"
#include "kernel/task_control.h"
#include "run/run.h"
#include "screen/screen.h"
#include "support/fresh_program.h"
#include "support/program_run.h"

namespace extracttest {

class ExtractionFixture : public ::testing::Test {
 protected:
  dostest::TempFolder c;  // drive C:

  void SetUp() override {
    savedConfig_ = Config();
    UseMachine();
  }
  void TearDown() override {
    CloseArchive();
    if (Sfx.MessageTable) GlobalFree(GlobalHandle(Sfx.MessageTable));
    ResetSfxState();
    dos::ResetDos();
    kernel::ResetLocalHeap();
    kernel::ResetModules();
    SfxConfigRecord.ZipStart = savedConfig_.ZipStart;
    SfxConfigRecord.EndRecordOffset = savedConfig_.EndRecordOffset;
  }

  // A freshly started program on the machine: Windows 95 unless named, the
  // profile's further lines in extra.
  void UseMachine(dostest::Windows windows = dostest::Windows::Win95, const std::string& extra = "") {
    sfxtest::FreshMachine(dostest::Profile(windows, c.path, "[environment]\nTMP = C:\\\n" + extra));
    sfxtest::StartedProgram();
    lstrcpy(Sfx.ModulePath, "C:\\SETUP.EXE");
    lstrcpy(Sfx.TargetFolder, "C:\\OUT");
    SfxConfigRecord.ZipStart = 0;
    SfxConfigRecord.EndRecordOffset = 0;
    std::filesystem::create_directories(Out());
  }

  std::string Out() const { return c / "OUT"; }
  std::string ReadOut(const std::string& name) const { return c.Read("OUT/" + name); }

  // Writes the archive as C:\SETUP.EXE and runs the extraction over it.
  int Extract(const std::string& archive, const std::string& script = "", DWORD zipStart = 0) {
    c.Write("SETUP.EXE", archive);
    return Run(script, zipStart);
  }

  // Runs the extraction from ModulePath with the script; every step of the
  // script must be used. The result is RunExtraction's abort code.
  int Run(const std::string& script, DWORD zipStart = 0) {
    screen::UseScript(script);
    CloseArchive();
    if (!Sfx.Spanning) Sfx.ArchiveHandle = FileOpen(Sfx.ModulePath, OPEN_READ);
    SfxConfigRecord.ZipStart = zipStart;
    Sfx.FilesExtracted = 0;
    int code = -1;
    try {
      code = RunExtraction();
    } catch (const kernel::TaskEnded&) {
      ADD_FAILURE() << "the script had no answer:\n" << Screen().All();
    }
    EXPECT_TRUE(screen::ScriptFinished()) << "steps left over:\n" << Screen().All();
    return code;
  }

  // What the screen showed since the last run began.
  static sfxtest::ProgramRun Screen() { return sfxtest::RunFromTranscript(screen::TranscriptLines()); }
  static std::string LastBox() { return Screen().LastBox(); }

  // The host modification time that a DOS date and time stand for.
  static time_t HostTime(WORD date, WORD time) {
    std::tm t{};
    t.tm_year = ((date >> 9) & 0x7F) + 80;
    t.tm_mon = ((date >> 5) & 0x0F) - 1;
    t.tm_mday = date & 0x1F;
    t.tm_hour = (time >> 11) & 0x1F;
    t.tm_min = (time >> 5) & 0x3F;
    t.tm_sec = (time & 0x1F) * 2;
    t.tm_isdst = -1;
    return std::mktime(&t);
  }
  static time_t ModificationTime(const std::string& hostPath) {
    struct stat info {};
    stat(hostPath.c_str(), &info);
    return info.st_mtime;
  }

 private:
  void CloseArchive() {
    if (Sfx.ArchiveHandle > 0) FileClose(Sfx.ArchiveHandle);
    Sfx.ArchiveHandle = 0;
  }

  SfxConfig savedConfig_{};
};

}  // namespace extracttest
