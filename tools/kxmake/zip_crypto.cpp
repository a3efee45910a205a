/*
 * Implements the traditional ZIP password cipher: the password seeds three 32-bit keys, the third
 * yields each key stream byte, and every plaintext byte updates all three. EncryptEntry puts 11
 * random bytes and a check byte before the data and encrypts it all with a cipher fresh from the
 * password. DecryptEntry reverses this and uses the check byte to reject a wrong password.
 */
#include "zip_crypto.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "bytes.h"

namespace {

// One bit-by-bit step of reflected CRC-32: 0u - (crc & 1) is all ones only when the low bit is
// set, which selects the polynomial.
uint32_t CrcStep(uint32_t crc, uint8_t c) {
  crc ^= c;
  for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  return crc;
}

// The header hides the key stream's start: it must not repeat between entries.
std::string RandomBytes(size_t count) {
  // getrandom may return fewer bytes than asked or be interrupted, so it is retried on EINTR until
  // count bytes are filled.
  std::string out(count, '\0');
  for (size_t done = 0; done < count;) {
    ssize_t n = getrandom(out.data() + done, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw KxError(std::string("cannot get random bytes for the encryption header: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace

// Equal passwords give equal starting keys; an empty one leaves the fixed values.
ZipCipher::ZipCipher(const std::string& password) : keys_{0x12345678, 0x23456789, 0x34567890} {
  for (char c : password) Update(static_cast<uint8_t>(c));
}

uint8_t ZipCipher::KeyStream() const {
  // Example: low bits of 0 give t = 2, and (2 * 3) >> 8 is 0.
  uint32_t t = (keys_[2] & 0xFFFF) | 2;  // 32 bits: the product overflows an int
  return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

// Both directions update with the plaintext, which keeps encryptor and decryptor keys in step.
void ZipCipher::Update(uint8_t plain) {
  keys_[0] = CrcStep(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
  keys_[2] = CrcStep(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

uint8_t ZipCipher::Encrypt(uint8_t plain) {
  uint8_t cipher = plain ^ KeyStream();
  Update(plain);
  return cipher;
}

uint8_t ZipCipher::Decrypt(uint8_t cipher) {
  uint8_t plain = cipher ^ KeyStream();
  Update(plain);
  return plain;
}

std::string EncryptEntry(const std::string& password, const std::string& data, uint8_t checkByte) {
  // The encrypted random header makes the key stream vary from one entry to the next.
  std::string out = RandomBytes(EncryptionHeaderBytes - 1) + static_cast<char>(checkByte) + data;
  ZipCipher cipher(password);
  for (char& c : out) c = static_cast<char>(cipher.Encrypt(static_cast<uint8_t>(c)));
  return out;
}

bool DecryptEntry(const std::string& password, std::string& data, uint8_t checkByte) {
  if (data.size() < EncryptionHeaderBytes) return false;
  ZipCipher cipher(password);
  // Works on a copy, so data stays untouched when the check fails.
  std::string plain(data);
  for (char& c : plain) c = static_cast<char>(cipher.Decrypt(static_cast<uint8_t>(c)));
  if (static_cast<uint8_t>(plain[EncryptionHeaderBytes - 1]) != checkByte) return false;
  data = plain.substr(EncryptionHeaderBytes);
  return true;
}
