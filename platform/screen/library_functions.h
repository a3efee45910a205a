// The functions of a library opened with dlopen, looked up by name into typed
// slots: the screens use their libraries without linking against them.
#pragma once
#include <dlfcn.h>

namespace screen {

template <typename Function>
bool Bind(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(library, name));
  return slot != nullptr;
}

}  // namespace screen
