// kxinflate: decodes one raw deflate stream (no zlib or gzip wrapper) from
// standard input to standard output through the extractor's own path: the
// compressed bytes come through NextInputByte and RefillInput from a DOS file
// handle, the decoded bytes leave the window through FlushWindow and
// FlushOutput to DOS handle 1, with the CRC-32. Nothing but the data goes to
// standard output; the CRC goes to standard error. The exit status is the
// inflater's result: 0 good, 1 bad data, 2 bad block type or code set; 3 when
// the input or output fails.
//
// kxinflate --bench FILE... decodes each raw stream repeatedly and prints the
// throughput of this inflater (with its input, output and CRC path) and of
// zlib's raw inflate with crc32, measured in the same run in processor time,
// and their ratio.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "inflate/inflate.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "run/run.h"

namespace {

constexpr int kIoFailure = 3;
constexpr FileHandle kStandardInput = 0;
constexpr FileHandle kStandardOutput = 1;

char MessageBufferBlock[MessageBufferBytes];

// The buffers as the program's start-up makes them.
void SetUpProgram() {
  machine::LoadFromEnvironment();
  BuildCrcTable();
  AllocateBuffers();
  Sfx.MessageBuffer = MessageBufferBlock;
  DecodeMessageTable();  // the error boxes use its texts
  lstrcpy(Sfx.EntryPathAnsi, "stdout");
  lstrcpy(Sfx.ModulePath, "stdin");
}

// One stream from `input` (`size` compressed bytes from its current position)
// to `output`, as an archive entry is extracted.
int DecodeStream(FileHandle input, DWORD size, FileHandle output, DWORD& crc) {
  Sfx.ArchiveHandle = input;
  Sfx.CurrentHeader.CompressedSize = size;
  Sfx.InputCursor = Sfx.InputBuffer;
  Sfx.InputCount = 0;
  Sfx.OutputHandle = output;
  Sfx.OutputCursor = Sfx.OutputBuffer;
  Sfx.OutputCount = 0;
  Sfx.RunningCrc = 0xFFFFFFFF;
  int result = Inflate();
  FlushRest();
  crc = ~Sfx.RunningCrc;
  return result;
}

// A host file as a DOS file handle.
FileHandle OpenHostFile(const std::string& hostPath, WORD flags) {
  auto dosPath = machine::HostToDosPath(hostPath);
  if (!dosPath) return -1;
  return FileOpen(dosPath->c_str(), flags);
}

std::string TemporaryPath() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/kxinflate-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  return path;
}

int Decode() {
  SetUpProgram();
  // A regular file on standard input is read through DOS handle 0 itself. A
  // pipe may deliver short reads, which the input buffering takes as a
  // truncated archive, so its bytes go to a temporary file first.
  FileHandle input = kStandardInput;
  DWORD size = 0;
  std::string temporary;
  struct stat info {};
  off_t position = lseek(0, 0, SEEK_CUR);
  if (fstat(0, &info) == 0 && S_ISREG(info.st_mode) && position >= 0) {
    size = static_cast<DWORD>(info.st_size - position);
  } else {
    temporary = TemporaryPath();
    std::FILE* copy = temporary.empty() ? nullptr : std::fopen(temporary.c_str(), "wb");
    if (!copy) {
      std::fprintf(stderr, "kxinflate: cannot make a temporary file\n");
      return kIoFailure;
    }
    char chunk[65536];
    ssize_t got;
    while ((got = read(0, chunk, sizeof chunk)) > 0) {
      std::fwrite(chunk, 1, static_cast<size_t>(got), copy);
      size += static_cast<DWORD>(got);
    }
    std::fclose(copy);
    input = OpenHostFile(temporary, OPEN_READ);
    if (input < 0) {
      std::fprintf(stderr, "kxinflate: cannot open the temporary file\n");
      unlink(temporary.c_str());
      return kIoFailure;
    }
  }

  int status;
  try {
    DWORD crc = 0;
    status = DecodeStream(input, size, kStandardOutput, crc);
    std::fprintf(stderr, "crc %08x\n", crc);
  } catch (const AbortSignal&) {
    std::fprintf(stderr, "kxinflate: reading the input or writing the output failed\n");
    status = kIoFailure;
  } catch (const kernel::TaskEnded&) {
    // The error box waited for an answer that no one can give.
    std::fprintf(stderr, "kxinflate: reading the input or writing the output failed\n");
    status = kIoFailure;
  }
  if (!temporary.empty()) {
    FileClose(input);
    unlink(temporary.c_str());
  }
  return status;
}

