// The traditional ZIP password cipher (three CRC-driven keys). It is weak:
// known-plaintext attacks recover the keys; kxmake says so when it is used.
#pragma once
#include <cstdint>
#include <string>

class ZipCipher {
 public:
  explicit ZipCipher(const std::string& password);
  uint8_t Encrypt(uint8_t plain);
  uint8_t Decrypt(uint8_t cipher);

 private:
  uint8_t KeyStream() const;
  void Update(uint8_t plain);
  uint32_t keys_[3];
};

constexpr size_t EncryptionHeaderBytes = 12;

// Header of 12 random bytes whose last one is checkByte, then data, all encrypted.
std::string EncryptEntry(const std::string& password, const std::string& data, uint8_t checkByte);
// Decrypts header and data; false (data untouched) when the header's check byte is not checkByte.
bool DecryptEntry(const std::string& password, std::string& data, uint8_t checkByte);
