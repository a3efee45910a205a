// Device contexts, fonts, colours and text output onto the character canvas.
// Every font draws one character per cell: its text is base.x pixels wide
// per character and base.y pixels high, whatever size was asked for; the
// LOGFONT is kept so that tests can see what the program asked for.
#include <algorithm>
#include <map>

#include "gdi/canvas.h"
#include "gdi/surface.h"
#include "machine/machine.h"
#include "user/window_manager.h"

namespace gdi {
namespace {

struct DeviceContext {
  HWND window = nullptr;  // null: a screen context that draws nowhere
  POINT origin{};         // the window's client origin in its top-level client area
  RECT clip{};            // in the top-level client area
  HGDIOBJ font = nullptr;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  UINT align = TA_LEFT | TA_TOP;
  POINT pixelOrigin{};  // the window's client origin in its top-level surface
  RECT pixelClip{};     // in the surface
};

struct GdiState {
  std::map<uintptr_t, DeviceContext> contexts;
  std::map<uintptr_t, LOGFONT> fonts;
  // The record tests read: a count and the last one, not every font, since
  // the meter makes a font at each paint for as long as a run lasts.
  size_t fontsCreated = 0;
  LOGFONT lastCreated{};
  uintptr_t nextContext = 0x5000;
  uintptr_t nextFont = 0x7000;
  bool pixels = false;
};

constexpr uintptr_t kSystemFont = 0x6FF0;  // the stock font every context starts with

GdiState& State() {
  static GdiState state;
  return state;
}

DeviceContext* FindContext(HDC dc) {
  auto found = State().contexts.find(reinterpret_cast<uintptr_t>(dc));
  return found == State().contexts.end() ? nullptr : &found->second;
}

HDC NewContext(DeviceContext context) {
  if (!context.font) context.font = reinterpret_cast<HGDIOBJ>(kSystemFont);
  uintptr_t value = State().nextContext;
  State().nextContext += 4;
  State().contexts[value] = context;
  return reinterpret_cast<HDC>(value);
}

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

RECT Offset(const RECT& r, POINT by) { return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

Canvas* CanvasOf(const DeviceContext& context) {
  auto* window = user::Find(context.window);
  if (!window) return nullptr;
  auto* top = user::TopLevelOf(window);
  return top->canvas.get();
}

Surface* SurfaceOf(const DeviceContext& context) {
  if (!State().pixels) return nullptr;
  auto* window = user::Find(context.window);
  if (!window) return nullptr;
  return user::TopLevelOf(window)->surface.get();
}

// The bitmap font that shows the font selected into a context; the stock
// font is the dialog font.
const BitmapFont& SelectedFont(const DeviceContext& context) {
  auto found = State().fonts.find(reinterpret_cast<uintptr_t>(context.font));
  return found == State().fonts.end() ? DialogFont() : FontFor(found->second);
}

// Text on the pixel surface: the aligned text's cell, its background and
// the opaque rectangle in the background colour, the glyphs in the text colour.
void DrawTextPixels(const DeviceContext& context, Surface& surface, int x, int y, UINT options, const RECT* rect,
                    const std::string& text) {
  constexpr UINT TA_RIGHT = 2, TA_BOTTOM = 8, TA_BASELINE = 24;
  Painter painter(surface, context.pixelOrigin, context.pixelClip);
  if (rect && (options & ETO_OPAQUE)) painter.Fill(*rect, context.bkColor);
  const BitmapFont& font = SelectedFont(context);
  int width = font.Width(text.data(), static_cast<int>(text.size()));
  if ((context.align & TA_CENTER) == TA_CENTER)
    x -= width / 2;
  else if (context.align & TA_RIGHT)
    x -= width;
  if ((context.align & TA_BASELINE) == TA_BASELINE)
    y -= font.ascent;
  else if (context.align & TA_BOTTOM)
    y -= font.Height();
  RECT clip = painter.Clip();
  if (rect && (options & ETO_CLIPPED)) clip = Intersection(clip, *rect);
  RECT cell = Intersection({x, y, x + width, y + font.Height()}, clip);
  painter.Fill(cell, context.bkColor);  // the background mode is opaque
  painter.Text(x, y, text, font, context.textColor, clip);
}

// Floor division for cell positions of pixels left or above the origin.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

HDC CreateWindowDC(user::Window* window) {
  auto* top = user::TopLevelOf(window);
  RECT topClient = user::ClientRectOnScreen(top);
  RECT client = user::ClientRectOnScreen(window);
  // Keep the canvas as large as the top-level client area.
  CellRange size = CellsOf({0, 0, topClient.right - topClient.left, topClient.bottom - topClient.top});
  if (top->canvas && (top->canvas->columns != size.right || top->canvas->rows != size.bottom))
    top->canvas->Reset(size.right, size.bottom);
  DeviceContext context;
  context.window = window->handle;
  context.origin = {client.left - topClient.left, client.top - topClient.top};
  context.clip = Offset({0, 0, client.right - client.left, client.bottom - client.top}, context.origin);
  if (State().pixels && top->surface) {
    int width = top->rect.right - top->rect.left, height = top->rect.bottom - top->rect.top;
    if (top->surface->width != width || top->surface->height != height)
      top->surface->Reset(width, height, GetSysColor(COLOR_BTNFACE));
    context.pixelOrigin = {client.left - top->rect.left, client.top - top->rect.top};
    context.pixelClip = Offset({0, 0, client.right - client.left, client.bottom - client.top}, context.pixelOrigin);
  }
  return NewContext(context);
}

void ReleaseWindowDC(HDC dc) { State().contexts.erase(reinterpret_cast<uintptr_t>(dc)); }

const LOGFONT* FontDescription(HFONT font) {
  auto found = State().fonts.find(reinterpret_cast<uintptr_t>(font));
  return found == State().fonts.end() ? nullptr : &found->second;
}
size_t FontsCreated() { return State().fontsCreated; }
const LOGFONT& LastCreatedFont() { return State().lastCreated; }
int LiveFonts() { return static_cast<int>(State().fonts.size()); }
void UsePixels(bool pixels) { State().pixels = pixels; }
bool DrawsPixels() { return State().pixels; }
void ResetGdi() {
  State().contexts.clear();
  State().fonts.clear();
  State().fontsCreated = 0;
  State().lastCreated = {};
}

}  // namespace gdi

using gdi::FindContext;

HDC CreateDC(LPCSTR, LPCSTR, LPCSTR, const void*) { return gdi::NewContext({}); }

BOOL DeleteDC(HDC dc) { return gdi::State().contexts.erase(reinterpret_cast<uintptr_t>(dc)) ? TRUE : FALSE; }

int GetDeviceCaps(HDC, int index) {
  constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return machine::ScreenDpi();
    case HORZRES: return machine::ScreenWidth();
    case VERTRES: return machine::ScreenHeight();
    case BITSPIXEL: return 4;
    case PLANES: return 1;
    case NUMCOLORS: return 16;
    default: return 0;
  }
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  auto& state = gdi::State();
  uintptr_t value = state.nextFont;
  state.nextFont += 4;
  state.fonts[value] = *font;
  state.fontsCreated++;
  state.lastCreated = *font;
  return reinterpret_cast<HFONT>(value);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto* context = FindContext(dc);
  uintptr_t value = reinterpret_cast<uintptr_t>(object);
  if (!context || (value != gdi::kSystemFont && !gdi::State().fonts.count(value))) return nullptr;
  HGDIOBJ previous = context->font;
  context->font = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  uintptr_t value = reinterpret_cast<uintptr_t>(object);
  if (value == gdi::kSystemFont) return TRUE;  // stock objects are never deleted
  auto& state = gdi::State();
  if (!state.fonts.count(value)) return FALSE;
  for (auto& [handle, context] : state.contexts)
    if (context.font == object) return FALSE;  // still selected
  state.fonts.erase(value);
  return TRUE;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  auto* context = FindContext(dc);
  if (!context) return 0;
  COLORREF previous = context->bkColor;
  context->bkColor = color;
  return previous;
}

COLORREF GetBkColor(HDC dc) {
  auto* context = FindContext(dc);
  return context ? context->bkColor : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  auto* context = FindContext(dc);
  if (!context) return 0;
  COLORREF previous = context->textColor;
  context->textColor = color;
  return previous;
}

COLORREF GetTextColor(HDC dc) {
  auto* context = FindContext(dc);
  return context ? context->textColor : 0;
}

UINT SetTextAlign(HDC dc, UINT align) {
  auto* context = FindContext(dc);
  if (!context) return 0;
  UINT previous = context->align;
  context->align = align;
  return previous;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
  auto* context = FindContext(dc);
  if (gdi::DrawsPixels() && context) {
    const gdi::BitmapFont& font = gdi::SelectedFont(*context);
    DWORD width = text && count > 0 ? static_cast<DWORD>(font.Width(text, count)) : 0;
    return (width & 0xFFFF) | (static_cast<DWORD>(font.Height()) << 16);
  }
  POINT base = user::BaseUnits();
  DWORD width = static_cast<DWORD>(count > 0 ? count : 0) * base.x;
  return (width & 0xFFFF) | (static_cast<DWORD>(base.y) << 16);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int*) {
  constexpr UINT TA_RIGHT = 2, TA_BOTTOM = 8, TA_BASELINE = 24;
  auto* context = FindContext(dc);
  if (!context) return FALSE;
  if (gdi::Surface* surface = gdi::SurfaceOf(*context))
    gdi::DrawTextPixels(*context, *surface, x, y, options, rect, text ? std::string(text, count) : std::string());
  gdi::Canvas* canvas = gdi::CanvasOf(*context);
  if (!canvas) return TRUE;  // a screen context: nothing to show
  POINT base = user::BaseUnits();
  bool highlighted = context->bkColor == GetSysColor(COLOR_HIGHLIGHT);
  RECT clip = context->clip;
  if (rect && (options & ETO_CLIPPED)) clip = gdi::Intersect(clip, gdi::Offset(*rect, context->origin));
  if (rect && (options & ETO_OPAQUE)) {
    gdi::CellRange cells = gdi::CellsOf(gdi::Intersect(context->clip, gdi::Offset(*rect, context->origin)));
    for (int row = cells.top; row < cells.bottom; ++row)
      for (int column = cells.left; column < cells.right; ++column)
        canvas->Paint(column, row, context->bkColor, highlighted);
  }
  if (!text) return TRUE;
  int width = static_cast<int>(count) * base.x;
  int left = x;
  if ((context->align & TA_CENTER) == TA_CENTER)
    left -= width / 2;
  else if (context->align & TA_RIGHT)
    left -= width;
  int top = y;
  if ((context->align & TA_BASELINE) == TA_BASELINE)
    top -= base.y * 3 / 4;
  else if (context->align & TA_BOTTOM)
    top -= base.y;
  left += context->origin.x;
  top += context->origin.y;
  // A character shows in the cell under its centre, if the centre is inside the clip.
  int centreY2 = 2 * top + base.y;
  if (centreY2 < 2 * clip.top || centreY2 >= 2 * clip.bottom) return TRUE;
  int row = gdi::FloorDiv(centreY2, 2 * base.y);
  for (UINT i = 0; i < count; ++i) {
    int centreX2 = 2 * (left + static_cast<int>(i) * base.x) + base.x;
    if (centreX2 < 2 * clip.left || centreX2 >= 2 * clip.right) continue;
    int column = gdi::FloorDiv(centreX2, 2 * base.x);
    canvas->Put(column, row, text[i], highlighted);
    canvas->Colour(column, row, context->textColor, (options & ETO_OPAQUE) ? context->bkColor : gdi::kNoColor);
  }
  return TRUE;
}