// Processor time of this process, user and system: what a decoder costs,
// whatever else the machine is busy with.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// zlib's raw inflate with crc32 over the output, from memory.
bool ZlibDecode(z_stream& z, const std::vector<BYTE>& stream, std::vector<BYTE>& out, uLong& crc, size_t& produced) {
  inflateReset(&z);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  crc = crc32(0, nullptr, 0);
  produced = 0;
  int status;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    status = inflate(&z, Z_NO_FLUSH);
    size_t n = out.size() - z.avail_out;
    crc = crc32(crc, out.data(), static_cast<uInt>(n));
    produced += n;
  } while (status == Z_OK);
  return status == Z_STREAM_END;
}

int Bench(int count, char** files) {
  if (count == 0) {
    std::fprintf(stderr, "usage: kxinflate --bench FILE...\n");
    return 64;
  }
  SetUpProgram();
  FileHandle sink = OpenHostFile("/dev/null", OPEN_CREATE_OUTPUT);
  if (sink < 0) {
    std::fprintf(stderr, "kxinflate: cannot open /dev/null for the output\n");
    return kIoFailure;
  }
  z_stream z{};
  inflateInit2(&z, -15);
  std::vector<BYTE> out(32768);
  double oursTotal = 0, zlibTotal = 0, bytesTotal = 0;
  int status = 0;
  for (int i = 0; i < count; i++) {
    std::ifstream file(files[i], std::ios::binary);
    std::vector<BYTE> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    FileHandle input = OpenHostFile(files[i], OPEN_READ);
    if (!file || input < 0) {
      std::fprintf(stderr, "kxinflate: cannot read %s\n", files[i]);
      status = kIoFailure;
      continue;
    }
    uLong zlibCrc = 0;
    size_t size = 0;
    if (!ZlibDecode(z, stream, out, zlibCrc, size)) {
      std::fprintf(stderr, "kxinflate: %s is not a complete raw deflate stream\n", files[i]);
      status = 1;
      FileClose(input);
      continue;
    }
    // Each decoder runs for at least a second, alternating, so both see the same machine load.
    double ours = 0, zlibSeconds = 0;
    long oursRuns = 0, zlibRuns = 0;
    while (ours < 1.0 || zlibSeconds < 1.0) {
      double start = CpuSeconds();
      DWORD crc = 0;
      FileSeek(input, 0, 0);
      try {
        if (DecodeStream(input, static_cast<DWORD>(stream.size()), sink, crc) != 0 || crc != zlibCrc) {
          std::fprintf(stderr, "kxinflate: %s decodes differently from zlib\n", files[i]);
          return 1;
        }
      } catch (const AbortSignal&) {
        std::fprintf(stderr, "kxinflate: reading %s or writing the output failed\n", files[i]);
        return kIoFailure;
      } catch (const kernel::TaskEnded&) {
        std::fprintf(stderr, "kxinflate: reading %s or writing the output failed\n", files[i]);
        return kIoFailure;
      }
      ours += CpuSeconds() - start;
      oursRuns++;
      start = CpuSeconds();
      ZlibDecode(z, stream, out, zlibCrc, size);
      zlibSeconds += CpuSeconds() - start;
      zlibRuns++;
    }
    FileClose(input);
    double oursRate = size * oursRuns / ours / 1e6, zlibRate = size * zlibRuns / zlibSeconds / 1e6;
    std::printf("%s: %zu -> %zu bytes: kxinflate %.1f MB/s, zlib %.1f MB/s, ratio %.2f\n", files[i], stream.size(),
                size, oursRate, zlibRate, oursRate / zlibRate);
    oursTotal += ours / oursRuns;
    zlibTotal += zlibSeconds / zlibRuns;
    bytesTotal += static_cast<double>(size);
  }
  if (count > 1 && oursTotal > 0)
    std::printf("all: kxinflate %.1f MB/s, zlib %.1f MB/s, ratio %.2f\n", bytesTotal / oursTotal / 1e6,
                bytesTotal / zlibTotal / 1e6, zlibTotal / oursTotal);
  FileClose(sink);
  inflateEnd(&z);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--bench") == 0) return Bench(argc - 2, argv + 2);
  if (argc != 1) {
    std::fprintf(stderr, "usage: kxinflate < in.deflate > out.bin\n       kxinflate --bench FILE...\n");
    return 64;
  }
  return Decode();
}
