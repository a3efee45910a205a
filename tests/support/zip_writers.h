// Common ZIP writers over one source tree, and what unzip makes of their
// archives: the reference the extractor's results are compared with.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/host_files.h"

namespace sfxtest {

struct ZipWriter {
  const char* name;
  const char* command;  // run in the source folder; writes ../a.zip
  const char* password;
  // Sizes and CRCs only in data descriptors: the walker reads such archives
  // once the builder has put the sizes into the local headers.
  bool sizesOnlyBehindData;
};

inline const std::vector<ZipWriter>& ZipWriters() {
  static const std::vector<ZipWriter> writers = {
      {"zip", "zip -q -r ../a.zip .", nullptr, false},
      {"zip_no_extra_fields", "zip -q -r -X ../a.zip .", nullptr, false},
      {"zip_stored", "zip -q -r -0 ../a.zip .", nullptr, false},
      {"zip_encrypted", "zip -q -r -P Geheim ../a.zip .", "Geheim", false},
      {"sevenzip", "7z a -tzip -bd ../a.zip .", nullptr, false},
      {"sevenzip_encrypted", "7z a -tzip -pGeheim -bd ../a.zip .", "Geheim", false},
      {"python",
       "python3 -c \"import zipfile,os\nwith zipfile.ZipFile('../a.zip','w',zipfile.ZIP_DEFLATED) as z:\n for r,d,f "
       "in sorted(os.walk('.')):\n  for n in sorted(d+f): z.write(os.path.join(r,n))\"",
       nullptr, false},
      {"bsdtar", "bsdtar --format zip -cf ../a.zip .", nullptr, true},
      {"bsdtar_streamed", "bsdtar --format zip -cf - . | cat > ../a.zip", nullptr, true},
      {"python_streamed",
       "python3 -c \"import zipfile,os,sys\nwith zipfile.ZipFile(sys.stdout.buffer,'w',zipfile."
       "ZIP_DEFLATED) as z:\n for r,d,f in sorted(os.walk('.')):\n  for n in sorted(d):\n   "
       "z.write(os.path.join(r,n))\n  for n in sorted(f):\n   p=os.path.join(r,n)\n   with "
       "open(p,'rb') as i, z.open(zipfile.ZipInfo.from_file(p),'w') as o: o.write(i.read())\" | "
       "cat > ../a.zip",
       nullptr, true},
  };
  return writers;
}

inline std::vector<ZipWriter> WritersWithSizesInLocalHeaders() {
  std::vector<ZipWriter> some;
  for (const auto& writer : ZipWriters())
    if (!writer.sizesOnlyBehindData) some.push_back(writer);
  return some;
}

inline void PrintTo(const ZipWriter& writer, std::ostream* out) { *out << writer.name; }
inline std::string WriterName(const ::testing::TestParamInfo<ZipWriter>& info) { return info.param.name; }

// Below folder: src with nested folders, an empty one, empty and large files,
// times on even seconds (what a DOS time stamp holds); a.zip from the writer;
// expected with unzip's extraction of it.
inline void WriteAndUnzip(const ZipWriter& writer, const std::filesystem::path& folder) {
  std::filesystem::path src = folder / "src";
  std::filesystem::create_directories(src / "docs/tief/tiefer");
  std::filesystem::create_directories(src / "leer");
  std::string big;
  for (unsigned i = 0; i < 300000; ++i) big += static_cast<char>((i * 7919u) % 251);
  Spill(src / "big.bin", big);
  Spill(src / "docs/readme.txt", "Lies mich.\n");
  Spill(src / "docs/tief/tiefer/text.txt", std::string(5000, 'w') + "ende");
  Spill(src / "docs/null.dat", "");
  std::string touch = "cd " + Quote(src.string()) + " && find . -type f -exec touch -d '2021-06-15 10:20:30' {} +";
  ASSERT_EQ(std::system(touch.c_str()), 0);

  std::string make = "cd " + Quote(src.string()) + " && (" + writer.command + ") >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  std::string unzip = "unzip -q " + std::string(writer.password ? std::string("-P ") + writer.password : "") + " " +
                      Quote((folder / "a.zip").string()) + " -d " + Quote((folder / "expected").string());
  ASSERT_EQ(std::system(unzip.c_str()), 0);
}

}  // namespace sfxtest
