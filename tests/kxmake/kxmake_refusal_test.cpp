// Archives kxmake must refuse, each with a clear error and nothing at OUT.
#include <zlib.h>

#include "kxmake_fixture.h"

namespace kxtest {
namespace {

// Appends v little-endian, low byte first, as ZIP fields are stored.
void Put16(std::string& b, uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}
// Two 16-bit halves, low half first, give the 32-bit little-endian form.
void Put32(std::string& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v & 0xFFFF));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

// One stored entry "name" with the given flags and method, written by hand so
// that every field can be set to what a test needs.
struct RawEntry {
  std::string name = "a.txt";
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t sizeOverride = 0;  // nonzero: written as both sizes in the central header
  // Extra field bytes for the central header only. The local header always gets an extra length of
  // 0.
  std::string centralExtra;
};

// Builds a whole archive in memory: for each entry a local header followed by its name and the six
// bytes "Hallo\n", then the central directory, then a 22-byte end record. disk goes into both disk
// fields of the end record, so a nonzero value makes the archive claim to span disks.
std::string MakeZip(const std::vector<RawEntry>& entries, uint16_t disk = 0) {
  const std::string data = "Hallo\n";
  std::string zip, central;
  for (const RawEntry& e : entries) {
    // Offset of this local header from the start of the archive, stored later in its central
    // header.
    uint32_t offset = static_cast<uint32_t>(zip.size());
    // Every entry has the same data, so every CRC is the same value.
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    Put32(zip, 0x04034B50);
    Put16(zip, 20);
    Put16(zip, e.flags);
    Put16(zip, e.method);
    // Modification time and date, both zero.
    Put32(zip, 0);
    Put32(zip, crc);
    // The data is stored as is, so both sizes are 6 whatever method the entry names.
    Put32(zip, static_cast<uint32_t>(data.size()));
    Put32(zip, static_cast<uint32_t>(data.size()));
    Put16(zip, static_cast<uint16_t>(e.name.size()));
    Put16(zip, 0);
    zip += e.name + data;
    // Only the central header gets the override. The local header keeps the true size of 6.
    uint32_t size = e.sizeOverride ? e.sizeOverride : static_cast<uint32_t>(data.size());
    Put32(central, 0x02014B50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, e.flags);
    Put16(central, e.method);
    Put32(central, 0);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, size);
    Put16(central, static_cast<uint16_t>(e.name.size()));
    Put16(central, static_cast<uint16_t>(e.centralExtra.size()));
    // Comment length, starting disk and internal attributes are zero, followed by zero external
    // attributes.
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += e.name + e.centralExtra;
  }
  // The central directory follows the last entry's data directly.
  uint32_t centralOffset = static_cast<uint32_t>(zip.size());
  zip += central;
  Put32(zip, 0x06054B50);
  Put16(zip, disk);
  Put16(zip, disk);
  Put16(zip, static_cast<uint16_t>(entries.size()));
  Put16(zip, static_cast<uint16_t>(entries.size()));
  Put32(zip, static_cast<uint32_t>(central.size()));
  Put32(zip, centralOffset);
  // No archive comment.
  Put16(zip, 0);
  return zip;
}

// One archive or command line that kxmake must refuse, with the text its error must contain.
struct Refusal {
  const char* what;
  std::string input;      // written to in.zip; empty: no input file at all
  const char* args;       // before "-o out.exe in.zip"
  const char* message;    // part of the error text
  int status = 1;         // 2 for a command line kxmake cannot act on
};

// Scratch fixture with no additions.
class Refusals : public Scratch {};

