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
  std::vector<sfxtest::Event> Boxes() {
    std::vector<sfxtest::Event> boxes;
    for (const auto& event : sfxtest::ParseTranscript(screen::TranscriptLines()))
      if (event.at("event") == "box") boxes.push_back(event);
    return boxes;
  }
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
  EXPECT_EQ(boxes[0]["text"], sfxtest::MessageText(0));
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

}  // namespace
