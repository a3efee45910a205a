// Traditional decryption against archives written by zip -P: the key schedule
// must decrypt their data and accept their check byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extract/extract.h"

namespace fs = std::filesystem;

namespace {

struct EncryptedEntry {
  LocalHeader header;
  std::vector<BYTE> data;  // encryption header and compressed data
};

std::vector<BYTE> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first local entry of a zip file, read without any of the extractor's code.
EncryptedEntry FirstEntry(const std::vector<BYTE>& zip) {
  EncryptedEntry entry;
  EXPECT_EQ(std::memcmp(zip.data(), "PK\3\4", 4), 0);
  std::memcpy(&entry.header, zip.data() + 4, sizeof entry.header);
  size_t start = 30 + entry.header.NameLength + entry.header.ExtraLength;
  entry.data.assign(zip.begin() + start, zip.begin() + start + entry.header.CompressedSize);
  return entry;
}

class Decryption : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSfxState();
    const z_crc_t* table = get_crc_table();
    std::copy(table, table + 256, CrcTable);
    dir_ = fs::temp_directory_path() / ("kx_decrypt_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes content to a file and archives it with zip -P; extra are zip's options.
  EncryptedEntry Encrypt(const std::string& content, const std::string& extra) {
    std::ofstream(dir_ / "plain.txt", std::ios::binary) << content;
    std::string command = "cd '" + dir_.string() + "' && rm -f a.zip && zip -q -P 'Geheim 42' " + extra +
                          " a.zip plain.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return FirstEntry(ReadAll(dir_ / "a.zip"));
  }

  // Runs the key stream over the entry as the input buffering does.
  std::vector<BYTE> Decrypt(const EncryptedEntry& entry, const char* password) {
    Sfx.Password = const_cast<LPSTR>(password);
    Sfx.CurrentHeader = entry.header;
    Sfx.EntryHasDescriptor = (entry.header.Flags & 8) ? 1 : 0;
    EXPECT_EQ(TestEncryptionHeader(entry.data.data()), 0);
    std::vector<BYTE> plain;
    for (size_t i = 12; i < entry.data.size(); ++i) {
      BYTE p = static_cast<BYTE>(entry.data[i] ^ DecryptByte());
      UpdateKeys(p);
      plain.push_back(p);
    }
    return plain;
  }

  fs::path dir_;
};

TEST_F(Decryption, InitialKeysFollowTheKeySchedule) {
  InitKeys("");
  EXPECT_EQ(Sfx.ZipKeys[0], 0x12345678u);
  EXPECT_EQ(Sfx.ZipKeys[1], 0x23456789u);
  EXPECT_EQ(Sfx.ZipKeys[2], 0x34567890u);
  // One step by hand: key 0 is a CRC step, key 1 a linear congruence, key 2 a CRC step on key 1's top byte.
  UpdateKeys('a');
  DWORD k0 = CrcTable[(0x12345678u ^ 'a') & 0xFF] ^ (0x12345678u >> 8);
  DWORD k1 = (0x23456789u + (k0 & 0xFF)) * 134775813u + 1;
  DWORD k2 = CrcTable[(0x34567890u ^ (k1 >> 24)) & 0xFF] ^ (0x34567890u >> 8);
  EXPECT_EQ(Sfx.ZipKeys[0], k0);
  EXPECT_EQ(Sfx.ZipKeys[1], k1);
  EXPECT_EQ(Sfx.ZipKeys[2], k2);
}

TEST_F(Decryption, DecryptByteUsesTheLowWordOfKeyTwo) {
  Sfx.ZipKeys[2] = 0xABCD0000;  // t = 2, t * 3 = 6
  EXPECT_EQ(DecryptByte(), 0);
  Sfx.ZipKeys[2] = 0x0000FFFF;  // t = FFFF, t * FFFE = FFFD0002
  EXPECT_EQ(DecryptByte(), 0x00);
  Sfx.ZipKeys[2] = 0x00001234;  // t = 1236, t * 1237 = 14BB59A
  EXPECT_EQ(DecryptByte(), 0xB5);
}

TEST_F(Decryption, StoredEntryDecryptsToItsContent) {
  std::string content = "Streng vertraulich: " + std::string(3000, 'x') + " Ende";
  EncryptedEntry entry = Encrypt(content, "-0");
  ASSERT_EQ(entry.header.Method, 0);
  std::vector<BYTE> plain = Decrypt(entry, "Geheim 42");
  EXPECT_EQ(std::string(plain.begin(), plain.end()), content);
}

TEST_F(Decryption, DeflatedEntryDecryptsToTheDeflateStream) {
  std::string content(20000, 'k');
  EncryptedEntry entry = Encrypt(content, "-9");
  ASSERT_EQ(entry.header.Method, 8);
  std::vector<BYTE> deflated = Decrypt(entry, "Geheim 42");
  std::string out(content.size() + 10, '\0');
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = deflated.data();
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(out, content);
}

TEST_F(Decryption, StreamedEntryIsCheckedAgainstTheTime) {
  // zip writes a data descriptor (flag bit 3) when it reads from a pipe.
  std::string command = "cd '" + dir_.string() + "' && printf 'aus der Leitung' | zip -q -fz- -P 'Geheim 42' a.zip -";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EncryptedEntry entry = FirstEntry(ReadAll(dir_ / "a.zip"));
  ASSERT_TRUE(entry.header.Flags & 8);
  ASSERT_NE(entry.header.ModTime >> 8, entry.header.Crc32 >> 24) << "the two check bytes must differ here";
  Sfx.Password = const_cast<LPSTR>("Geheim 42");
  Sfx.CurrentHeader = entry.header;
  Sfx.EntryHasDescriptor = 1;
  EXPECT_EQ(TestEncryptionHeader(entry.data.data()), 0);
  // Without bit 3 the same header is tested against the CRC's high byte, which
  // a streamed entry's local header does not carry.
  Sfx.EntryHasDescriptor = 0;
  EXPECT_EQ(TestEncryptionHeader(entry.data.data()), -1);
}

TEST_F(Decryption, WrongPasswordIsRefused) {
  EncryptedEntry entry = Encrypt("Inhalt", "-0");
  Sfx.CurrentHeader = entry.header;
  Sfx.EntryHasDescriptor = (entry.header.Flags & 8) ? 1 : 0;
  int accepted = 0;
  // One wrong password in 256 passes the check byte by chance: try several.
  for (const char* password : {"geheim 42", "Geheim42", "", "x", "Geheim 43"}) {
    Sfx.Password = const_cast<LPSTR>(password);
    accepted += TestEncryptionHeader(entry.data.data()) == 0;
  }
  EXPECT_LE(accepted, 1);
  Sfx.Password = const_cast<LPSTR>("Geheim 42");
  EXPECT_EQ(TestEncryptionHeader(entry.data.data()), 0);
}

}  // namespace