TEST_F(Refusals, ClearErrorsAndNothingAtOut) {
  RawEntry method12;
  method12.method = 12;
  method12.name = "packed.bin";
  RawEntry strong;
  // Bit 0 marks encryption and bit 6 marks strong encryption.
  strong.flags = 0x41;
  strong.name = "secret.txt";
  RawEntry longName;
  longName.name = std::string(201, 'n');
  RawEntry euro;
  euro.name = "Preis \xE2\x82\xAC.txt";  // the euro sign has no code page 850 form
  // Bit 11 marks the name as UTF-8.
  euro.flags = 0x0800;
  RawEntry zip64;
  zip64.name = "big.bin";
  // Sizes of 0xFFFFFFFF in the central header, with an extra field of ID 1 holding 16 bytes, make
  // a ZIP64 entry.
  zip64.sizeOverride = 0xFFFFFFFF;
  std::string extra;
  Put16(extra, 1);
  Put16(extra, 16);
  extra += std::string(16, '\0');
  zip64.centralExtra = extra;
  std::string good = MakeZip({RawEntry{}});
  RawEntry ok200;
  ok200.name = std::string(200, 'n');

  // In good, 30 header bytes, a 5-byte name and 6 data bytes come before the central header, so
  // byte 41 is its first signature byte. Dropping the last 30 bytes removes the whole 22-byte end
  // record. The tail case needs 261 + 513 + 511 text bytes plus 5 terminators, which is 1290.
  const Refusal cases[] = {
      {"missing input", "", "", "cannot read in.zip: No such file"},
      {"not a ZIP", "just some text, no archive\n", "", "not a ZIP archive"},
      {"cut short", good.substr(0, good.size() - 30), "", "not a ZIP archive"},
      {"damaged central directory", good.substr(0, 41) + std::string(1, 'X') + good.substr(42), "",
       "central directory"},
      {"method 12", MakeZip({method12}), "", "entry \"packed.bin\": compression method 12"},
      {"strong encryption", MakeZip({strong}), "", "entry \"secret.txt\": strong encryption"},
      {"name of 201 bytes", MakeZip({longName}), "", "longer than 200 bytes"},
      {"name without code page 850 form", MakeZip({euro}), "", "entry \"Preis \xE2\x82\xAC.txt\": the name has no code page 850"},
      {"ZIP64 entry", MakeZip({zip64}), "", "entry \"big.bin\": ZIP64"},
      {"spanned input", MakeZip({RawEntry{}}, 1), "", "span several disks"},
      {"tail too long", good,
       "--folder \"$(printf 'f%.0s' $(seq 261))\" --prompt \"$(printf 'p%.0s' $(seq 513))\" "
       "--info \"$(printf 'i%.0s' $(seq 511))\"",
       "settings tail would take 1290 bytes; at most 1256"},
      {"prompt too long", good, "--prompt \"$(printf 'p%.0s' $(seq 514))\"", "--prompt: the text has 514 characters"},
      {"title not in code page 1252", good, "--title '\xE2\x86\x92'", "--title: the text"},
      {"unknown option", good, "--frobnicate", "unknown option --frobnicate", 2},
      {"no tail but texts", good, "--no-tail --folder x", "--no-tail", 2},
      {"stub without record", good, "--stub in.zip", "holds no configuration record"},
      {"stub with two records", good, "--stub twice.bin", "more than once"},
  };
  // A stub whose bytes hold the record signature twice.
  WriteFile(dir_ / "twice.bin", std::string("KVX\x01sfx\x02", 8) + std::string(100, '\0') +
                                    std::string("KVX\x01sfx\x02", 8) + std::string(100, '\0'));
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are removed each round so no case inherits the previous one's input or output.
    fs::remove(dir_ / "in.zip");
    fs::remove(dir_ / "out.exe");
    if (!c.input.empty()) WriteFile(dir_ / "in.zip", c.input);
    RunResult r = Kxmake(std::string(c.args) + " -o out.exe in.zip");
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
    // A refusal must also leave no file named with "kxmake-" in the scratch folder.
    for (const auto& f : fs::directory_iterator(dir_))
      EXPECT_EQ(f.path().filename().string().find("kxmake-"), std::string::npos) << "left behind: " << f.path();
  }

  // The limits themselves are accepted.
  WriteFile(dir_ / "in.zip", MakeZip({ok200}));
  // A 200-byte name and 513 prompt characters are accepted, while one more of either is refused
  // above.
  RunResult r = Kxmake("--prompt \"$(printf 'p%.0s' $(seq 513))\" -o out.exe in.zip");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Refusals, SpanSizesThatWouldWrapAreUsageErrors) {
  WriteFile(dir_ / "in.zip", MakeZip({RawEntry{}}));
  // Rejected here: signs, a space, an empty or unit-only value, an unknown unit, and values of
  // 2^32 bytes or more written in bytes, K or M. For example, 4194304K and 4096M are each
  // 4294967296 bytes.
  for (const char* size : {"-1", "+5", " 5", "18446744073709551617", "4294967296", "4194304K", "4096M",
                           "99999999999", "K", "12Q", ""}) {
    SCOPED_TRACE(size);
    RunResult r = Kxmake(std::string("--span '") + size + "' --disks set -o out.exe in.zip");
    // Each one is a usage error that names --span and creates no set folder.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--span"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "set"));
  }
  // The largest size that fits 32 bits is still a size.
  EXPECT_EQ(Kxmake("--span 4294967295 --disks set -o out.exe in.zip").status, 0);
}

// "kxmake info" reads a file it did not make: fields that point outside the
// file or into the record itself must be reported, never followed.
TEST_F(Refusals, InfoReportsRecordFieldsThatPointAnywhere) {
  WriteFile(dir_ / "in.zip", MakeZip({RawEntry{}}));
  // SmallStub() supplies the --stub option together with its trailing space.
  ASSERT_EQ(Kxmake(SmallStub() + "-o out.exe in.zip").status, 0);
  const std::string made = ReadFile(dir_ / "out.exe");
  // Position of the configuration record, from which every field offset below counts.
  const size_t at = made.find(std::string("KVX\x01sfx\x02", 8));
  struct Case {
    const char* what;
    size_t field;  // offset in the record
    uint32_t value;
    const char* report;
  };
  const Case cases[] = {
      {"ZipStart before the CRC field's end", 12, static_cast<uint32_t>(at + 10), "inside the configuration record"},
      {"ZipStart at the signature", 12, static_cast<uint32_t>(at), "inside the configuration record"},
      {"end record offset near 4 GiB", 20, 0xFFFFFFFE, "NO END RECORD THERE"},
      {"end record offset at 4 GiB - 4", 20, 0xFFFFFFFC, "NO END RECORD THERE"},
      {"ZipStart near 4 GiB", 12, 0xFFFFFFFF, "beyond the file"},
  };
  // Each case overwrites one 32-bit little-endian field. info must still exit 0 and report the odd
  // value in its output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = made;
    for (int i = 0; i < 4; ++i) file[at + c.field + i] = static_cast<char>(c.value >> (8 * i));
    WriteFile(dir_ / "odd.exe", file);
    RunResult r = Kxmake("info odd.exe");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
  }
}

TEST_F(Refusals, OutIsReplacedOnlyWhenTheNewFileIsComplete) {
  WriteFile(dir_ / "out.exe", "earlier");
  WriteFile(dir_ / "in.zip", "no archive");
  // The input is no archive, so the build fails and the earlier out.exe keeps its content.
  EXPECT_EQ(Kxmake("-o out.exe in.zip").status, 1);
  EXPECT_EQ(ReadFile(dir_ / "out.exe"), "earlier");
}

}  // namespace
}  // namespace kxtest
