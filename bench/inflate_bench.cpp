// Inflate plus CRC-32 on four kinds of data: this system's inflater (memory
// mode, then UpdateCrc over the output) against zlib (raw inflate, crc32) and
// libdeflate (whole-buffer decompression, its crc32), in one run over the
// same streams.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "bench_corpus.h"
#include "extract/extract.h"
#include "inflate/inflate.h"
#include "kernel/heap_control.h"

namespace {

using bench_corpus::Corpus;

// Sizes the shared output buffer, which must hold the largest decoded stream.
size_t LargestStream(int kind) {
  size_t largest = 0;
  for (const auto& s : Corpus(kind)) largest = std::max(largest, s.size);
  return largest;
}

uint32_t OursOne(const bench_corpus::Stream& s, uint8_t* output) {
  Sfx.InputCursor = const_cast<BYTE*>(s.compressed.data());
  // The cast fits, because every stream in the corpus is at most 32767 compressed bytes.
  Sfx.InputCount = static_cast<int16_t>(s.compressed.size());
  Sfx.OutputCursor = output;
  Sfx.OutputCount = 0;
  Sfx.MemoryMode = 1;
  Inflate();
  Sfx.MemoryMode = 0;
  // The CRC is preset to all ones and inverted at the end, so the result compares with zlib's
  // crc32 seeded with 0.
  Sfx.RunningCrc = 0xFFFFFFFF;
  // UpdateCrc takes a 16-bit length, so the output goes in chunks of 32768: 70,000 bytes give
  // 32768, 32768 and 4464.
  for (size_t at = 0; at < s.size; at += 32768) UpdateCrc(output + at, static_cast<WORD>(std::min<size_t>(32768, s.size - at)));
  return ~Sfx.RunningCrc;
}

void Finish(benchmark::State& state, int kind) {
  // Counts decoded bytes, so throughput compares across the three decoders.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench_corpus::TotalSize(kind)));
  state.SetLabel(bench_corpus::KindName(kind));
}

void BM_Korvex(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  ResetSfxState();
  kernel::ResetLocalHeap();
  BuildCrcTable();
  // The slide window comes from the freshly reset local heap, after the CRC table has been built.
  Sfx.SlideWindow = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, SLIDE_WINDOW_BYTES));
  std::vector<uint8_t> output(LargestStream(kind) + 64);
  // Before any timing, each stream's output is checked against its stored CRC; one mismatch fails
  // the benchmark and skips the timed loop.
  for (const auto& s : Corpus(kind)) {
    if (OursOne(s, output.data()) != s.crc) {
      state.SkipWithError("wrong output");
      return;
    }
  }
  for (auto _ : state) {
    for (const auto& s : Corpus(kind)) benchmark::DoNotOptimize(OursOne(s, output.data()));
  }
  Finish(state, kind);
}

void BM_Zlib(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::vector<uint8_t> output(LargestStream(kind) + 64);
  z_stream z{};
  inflateInit2(&z, -15);
  for (auto _ : state) {
    for (const auto& s : Corpus(kind)) {
      // One inflate state serves every stream; the reset also clears total_out, so total_out holds
      // only this stream's length.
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
  Finish(state, kind);
}

void BM_Libdeflate(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::vector<uint8_t> output(LargestStream(kind) + 64);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    for (const auto& s : Corpus(kind)) {
      size_t got = 0;
      // got receives the decoded length, which limits the CRC to this stream's bytes.
      libdeflate_deflate_decompress(d, s.compressed.data(), s.compressed.size(), output.data(), output.size(), &got);
      benchmark::DoNotOptimize(libdeflate_crc32(0, output.data(), got));
    }
  }
  libdeflate_free_decompressor(d);
  Finish(state, kind);
}

// The three decoders in turn for each kind, so that they meet the same load.
void Register() {
  for (int kind = 0; kind < bench_corpus::kKinds; kind++) {
    std::string name = bench_corpus::KindName(kind);
    // Arg(kind) comes back as state.range(0); each benchmark runs for at least one second.
    benchmark::RegisterBenchmark(("Korvex/" + name).c_str(), BM_Korvex)->Arg(kind)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark(("Zlib/" + name).c_str(), BM_Zlib)->Arg(kind)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark(("Libdeflate/" + name).c_str(), BM_Libdeflate)->Arg(kind)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Builds all four corpora before any benchmark runs and prints their stream counts and decoded
  // size in units of 1e6 bytes.
  for (int kind = 0; kind < bench_corpus::kKinds; kind++)
    std::fprintf(stderr, "%s: %zu streams, %.1f MB decoded\n", bench_corpus::KindName(kind), Corpus(kind).size(),
                 bench_corpus::TotalSize(kind) / 1e6);
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
