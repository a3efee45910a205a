// Inflate plus CRC-32 over a mixed corpus: this system's inflater (memory
// mode, then UpdateCrc over the output) against zlib's raw inflate and crc32,
// in one run over the same streams.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "bench_corpus.h"
#include "extract/extract.h"
#include "inflate/inflate.h"
#include "kernel/heap_control.h"

namespace {

using bench_corpus::Corpus;

size_t LargestStream() {
  size_t largest = 0;
  for (const auto& s : Corpus()) largest = std::max(largest, s.size);
  return largest;
}

uint32_t OursOne(const bench_corpus::Stream& s, uint8_t* output) {
  Sfx.InputCursor = const_cast<BYTE*>(s.compressed.data());
  Sfx.InputCount = static_cast<int16_t>(s.compressed.size());
  Sfx.OutputCursor = output;
  Sfx.OutputCount = 0;
  Sfx.MemoryMode = 1;
  Inflate();
  Sfx.MemoryMode = 0;
  Sfx.RunningCrc = 0xFFFFFFFF;
  for (size_t at = 0; at < s.size; at += 32768) UpdateCrc(output + at, static_cast<WORD>(std::min<size_t>(32768, s.size - at)));
  return ~Sfx.RunningCrc;
}

void BM_KorvexInflateCrc(benchmark::State& state) {
  ResetSfxState();
  kernel::ResetLocalHeap();
  BuildCrcTable();
  Sfx.SlideWindow = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, SLIDE_WINDOW_BYTES));
  std::vector<uint8_t> output(LargestStream() + 64);
  for (const auto& s : Corpus()) {
    if (OursOne(s, output.data()) != s.crc) {
      state.SkipWithError("wrong output");
      return;
    }
  }
  for (auto _ : state) {
    for (const auto& s : Corpus()) benchmark::DoNotOptimize(OursOne(s, output.data()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench_corpus::TotalSize()));
}

void BM_ZlibInflateCrc(benchmark::State& state) {
  std::vector<uint8_t> output(LargestStream() + 64);
  z_stream z{};
  inflateInit2(&z, -15);
  for (auto _ : state) {
    for (const auto& s : Corpus()) {
      inflateReset(&z);
      z.next_in = const_cast<Bytef*>(s.compressed.data());
      z.avail_in = static_cast<uInt>(s.compressed.size());
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      inflate(&z, Z_FINISH);
      benchmark::DoNotOptimize(crc32(0, output.data(), static_cast<uInt>(z.total_out)));
    }
  }
  inflateEnd(&z);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench_corpus::TotalSize()));
}

BENCHMARK(BM_KorvexInflateCrc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibInflateCrc)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  std::fprintf(stderr, "corpus: %zu streams, %.1f MB decoded\n", Corpus().size(), bench_corpus::TotalSize() / 1e6);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
