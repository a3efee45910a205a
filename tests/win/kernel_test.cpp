/*
 * Covers the bounded global heap and its handles, command-line joining and splitting, ending a
 * task with a code, InitTask, module lookup, the optional CTL3D library and the error mode. Tests
 * that change shared state (heap size, module list, machine file, task start, module path) set it
 * back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/heap_control.h"
#include "kernel/task.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "screen/screen.h"
#include "win16.h"

namespace {

TEST(GlobalHeap, BlocksAreBoundedLockedAndFreed) {
  // A 4096-byte heap holds the 3000-byte block, but not a further 2000.
  kernel::ResetGlobalHeap(4096);
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 3000);
  ASSERT_NE(a, nullptr);
  auto* bytes = static_cast<BYTE*>(GlobalLock(a));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[2999], 0);
  EXPECT_NE(static_cast<void*>(a), static_cast<void*>(bytes)) << "a handle is not an address";
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 2000), nullptr) << "the heap is bounded";
  // Any address inside the block maps back to its handle; offset 3000 is one past the end and maps
  // to nothing.
  EXPECT_EQ(GlobalHandle(bytes + 1234), a);
  EXPECT_EQ(GlobalHandle(bytes + 3000), nullptr);
  EXPECT_FALSE(GlobalUnlock(a));
  // GlobalFree returns null on success and hands back the handle when it refuses one.
  EXPECT_EQ(GlobalFree(a), nullptr);
  EXPECT_EQ(GlobalFree(a), a) << "a freed handle is refused";
  EXPECT_EQ(GlobalLock(a), nullptr);
  // Once the block is freed, the whole 4096 bytes fit again.
  EXPECT_NE(GlobalAlloc(GMEM_FIXED, 4096), nullptr);
  EXPECT_EQ(kernel::GlobalHeapBlocksInUse(), 1u);
  kernel::ResetGlobalHeap();
}

TEST(GlobalHeap, ZeroLengthBlockHasNoMemory) {
  kernel::ResetGlobalHeap();
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  // A zero-length block is a valid handle, but locking it yields no memory.
  EXPECT_EQ(GlobalLock(empty), nullptr);
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(Task, CommandLineIsJoinedAndSplitAsThePlatformDoes) {
  EXPECT_EQ(kernel::JoinArguments({"-auto", "C:\\Mein Ordner", ""}), R"(-auto "C:\Mein Ordner" "")");
  // Backslashes stay literal except before a quote: \" gives a quote, and \\" gives one backslash
  // and closes the quotes.
  EXPECT_EQ(kernel::SplitArguments(R"(a "b c" d\"e "f\\" g\h)"),
            (std::vector<std::string>{"a", "b c", "d\"e", "f\\", "g\\h"}));
}

// EndTask does not return; it unwinds to RunTaskEntry, which returns the code it was given.
int EndsWithFour() { kernel::EndTask(4); }
int ReturnsSeven() { return 7; }
int ThrowsSomething() { throw 1; }

TEST(Task, EndTaskUnwindsToTheTaskEntryWithItsCode) {
  EXPECT_EQ(kernel::RunTaskEntry(EndsWithFour), 4);
  EXPECT_EQ(kernel::RunTaskEntry(ReturnsSeven), 7);
  // Any other exception becomes code 255.
  EXPECT_EQ(kernel::RunTaskEntry(ThrowsSomething), 255);
}

TEST(Task, InitTaskReportsTheCommandLine) {
  kernel::SetCommandLine("-auto C:\\OUT");
  TaskInfo info{};
  ASSERT_TRUE(InitTask(info));
  EXPECT_STREQ(info.commandLine, "-auto C:\\OUT");
  EXPECT_TRUE(LibraryLoaded(info.instance));
  kernel::SetTaskStart(false);
  EXPECT_FALSE(InitTask(info));
  kernel::SetTaskStart(true);
}

TEST(Modules, SystemModulesAndAddedModulesAreFoundWithoutCase) {
  kernel::ResetModules();
  EXPECT_NE(GetModuleHandle("KERNEL"), nullptr);
  EXPECT_NE(GetModuleHandle("user"), nullptr);
  kernel::AddLoadedModule("TOOL", "C:\\OUT\\TOOL.EXE");
  HMODULE tool = GetModuleHandle("c:\\out\\tool.exe");
  ASSERT_NE(tool, nullptr);
  char path[260];
  // 15 is the length of the stored path, not counting the terminator.
  EXPECT_EQ(GetModuleFileName(tool, path, sizeof path), 15);
  EXPECT_STREQ(path, "C:\\OUT\\TOOL.EXE");
  kernel::ResetModules();
}

TEST(Modules, ThreeDControlsLibraryOnlyWhereTheMachineHasOne) {
  kernel::ResetModules();
  machine::Load("[machine]\nctl3d = no\n");
  EXPECT_FALSE(LibraryLoaded(LoadLibrary("CTL3DV2.DLL")));
  EXPECT_FALSE(LibraryLoaded(LoadLibrary("CTL3D.DLL")));
  machine::Load("[machine]\nctl3d = yes\n");
  screen::UseScript("");
  HINSTANCE library = LoadLibrary("CTL3DV2.DLL");
  ASSERT_TRUE(LibraryLoaded(library));
  using Entry = BOOL (*)(HINSTANCE);
  auto reg = reinterpret_cast<Entry>(GetProcAddress(library, "Ctl3dRegister"));
  auto sub = reinterpret_cast<Entry>(GetProcAddress(library, "Ctl3dAutoSubclass"));
  auto unreg = reinterpret_cast<Entry>(GetProcAddress(library, "Ctl3dUnregister"));
  ASSERT_TRUE(reg && sub && unreg);
  // Only the three entry points above are offered.
  EXPECT_EQ(GetProcAddress(library, "Ctl3dColorChange"), nullptr);
  // The comma operator calls them in this order, which is the order Ctl3dCalls must record.
  reg(nullptr), sub(nullptr), unreg(nullptr);
  EXPECT_EQ(kernel::Ctl3dCalls(), (std::vector<std::string>{"Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"}));
  EXPECT_EQ(screen::TranscriptLines().back(), R"({"event":"library_call","function":"Ctl3dUnregister"})");
  kernel::ResetModules();
  machine::Load("");
}

TEST(Modules, OwnProgramIsFoundByNameAndPath) {
  machine::Load("");
  kernel::SetModulePath("/tmp/SETUP.EXE");
  char path[261];
  ASSERT_GT(GetModuleFileName(nullptr, path, sizeof path), 0);
  // The file name comes back as a drive path ending in the executable's name; 10 is the length of
  // "\SETUP.EXE".
  EXPECT_EQ(std::string(path).substr(std::string(path).size() - 10), "\\SETUP.EXE");
  EXPECT_NE(GetModuleHandle("setup"), nullptr);
  std::string lower = path;
  for (auto& c : lower) c = static_cast<char>(tolower(c));
  EXPECT_EQ(GetModuleHandle(lower.c_str()), GetModuleHandle("SETUP"));
  EXPECT_EQ(GetModuleHandle("C:\\OUT\\TOOL.EXE"), nullptr);
  kernel::SetModulePath("");
}

TEST(ErrorMode, ReturnsThePreviousMode) {
  SetErrorMode(0);
  EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS), 0);
  // 0x8001 is the two flags combined.
  EXPECT_EQ(kernel::CurrentErrorMode(), 0x8001);
}

}  // namespace
