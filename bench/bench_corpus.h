// The corpus of the inflate benchmark, made at run time in four kinds:
// generated text, programs and libraries from the host, a log-like text of
// high ratio, and incompressible data (random bytes, compressed files); cut
// into raw deflate streams that fit the memory-mode input.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace bench_corpus {

using Bytes = std::vector<uint8_t>;

struct Stream {
  Bytes compressed;
  size_t size;  // decoded bytes
  uint32_t crc;
};

// Draws words and separators from a generator with fixed seed 11, so every call with the same size
// returns the same bytes; after each word a separator follows, a newline, '.' or ',' in 1 of 16
// cases each and a space in the other 13. The last word may run past size, so the result is cut
// back to exactly size bytes.
inline Bytes Text(size_t size) {
  static const char* const words[] = {"Datei", "wird", "entpackt", "the", "archive", "folder", "Verzeichnis", "und",
                                      "of", "schreiben", "Diskette", "window", "stream", "Kennwort", "a", "ist",
                                      "block", "data", "Fehler", "beim", "Lesen", "and", "extract", "Zielordner",
                                      "die", "self", "install", "program", "Windows", "Setup", "files", "copy"};
  std::mt19937 rng(11);
  Bytes out;
  out.reserve(size + 32);
  while (out.size() < size) {
    // The table holds 32 words, so rng() % 32 picks each of them equally often.
    const char* w = words[rng() % std::size(words)];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    unsigned r = rng() % 16;
    out.push_back(r == 0 ? '\n' : r == 1 ? '.' : r == 2 ? ',' : ' ');
  }
  out.resize(size);
  return out;
}

// Files from the host under `folder` whose names pass `take`, up to `size` bytes.
template <typename Filter>
inline Bytes HostFiles(const std::string& folder, size_t size, Filter take) {
  Bytes out;
  // The error_code overloads are used so that a folder that cannot be read ends the walk instead
  // of throwing.
  std::error_code ec;
  std::vector<std::filesystem::path> paths;
  for (auto it = std::filesystem::recursive_directory_iterator(
           folder, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // On the first iteration error the walk stops, and only the files gathered so far are used.
    if (ec) break;
    // Only regular files that are not themselves links are taken.
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && take(it->path())) paths.push_back(it->path());
  }
  // Directory iteration order is unspecified, so sorting keeps the corpus the same from run to run
  // on one host.
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) {
    std::ifstream file(p, std::ios::binary);
    Bytes data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // size - out.size() cannot go below zero, because the loop stops as soon as out reaches size;
    // the last file is cut to fill up exactly. A host with fewer bytes gives a shorter result, and
    // a file that cannot be opened reads as empty.
    size_t n = std::min(data.size(), size - out.size());
    out.insert(out.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
    if (out.size() >= size) break;
  }
  return out;
}

