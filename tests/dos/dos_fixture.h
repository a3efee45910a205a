// Shared helpers of the DOS tests: a temporary host folder, machines over it,
// and INT 21h calls with the registers filled in.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "dos/dos_control.h"
#include "machine/drives.h"
#include "machine/machine.h"

namespace dostest {

namespace fs = std::filesystem;

// A fresh host folder, removed afterwards.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kxdos.XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(path + "/" + name).parent_path());
    std::ofstream(path + "/" + name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return fs::exists(path + "/" + name); }
};

enum class Windows { Win31, Win95, NT };
inline const char* WindowsName(Windows w) { return w == Windows::Win31 ? "3.1" : w == Windows::Win95 ? "95" : "nt"; }

// A machine whose drive C: is the folder, current folder C:\.
inline std::string Profile(Windows w, const std::string& cFolder, const std::string& extra = "") {
  return std::string("[machine]\nwindows = ") + WindowsName(w) + "\ncurrent = C:\\\n[drive C]\npath = " + cFolder +
         "\nlabel = KXTEST\n" + extra;
}

// The short DOS path of a host file: the alias the classic functions know it by.
inline std::string ShortDosPath(const std::string& hostPath) {
  return machine::DosPathOf(hostPath, machine::NameView::Short).value_or("");
}

inline DosRegisters Call(WORD ax, const char* path = nullptr, WORD cx = 0, WORD bx = 0, WORD dx = 0) {
  DosRegisters r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = const_cast<char*>(path);
  r.carry = true;
  DOS3Call(r);
  return r;
}

}  // namespace dostest
