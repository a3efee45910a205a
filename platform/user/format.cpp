// wsprintf and lstrcmpi. The conversions are the platform's: %c %d %i %u %x
// %X %s, with "l" for 32-bit values, the flags "-", "0" and "#", a width and a
// precision. Without "l" a number is 16 bits wide, as on the platform.
#include <cstdint>
#include <cstring>
#include <string>

#include "user/user.h"

namespace {

// Writes into the caller's buffer of size bytes, keeping the last byte for the closing NUL.
// Characters past that are dropped, so Finish reports what was stored, not the full formatted
// length. With size 4 and "hello", "hel" is stored and 3 is returned.
class BoundedOutput {
 public:
  BoundedOutput(LPSTR dest, size_t size) : dest_(dest), size_(size) {}
  void Put(char c) {
    if (used_ + 1 < size_) dest_[used_++] = c;
  }
  void Put(const std::string& text) {
    for (char c : text) Put(c);
  }
  int Finish() {
    if (size_ == 0) return 0;
    dest_[used_] = 0;
    return static_cast<int>(used_);
  }

 private:
  LPSTR dest_;
  size_t size_;
  size_t used_ = 0;
};

// Builds the digits least significant first, putting each one in front. The do-while makes zero
// give "0". For example, 255 in base 16 with upper gives "FF".
std::string Digits(uint32_t value, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[value % base]);
    value /= base;
  } while (value);
  return out;
}

// 1252 upper case: the Latin-1 letters and the few letters of 80h-9Fh.
unsigned char AnsiUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
  if (c == 0xFF) return 0x9F;
  return c;
}

}  // namespace

// A null dest returns 0 without writing, and a null format gives an empty string. Each % is read
// as flags, then width, then precision, then an optional l or L, then the conversion letter.
int wvsprintfBounded(LPSTR dest, size_t size, LPCSTR format, va_list args) {
  if (!dest) return 0;
  BoundedOutput out(dest, size);
  if (!format) return out.Finish();
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    const char* start = p++;
    bool left = false, zero = false, alternate = false;
    for (;; ++p) {
      if (*p == '-')
        left = true;
      else if (*p == '0')
        zero = true;
      else if (*p == '#')
        alternate = true;
      else
        break;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = -1;
    if (*p == '.') {
      precision = 0;
      ++p;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    bool isLong = false;
    if (*p == 'l' || *p == 'L') {
      isLong = true;
      ++p;
    }
    std::string body, prefix;
    bool numeric = true;
    switch (*p) {
      case 'd':
      case 'i': {
        // Without l the value is cut to 16 bits and sign-extended, so 65535 prints as -1 with %d
        // but as 65535 with %ld.
        int32_t value = isLong ? static_cast<int32_t>(va_arg(args, int)) : static_cast<int16_t>(va_arg(args, int));
        if (value < 0) prefix = "-";
        // Negating in unsigned arithmetic keeps INT32_MIN in range: 0u - 0x80000000 is 0x80000000,
        // which prints as 2147483648 after the minus sign.
        body = Digits(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value), 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        uint32_t value = isLong ? static_cast<uint32_t>(va_arg(args, unsigned))
                                : static_cast<uint16_t>(va_arg(args, unsigned));
        body = Digits(value, *p == 'u' ? 10 : 16, *p == 'X');
        // The # flag gives a 0x or 0X prefix for hex only; %u ignores it.
        if (alternate && *p != 'u') prefix = *p == 'X' ? "0X" : "0x";
        break;
      }
      case 'c':
        body = std::string(1, static_cast<char>(va_arg(args, int)));
        numeric = false;
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text) text = "(null)";
        size_t length = std::strlen(text);
        if (precision >= 0 && static_cast<size_t>(precision) < length) length = precision;
        body.assign(text, length);
        numeric = false;
        break;
      }
      // Any flags, width or l between the two percent signs are read and ignored, so "%5%" prints
      // a single %.
      case '%':
        out.Put('%');
        continue;
      default:
        // Not a conversion: shown as written.
        for (const char* q = start; q <= p && *q; ++q) out.Put(*q);
        // A format that ends right after the % or its flags stops here, because the loop's ++p
        // would otherwise step past the terminator.
        if (!*p) return out.Finish();
        continue;
    }
    // For numbers the precision is a minimum digit count, applied before the width: %.3d with 5
    // gives 005.
    if (numeric && precision >= 0 && static_cast<int>(body.size()) < precision)
      body.insert(0, precision - body.size(), '0');
    // The width counts the sign or 0x prefix, and zero padding goes between the prefix and the
    // digits. For %05d with -42 the padding is 5 - 3 = 2, which prints -0042. %c and %s pad with
    // spaces even with 0, and the - flag puts the spaces after.
    int padding = width - static_cast<int>(prefix.size() + body.size());
    if (padding > 0 && !left) {
      if (zero && numeric)
        body.insert(0, padding, '0');
      else
        out.Put(std::string(padding, ' '));
    }
    out.Put(prefix);
    out.Put(body);
    if (padding > 0 && left) out.Put(std::string(padding, ' '));
  }
  return out.Finish();
}

int wsprintfBounded(LPSTR dest, size_t size, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int written = wvsprintfBounded(dest, size, format, args);
  va_end(args);
  return written;
}

// Null strings compare as empty. The first differing byte, after AnsiUpper, decides the result:
// "abc" against "ABD" gives -1, and "ab" against "abc" gives -1 because the terminating 0 sorts
// first.
int lstrcmpi(LPCSTR a, LPCSTR b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    unsigned char x = AnsiUpper(static_cast<unsigned char>(*a)), y = AnsiUpper(static_cast<unsigned char>(*b));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}
