// A wrong password that the archive's password check really refuses. The
// traditional cipher checks only one byte of its header, so one wrong
// password in 256 passes by chance; zip writes a random header each time,
// so a fixed "wrong" password would make a test fail now and then.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace sfxtest {

// The check of the archive's first local header, which must be encrypted:
// true when `password` decrypts its 12-byte header to the right check byte.
inline bool PasswordPassesCheck(const std::string& zip, const std::string& password) {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    table[i] = r;
  }
  auto byte = [&](size_t at) { return static_cast<uint8_t>(zip.at(at)); };
  auto word = [&](size_t at) { return static_cast<uint32_t>(byte(at) | (byte(at + 1) << 8)); };
  uint32_t flags = word(6), time = word(10), crc = word(14) | (word(16) << 16);
  size_t header = 30 + word(26) + word(28);
  uint8_t check = (flags & 8) ? static_cast<uint8_t>(time >> 8) : static_cast<uint8_t>(crc >> 24);

  uint32_t key0 = 0x12345678, key1 = 0x23456789, key2 = 0x34567890;
  auto update = [&](uint8_t c) {
    key0 = table[(key0 ^ c) & 0xFF] ^ (key0 >> 8);
    key1 = (key1 + (key0 & 0xFF)) * 134775813u + 1;
    key2 = table[(key2 ^ (key1 >> 24)) & 0xFF] ^ (key2 >> 8);
  };
  for (char c : password) update(static_cast<uint8_t>(c));
  uint8_t plain = 0;
  for (size_t i = 0; i < 12; ++i) {
    uint32_t t = (key2 & 0xFFFF) | 2;
    plain = static_cast<uint8_t>(byte(header + i) ^ static_cast<uint8_t>(((t * (t ^ 1)) & 0xFFFF) >> 8));
    update(plain);
  }
  return plain == check;
}

// The first of base, base + "1", base + "2", ... that the check refuses.
inline std::string WrongPasswordFor(const std::string& zip, const std::string& base) {
  for (int n = 0;; ++n) {
    std::string candidate = n == 0 ? base : base + std::to_string(n);
    if (!PasswordPassesCheck(zip, candidate)) return candidate;
  }
}

}  // namespace sfxtest
