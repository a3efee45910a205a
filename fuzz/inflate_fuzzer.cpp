// Raw deflate from any bytes, decoded twice by the extractor's inflater: in
// memory mode (as the built-in texts are) and through the program's input
// buffer, window and output buffer to a DOS file (as an archive entry is).
// zlib decodes the same bytes; where zlib ends the stream well, both decodings
// must end well with zlib's output. Where zlib fails, the inflater may decode
// what zlib refuses (a distance into the window before the stream began
// reads the window's earlier contents; a stream cut short decodes its filler
// bits), but it must end, stay inside its buffers and free its tables.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos/dos_control.h"
#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "inflate/inflate.h"
#include "kernel/heap_control.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "run/run.h"
#include "sandbox.h"
#include "screen/screen.h"
#include "support/fresh_program.h"

namespace {

// Memory mode counts its input in 16 bits.
constexpr size_t kMemoryInputMax = 32767;
// The most n input bytes (and the one filler byte) can make: 258 bytes for every two bits.
constexpr size_t OutputBound(size_t n) { return (n + 1) * 4 * 258; }

std::vector<uint8_t>& OutputBlock() {
  static std::vector<uint8_t> block(OutputBound(kMemoryInputMax));
  return block;
}

struct ZlibResult {
  bool ended = false;  // Z_STREAM_END
  std::string output;
};

ZlibResult ZlibInflate(const uint8_t* data, size_t size) {
  ZlibResult result;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  char chunk[65536];
  int status;
  do {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    result.output.append(chunk, sizeof chunk - z.avail_out);
  } while (status == Z_OK && result.output.size() <= OutputBound(size));
  result.ended = status == Z_STREAM_END;
  inflateEnd(&z);
  return result;
}

// The program after start-up: window and buffers, the message table for the error boxes.
void FreshProgram() {
  sfxtest::FreshMachine(kxfuzz::TheSandbox().Profile());
  sfxtest::StartedProgram();
  lstrcpy(Sfx.EntryPathAnsi, "C:\\OUT.BIN");
  lstrcpy(Sfx.ModulePath, "C:\\IN.BIN");
}

// A whole-heap check: the decoding tables of every block are gone afterwards.
void ExpectOnlyTheBuffers() {
  if (kernel::LocalHeapBlocksInUse() != 3) {
    std::fprintf(stderr, "decoding tables left in the local heap: %zu blocks\n", kernel::LocalHeapBlocksInUse());
    std::abort();
  }
}

void DecodeInMemory(const uint8_t* data, size_t size, const ZlibResult& reference) {
  if (size > kMemoryInputMax) return;
  FreshProgram();
  std::vector<uint8_t> input(data, data + size);  // exactly the stream: a read beyond it is caught
  auto& out = OutputBlock();
  Sfx.InputCursor = input.empty() ? nullptr : input.data();
  Sfx.InputCount = static_cast<int16_t>(size);
  Sfx.OutputCursor = out.data();
  Sfx.OutputCount = 0;
  Sfx.MemoryMode = 1;
  int result = -1;
  bool aborted = false;
  try {
    result = Inflate();
  } catch (const AbortSignal&) {
    aborted = true;  // a code whose tables do not fit the local heap: the error box, then the end
  } catch (const kernel::TaskEnded&) {
    aborted = true;
  }
  Sfx.MemoryMode = 0;
  size_t produced = static_cast<size_t>(Sfx.OutputCursor - out.data());
  if (produced > OutputBound(size)) {
    std::fprintf(stderr, "memory mode: %zu bytes out of %zu in\n", produced, size);
    std::abort();
  }
  ExpectOnlyTheBuffers();
  if (!reference.ended) return;
  if (aborted || result != 0 || produced != reference.output.size() ||
      std::memcmp(out.data(), reference.output.data(), produced) != 0) {
    std::fprintf(stderr, "memory mode: result %d%s, %zu bytes; zlib: %zu bytes\n", result, aborted ? " (aborted)" : "",
                 produced, reference.output.size());
    std::abort();
  }
}

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void DecodeThroughBuffers(const uint8_t* data, size_t size, const ZlibResult& reference) {
  auto& sandbox = kxfuzz::TheSandbox();
  sandbox.Clear();
  std::ofstream(sandbox.Root() / "IN.BIN", std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  FreshProgram();
  FileHandle input = FileOpen("C:\\IN.BIN", OPEN_READ);
  FileHandle output = FileOpen("C:\\OUT.BIN", OPEN_CREATE_OUTPUT);
  if (input < 0 || output < 0) {
    std::fprintf(stderr, "cannot open the sandbox files: %d %d (DOS error %d, %d)\n", input, output, Sfx.LastDosError, Sfx.FileErrorCode);
    std::abort();
  }
  Sfx.ArchiveHandle = input;
  Sfx.CurrentHeader.CompressedSize = static_cast<DWORD>(size);
  Sfx.InputCursor = Sfx.InputBuffer;
  Sfx.InputCount = 0;
  Sfx.OutputHandle = output;
  Sfx.OutputCursor = Sfx.OutputBuffer;
  Sfx.OutputCount = 0;
  Sfx.RunningCrc = 0xFFFFFFFF;
  int result = -1;
  bool aborted = false;
  try {
    result = Inflate();
    FlushRest();
  } catch (const AbortSignal&) {
    aborted = true;  // input ran out: the error box, then the run's end
  } catch (const kernel::TaskEnded&) {
    aborted = true;
  }
  FileClose(input);
  FileClose(output);
  ExpectOnlyTheBuffers();
  if (!reference.ended) return;
  std::string written = ReadHostFile(sandbox.Root() / "OUT.BIN");
  DWORD crc = ~Sfx.RunningCrc;
  if (aborted || result != 0 || written != reference.output ||
      crc != crc32(0, reinterpret_cast<const Bytef*>(written.data()), static_cast<uInt>(written.size()))) {
    std::fprintf(stderr, "buffers: result %d%s, %zu bytes; zlib: %zu bytes\n", result, aborted ? " (aborted)" : "",
                 written.size(), reference.output.size());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  screen::SetQuiet(true);
  machine::Load(kxfuzz::TheSandbox().Profile());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZlibResult reference = ZlibInflate(data, size);
  DecodeInMemory(data, size, reference);
  DecodeThroughBuffers(data, size, reference);
  return 0;
}
