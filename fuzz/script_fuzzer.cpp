// The headless screen's script from any text: parsed, and when it parses,
// played against two message boxes, as a run would play it.
#include <cstdint>
#include <string>

#include "kernel/task_control.h"
#include "machine/machine.h"
#include "screen/screen.h"
#include "screen/script.h"
#include "user/user.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  screen::SetQuiet(true);
  machine::Load("");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    for (const auto& step : screen::ParseScript(text)) (void)screen::AnswerName(step.number);
  } catch (const screen::ScriptError&) {
    return 0;
  }
  try {
    screen::UseScript(text);
    MessageBox(nullptr, "Datei ersetzen?", "Titel", MB_YESNOCANCEL | MB_ICONQUESTION);
    MessageBox(nullptr, "Fertig.", "Titel", MB_OK);
    (void)screen::ScriptFinished();
  } catch (const kernel::TaskEnded&) {
  } catch (const screen::ScriptError&) {
    std::abort();  // it parsed a moment ago
  }
  return 0;
}
