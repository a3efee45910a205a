// A finished file on a desktop whose window library is missing or cannot
// reach a display still runs: on the terminal, or headless, and says once on
// standard error why there is no window.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/program_run.h"
#include "support/host_files.h"
#include "support/sfx_file.h"

namespace {

namespace fs = std::filesystem;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(WindowScreenFallback, WithoutTheWindowLibraryOrADisplayTheProgramRunsHeadlessAndSaysSoOnce) {
  fs::path folder = sfxtest::FolderOfThisTest();
  sfxtest::WriteSfxFile(folder / "setup.exe", sfxtest::SfxFileLayout{});
  // The dynamic loader finds a file by the library's name that is no library:
  // loading it fails as it does where the library is not installed.
  fs::create_directories(folder / "lib");
  std::ofstream(folder / "lib" / "libSDL2-2.0.so.0") << "no library\n";
  struct Case {
    const char* name;
    std::string environment;
    const char* why;  // part of the note
  };
  const Case cases[] = {
      {"library missing", "DISPLAY=:1 LD_LIBRARY_PATH='" + (folder / "lib").string() + "'", "cannot be loaded"},
      {"display unreachable", "DISPLAY=/nonexistent/display:5", "no window screen"},
      {"forced, library missing", "KORVEX_SCREEN=window LD_LIBRARY_PATH='" + (folder / "lib").string() + "'",
       "cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output = sfxtest::ShellOutput("cd '" + folder.string() + "' && env -u WAYLAND_DISPLAY -u DISPLAY -u KORVEX_SCREEN " +
                             "-u KORVEX_SCRIPT -u KORVEX_MACHINE " + c.environment + " LSAN_OPTIONS=suppressions=" +
                             KX_SOURCE_PATH + "/tests/window/lsan_libraries.supp" +
                             " KORVEX_TRANSCRIPT=log.jsonl timeout 30 ./setup.exe </dev/null 2>&1; echo EXIT=$?");
    EXPECT_EQ(Occurrences(output, "korvex: no window screen ("), 1u) << output;
    EXPECT_NE(output.find(c.why), std::string::npos) << output;
    EXPECT_NE(output.find("using the headless screen"), std::string::npos) << output;
    // The program went on: its dialog opened and, with no script, the task ended waiting for input.
    std::ifstream log(folder / "log.jsonl");
    std::string transcript((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(transcript.find(R"({"event":"dialog_open","title":"Korvex Self-Extractor - setup.exe"})"),
              std::string::npos);
    EXPECT_NE(output.find("EXIT=3"), std::string::npos) << output;
  }
}

}  // namespace
