// Finished self-extracting files run the way a user runs them: kxmake builds
// the file from an archive, the program runs as its own process on a machine
// whose drive C: is a scratch folder, with a scripted headless screen, and the
// test reads the transcript and the files on disk.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/host_files.h"
#include "support/program_run.h"

namespace sfxtest {

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FolderOfThisTest();
    std::filesystem::create_directories(C());
  }

  std::filesystem::path C() const { return dir_ / "c"; }
  std::filesystem::path Out() const { return C() / "OUT"; }

  // Builds C:\SETUP.EXE from the archive with the given kxmake options.
  void Make(const std::filesystem::path& archive, const std::string& options = "") {
    std::string command = Quote(KX_KXMAKE_PATH) + " --stub " + Quote(KX_KXSFX_PATH) + " " + options + " -o " +
                          Quote((C() / "SETUP.EXE").string()) + " " + Quote(archive.string()) + " >" +
                          Quote((dir_ / "kxmake.log").string()) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(dir_ / "kxmake.log");
  }

  // Runs a program of the machine (C:\SETUP.EXE unless named) with the
  // script and "/AUTO folder" on its command line; profileExtra adds sections
  // to the machine profile.
  ProgramRun Run(const std::string& folder, const std::string& script, const std::string& profileExtra = "",
                 const std::filesystem::path& program = {}) {
    std::string profile = "[machine]\nwindows = 95\ncurrent = C:\\\n[drive C]\npath = " + C().string() +
                          "\ntype = fixed\nlong_names = yes\n" + profileExtra;
    return RunProgram(program.empty() ? C() / "SETUP.EXE" : program, {{"/AUTO", folder}, script, profile, dir_});
  }

  // Runs C:\SETUP.EXE unattended into C:\OUT.
  ProgramRun RunAuto(const std::string& script = "", const std::string& profileExtra = "") {
    return Run("C:\\OUT", script, profileExtra);
  }

  std::filesystem::path dir_;
};

}  // namespace sfxtest
