// The host window through SDL 2, loaded with dlopen. Only SDL's types and
// constants come from its headers; its functions are looked up by name, so
// the program links without the library.
#include <SDL.h>

#include "screen/window/host_window.h"
#include "screen/library_functions.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace screen::window {

const char* const kLibraryName = "libSDL2-2.0.so.0";

namespace {

struct Library {
  void* handle = nullptr;
  int (*Init)(Uint32) = nullptr;
  void (*QuitSubSystem)(Uint32) = nullptr;
  const char* (*GetError)() = nullptr;
  SDL_bool (*SetHint)(const char*, const char*) = nullptr;
  SDL_Window* (*CreateWindow)(const char*, int, int, int, int, Uint32) = nullptr;
  void (*DestroyWindow)(SDL_Window*) = nullptr;
  void (*SetWindowTitle)(SDL_Window*, const char*) = nullptr;
  SDL_Surface* (*GetWindowSurface)(SDL_Window*) = nullptr;
  int (*UpdateWindowSurface)(SDL_Window*) = nullptr;
  int (*LockSurface)(SDL_Surface*) = nullptr;
  void (*UnlockSurface)(SDL_Surface*) = nullptr;
  int (*PollEvent)(SDL_Event*) = nullptr;
  void (*StartTextInput)() = nullptr;
  int (*GetDisplayDPI)(int, float*, float*, float*) = nullptr;
  int (*GetDesktopDisplayMode)(int, SDL_DisplayMode*) = nullptr;
  const char* (*GetCurrentVideoDriver)() = nullptr;
};

struct State {
  Library lib;
  SDL_Window* window = nullptr;
  int width = 0, height = 0, scale = 1;
  bool altHeld = false;  // the last key went down with Alt: its text is not typed
};

State& TheState() {
  static State state;
  return state;
}

bool LoadLibrary(Library& lib, std::string& why) {
  lib.handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    const char* error = dlerror();
    why = std::string("the window library ") + kLibraryName + " cannot be loaded (" + (error ? error : "") + ")";
    return false;
  }
  void* h = lib.handle;
  bool all = Bind(h, "SDL_Init", lib.Init) && Bind(h, "SDL_QuitSubSystem", lib.QuitSubSystem) &&
             Bind(h, "SDL_GetError", lib.GetError) && Bind(h, "SDL_SetHint", lib.SetHint) &&
             Bind(h, "SDL_CreateWindow", lib.CreateWindow) && Bind(h, "SDL_DestroyWindow", lib.DestroyWindow) &&
             Bind(h, "SDL_SetWindowTitle", lib.SetWindowTitle) &&
             Bind(h, "SDL_GetWindowSurface", lib.GetWindowSurface) &&
             Bind(h, "SDL_UpdateWindowSurface", lib.UpdateWindowSurface) &&
             Bind(h, "SDL_LockSurface", lib.LockSurface) && Bind(h, "SDL_UnlockSurface", lib.UnlockSurface) &&
             Bind(h, "SDL_PollEvent", lib.PollEvent) &&
             Bind(h, "SDL_StartTextInput", lib.StartTextInput) && Bind(h, "SDL_GetDisplayDPI", lib.GetDisplayDPI) &&
             Bind(h, "SDL_GetDesktopDisplayMode", lib.GetDesktopDisplayMode) &&
             Bind(h, "SDL_GetCurrentVideoDriver", lib.GetCurrentVideoDriver);
  if (!all) {
    why = std::string("the window library lacks a function: ") + dlerror();
    dlclose(lib.handle);
    lib = Library{};
    return false;
  }
  return true;
}

// A display of high density shows every pixel of the picture as a square of
// pixels, as long as the window still fits on it. KORVEX_SCALE (1 to 4)
// chooses the factor where the display does not tell its density.
int ScaleFor(Library& lib, int width, int height) {
  const char* forced = std::getenv("KORVEX_SCALE");
  if (forced && forced[0] >= '1' && forced[0] <= '4' && forced[1] == 0) return forced[0] - '0';
  float dpi = 0;
  if (lib.GetDisplayDPI(0, &dpi, nullptr, nullptr) != 0 || dpi < 96 * 1.75f) return 1;
  int scale = static_cast<int>(dpi / 96 + 0.5f);
  SDL_DisplayMode mode;
  if (lib.GetDesktopDisplayMode(0, &mode) == 0)
    while (scale > 1 && (width * scale > mode.w || height * scale > mode.h)) --scale;
  return std::max(scale, 1);
}

Key KeyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_TAB: return Key::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_F7: return Key::F7;
    case SDLK_F8: return Key::F8;
    default: break;
  }
  if ((code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9)) return Key::Letter;
  return Key::Other;
}

