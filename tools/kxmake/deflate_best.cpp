#include "deflate_best.h"

#include <libdeflate.h>

#include <memory>

#include "bytes.h"

std::optional<std::string> DeflateIfSmaller(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  static const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
      libdeflate_alloc_compressor(12), libdeflate_free_compressor);
  if (!compressor) throw KxError("out of memory for the deflate compressor");
  // An output buffer one byte short of the input: libdeflate returns 0 when
  // the result does not fit, which is exactly "does not shrink".
  std::string out(bytes.size() - 1, '\0');
  if (out.empty()) return std::nullopt;
  size_t size = libdeflate_deflate_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
  if (size == 0) return std::nullopt;
  out.resize(size);
  return out;
}
