// The task entry and the earliest start-up, in-process: the program runs from
// this test's own file, whose configuration record is the bare one (incomplete).
#include <gtest/gtest.h>

#include "kernel/heap_control.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "run/run.h"
#include "screen/screen.h"
#include "support/program_run.h"

namespace {

class TaskEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::Load("");
    kernel::ResetLocalHeap();
    kernel::ResetGlobalHeap();
    kernel::SetCommandLine("");
    ResetSfxState();
  }
  void TearDown() override {
    kernel::SetTaskStart(true);
    kernel::ResetGlobalHeap();
    kernel::ResetLocalHeap();
    screen::UseNoScript();
    ResetSfxState();
  }
  std::vector<sfxtest::Event> Boxes() { return sfxtest::RunFromTranscript(screen::TranscriptLines()).Boxes(); }
};

TEST_F(TaskEntryTest, TaskThatCannotStartEndsWith255) {
  screen::UseScript("");
  kernel::SetTaskStart(false);
  EXPECT_EQ(kernel::RunTaskEntry(TaskEntry), 255);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TaskEntryTest, StackSizeIsBoundedBelow64K) {
  screen::UseScript("");
  kernel::SetTaskStart(true, 65535 - 255);
  EXPECT_EQ(kernel::RunTaskEntry(TaskEntry), 255);
  EXPECT_TRUE(Boxes().empty());

  // One byte less fits: the program starts, finds itself incomplete and says so.
  screen::UseScript("answer IDOK\n");
  kernel::SetTaskStart(true, 65535 - 256);
  EXPECT_EQ(kernel::RunTaskEntry(TaskEntry), 0);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], sfxtest::MessageText(MSG_INCOMPLETE_ARCHIVE));
  EXPECT_EQ(kernel::CurrentErrorMode(), SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
}

TEST_F(TaskEntryTest, NoMemoryForTheTextBlocksEndsInOrder) {
  screen::UseScript("answer IDOK\n");
  kernel::ResetGlobalHeap(600);  // the title and info blocks fit, the message buffer does not
  EXPECT_EQ(kernel::RunTaskEntry(TaskEntry), 0);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "Nicht genügend Speicher");
  EXPECT_EQ(boxes[0]["type"], "16");
  EXPECT_EQ(kernel::GlobalHeapBlocksInUse(), 0u);
}

// The program's own record, set as the builder would have set it for a
// complete archive without tail or checks (the test's file is the "archive").
class ConfiguredRun : public TaskEntryTest {
 protected:
  void SetUp() override {
    TaskEntryTest::SetUp();
    kernel::ResetModules();
    SfxConfigRecord.Complete = 1;
  }
  void TearDown() override {
    SfxConfigRecord.Complete = 0;
    SfxConfigRecord.Flags = 0;
    kernel::ResetModules();
    TaskEntryTest::TearDown();
  }
};

TEST_F(ConfiguredRun, ThreeDControlsAreAttachedAndDetachedExceptOnWindows95) {
  struct Case {
    const char* machine;
    BYTE flags;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> attachAndDetach = {"Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"};
  for (const Case& c : {Case{"[machine]\nwindows = 3.1\n", 0x01, attachAndDetach},
                        Case{"[machine]\nwindows = 3.1\n", 0x00, {}},
                        Case{"[machine]\nwindows = 3.1\nctl3d = no\n", 0x01, {}},
                        Case{"[machine]\nwindows = 95\n", 0x01, {}}}) {
    machine::Load(c.machine);
    kernel::ResetModules();
    ResetSfxState();
    SfxConfigRecord.Flags = c.flags;
    screen::UseScript("click IDCANCEL\n");
    EXPECT_EQ(kernel::RunTaskEntry(TaskEntry), 0) << c.machine;
    EXPECT_EQ(kernel::Ctl3dCalls(), c.calls) << c.machine << int(c.flags);
  }
}

TEST_F(ConfiguredRun, ClosingTheDialogReleasesEverything) {
  screen::UseScript("click IDCANCEL\n");
  EXPECT_EQ(kernel::RunTaskEntry(TaskEntry), 0);
  EXPECT_TRUE(screen::ScriptFinished()) << "the dialog was shown and closed";
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 0u);
  EXPECT_EQ(kernel::GlobalHeapBlocksInUse(), 0u);
  EXPECT_EQ(Sfx.ArchiveHandle, 0);
}

}  // namespace