Event Translate(const SDL_Event& e) {
  State& state = TheState();
  Event event;
  switch (e.type) {
    case SDL_QUIT: event.kind = EventKind::Close; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        event.kind = EventKind::Exposed;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) event.kind = EventKind::Close;
      break;
    case SDL_KEYDOWN: {
      Uint16 mod = e.key.keysym.mod;
      event.kind = EventKind::Key;
      event.key = KeyOf(e.key.keysym.sym);
      event.shift = (mod & KMOD_SHIFT) != 0;
      event.alt = (mod & KMOD_ALT) != 0;
      event.ctrl = (mod & KMOD_CTRL) != 0;
      state.altHeld = event.alt || event.ctrl;
      if (event.key == Key::Letter) event.letter = static_cast<char32_t>(e.key.keysym.sym);
      break;
    }
    case SDL_TEXTINPUT:
      if (state.altHeld) break;  // Alt and Ctrl with a letter are keys, not text
      event.kind = EventKind::Text;
      event.text = e.text.text;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      event.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown : EventKind::ButtonUp;
      event.x = e.button.x / state.scale;
      event.y = e.button.y / state.scale;
      break;
    case SDL_MOUSEMOTION:
      event.kind = EventKind::Motion;
      event.x = e.motion.x / state.scale;
      event.y = e.motion.y / state.scale;
      break;
    default: break;
  }
  return event;
}

}  // namespace

bool Open(int width, int height, const std::string& title, std::string& why) {
  State& state = TheState();
  if (state.window) return true;
  if (!state.lib.handle && !LoadLibrary(state.lib, why)) return false;
  Library& lib = state.lib;
  // The program ends by itself; the desktop's compositor may stay as it is.
  lib.SetHint("SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", "0");
  // The picture is copied into the window's own pixels: no 3-D driver is
  // loaded for it (a software one alone takes some 100 MB and half a second).
  lib.SetHint("SDL_FRAMEBUFFER_ACCELERATION", "0");
  if (lib.Init(SDL_INIT_VIDEO) != 0) {
    why = std::string("no display to open a window on (") + lib.GetError() + ")";
    return false;
  }
  // Without a desktop the library may settle for a driver that shows nothing
  // to anybody (an offscreen one, or the console's): that is no display.
  const char* driver = lib.GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    why = std::string("no desktop display (only the video driver ") + (driver ? driver : "none") + ")";
    lib.QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  state.scale = ScaleFor(lib, width, height);
  state.window = lib.CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * state.scale,
                                  height * state.scale, SDL_WINDOW_SHOWN);
  if (!state.window) {
    why = std::string("the window cannot be made (") + lib.GetError() + ")";
    lib.QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  state.width = width;
  state.height = height;
  lib.StartTextInput();
  return true;
}

void Close() {
  State& state = TheState();
  if (!state.window) return;
  state.lib.DestroyWindow(state.window);
  state.window = nullptr;
  state.lib.QuitSubSystem(SDL_INIT_VIDEO);
}

bool IsOpen() { return TheState().window != nullptr; }
int Scale() { return TheState().scale; }

void SetTitle(const std::string& utf8) {
  State& state = TheState();
  if (state.window) state.lib.SetWindowTitle(state.window, utf8.c_str());
}

void Present(const std::vector<COLORREF>& pixels, int width, int height) {
  State& state = TheState();
  if (!state.window) return;
  SDL_Surface* surface = state.lib.GetWindowSurface(state.window);
  if (!surface || surface->format->BytesPerPixel != 4) return;
  const SDL_PixelFormat& format = *surface->format;
  bool locked = SDL_MUSTLOCK(surface) && state.lib.LockSurface(surface) == 0;
  int scale = state.scale;
  int rows = std::min(height * scale, surface->h), columns = std::min(width * scale, surface->w);
  for (int y = 0; y < rows; ++y) {
    auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
    const COLORREF* in = pixels.data() + static_cast<size_t>(y / scale) * width;
    for (int x = 0; x < columns; ++x) {
      COLORREF c = in[x / scale];
      Uint32 r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      out[x] = (r << format.Rshift) | (g << format.Gshift) | (b << format.Bshift) | format.Amask;
    }
  }
  if (locked) state.lib.UnlockSurface(surface);
  state.lib.UpdateWindowSurface(state.window);
}

Event Read(int milliseconds) {
  State& state = TheState();
  if (!state.window) return {};
  // Polled, not waited for: the library's wait wakes itself by sending an
  // event to the window, and one sent as the window goes away is an X error
  // that ends the process with exit code 1.
  constexpr auto kStep = std::chrono::milliseconds(5);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  SDL_Event e;
  while (!state.lib.PollEvent(&e)) {
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return {};
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kStep, end - now));
  }
  return Translate(e);
}

}  // namespace screen::window