inline Bytes RawDeflate(const uint8_t* data, size_t size, int level) {
  z_stream z{};
  // Window bits of -15 make a raw deflate stream with no zlib header or checksum.
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The output is sized from deflateBound so that one deflate call with Z_FINISH can finish;
  // total_out then gives the stream's length.
  Bytes out(deflateBound(&z, size) + 16);
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Cuts the data into streams of at most `maxCompressed` bytes each.
inline void AddStreams(std::vector<Stream>& streams, const Bytes& data, size_t maxCompressed, int level) {
  // Pieces start at 1 MiB of input.
  size_t at = 0, piece = 1024 * 1024;
  while (at < data.size()) {
    size_t n = std::min(piece, data.size() - at);
    Bytes compressed = RawDeflate(data.data() + at, n, level);
    if (compressed.size() > maxCompressed) {
      // The same offset is retried with a smaller piece, scaled to the size that came out and kept
      // 512 bytes below the limit. Example: 1,048,576 bytes compressing to 300,000 with a limit of
      // 32,767 give a new piece of 1,048,576 × 32,255 / 300,000 = 112,739 bytes.
      piece = std::max<size_t>(1024, n * (maxCompressed - 512) / compressed.size());
      continue;
    }
    streams.push_back({std::move(compressed), n, static_cast<uint32_t>(crc32(0, data.data() + at, static_cast<uInt>(n)))});
    at += n;
    // After each success the piece doubles again, up to 1 MiB, so easy data after hard data gets
    // long streams again.
    piece = std::min<size_t>(piece * 2, 1024 * 1024);
  }
}

// A log-like text of few distinct lines: long matches, a high ratio.
inline Bytes Repetitive(size_t size) {
  static const char* const lines[] = {"INFO  extract: file written, crc ok\n", "INFO  extract: folder made\n",
                                      "WARN  extract: file skipped, in use\n", "INFO  poll: no message\n"};
  std::mt19937 rng(7);
  Bytes out;
  out.reserve(size + 64);
  for (unsigned n = 0; out.size() < size; n++) {
    // Sixteen lines share one counter, 1000000 + n/16. The first draw picks the first line in 3 of
    // 4 cases, otherwise a second draw picks any of the four, so the first line appears in 13 of
    // 16 cases.
    std::string line = std::to_string(1000000 + n / 16) + " " + lines[rng() % 4 == 0 ? rng() % 4 : 0];
    out.insert(out.end(), line.begin(), line.end());
  }
  out.resize(size);
  return out;
}

inline Bytes Random(size_t size) {
  std::mt19937_64 rng(13);
  Bytes out(size);
  // Each byte is the low 8 bits of one 64-bit draw from the fixed seed 13.
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

inline Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// kKinds counts the kinds and sizes the arrays in Corpus; the order must match the names in
// KindName.
enum Kind { kText, kBinary, kRepetitive, kIncompressible, kKinds };
inline const char* KindName(int kind) {
  static const char* const names[] = {"text", "binary", "repetitive", "incompressible"};
  return names[kind];
}

// About 16 MB decoded per kind (KX_BENCH_MB sets another size), at level 6.
inline const std::vector<Stream>& Corpus(int kind) {
  // Each kind is built on its first call and kept for the whole process, so the returned reference
  // stays valid.
  static std::vector<Stream> streams[kKinds];
  static bool made[kKinds] = {};
  if (!made[kind]) {
    const char* mb = std::getenv("KX_BENCH_MB");
    // The value is read in MB and shifted to bytes: KX_BENCH_MB=4 gives 4 << 20 = 4,194,304 bytes.
    // Text that is not a number parses as 0, which gives no streams.
    const size_t size = (mb ? std::strtoul(mb, nullptr, 10) : 16) << 20;
    auto any = [](const std::filesystem::path&) { return true; };
    auto library = [](const std::filesystem::path& p) {
      // Matches plain .so files and versioned names such as name.so.1.
      return p.extension() == ".so" || p.filename().string().find(".so.") != std::string::npos;
    };
    auto compressed = [](const std::filesystem::path& p) {
      return p.extension() == ".gz" || p.extension() == ".png" || p.extension() == ".jpg";
    };
    Bytes data;
    switch (kind) {
      case kText: data = Text(size); break;
      case kBinary: data = Joined(HostFiles("/usr/bin", size / 2, any), HostFiles("/usr/lib", size / 2, library)); break;
      case kRepetitive: data = Repetitive(size); break;
      // The incompressible kind is half random bytes and half files that are already compressed.
      default: data = Joined(Random(size / 2), HostFiles("/usr/share", size / 2, compressed)); break;
    }
    // 32767 keeps every compressed stream within the 16-bit input count that the memory mode
    // takes.
    AddStreams(streams[kind], data, 32767, 6);
    made[kind] = true;
  }
  return streams[kind];
}

// Sums the decoded sizes and builds the corpus first if it does not exist yet.
inline size_t TotalSize(int kind) {
  size_t total = 0;
  for (const auto& s : Corpus(kind)) total += s.size;
  return total;
}

}  // namespace bench_corpus
