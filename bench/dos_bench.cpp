// The DOS file services against plain POSIX calls on the same work: create
// 10,000 files in one folder, write a little to each, close it, then test
// each name as the extractor does before it overwrites.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/dos_control.h"
#include "dosfs/dosfs.h"
#include "machine/machine.h"

namespace {

constexpr int kFiles = 10000;
// Each write takes sizeof kData - 1 = 15 bytes, without the terminating NUL.
const char kData[] = "a little data\r\n";

std::string MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kxbench.XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; without a folder the benchmark cannot run, so it aborts.
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void DosFileServices(benchmark::State& state, const char* profile) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = MakeFolder();
    ResetSfxState();
    // The profile's machine section is followed by a drive C: that maps to the new folder.
    machine::Load(std::string(profile) + "[drive C]\npath = " + folder + "\n");
    dos::ResetDos();
    // Names such as C:\F0000000.DAT take 15 characters; %07d gives seven digits for every i below
    // 10,000.
    char path[64];
    state.ResumeTiming();
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(path, sizeof path, "C:\\F%07d.DAT", i);
      FileHandle h = FileOpen(path, OPEN_CREATE_OUTPUT, 0x180);
      // A failure marks the benchmark as failed, but the loop still runs to its end.
      if (h < 0 || FileWrite(h, kData, sizeof kData - 1) < 0 || FileClose(h) != 0) state.SkipWithError("file");
    }
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(path, sizeof path, "C:\\F%07d.DAT", i);
      if (FindEntry(path) != 0) state.SkipWithError("find");
    }
    // Removing the folder is left out of the timing.
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  // One item is one file created, written, closed and looked up.
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void Posix(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = MakeFolder();
    // Large enough for the host's temporary path plus the file name.
    char path[4096];
    state.ResumeTiming();
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(path, sizeof path, "%s/F%07d.DAT", folder.c_str(), i);
      int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || write(fd, kData, sizeof kData - 1) < 0 || close(fd) != 0) state.SkipWithError("file");
    }
    struct stat st;
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(path, sizeof path, "%s/F%07d.DAT", folder.c_str(), i);
      if (stat(path, &st) != 0) state.SkipWithError("stat");
    }
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

// The same work as DosClassic, under a profile that differs only in its Windows version.
void DosLongNames(benchmark::State& state) { DosFileServices(state, "[machine]\nwindows = 95\n"); }
void DosClassic(benchmark::State& state) { DosFileServices(state, "[machine]\nwindows = 3.1\n"); }

}  // namespace

// A fixed five iterations, each making 10,000 files.
BENCHMARK(Posix)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DosLongNames)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DosClassic)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
