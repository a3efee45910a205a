// Interim defaults of the machine queries the window system needs, until the
// machine module provides them; its definitions replace these.
#include "machine/machine.h"

namespace machine {
__attribute__((weak)) int ScreenWidth() { return 640; }
__attribute__((weak)) int ScreenHeight() { return 480; }
__attribute__((weak)) int ScreenDpi() { return 96; }
__attribute__((weak)) bool ProvidesCtl3d() { return false; }
__attribute__((weak)) std::string WindowsFolder() { return "C:\\WINDOWS"; }
}  // namespace machine
