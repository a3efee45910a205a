// The pixel look of windows and standard controls. Every top-level window
// is painted afresh into its surface whenever the screen shows a change,
// from the window records alone; only custom classes (the meter) paint
// through WM_PAINT, into the same surface.
#include "user/look.h"

#include <algorithm>

#include "gdi/surface.h"
#include "kernel/task_control.h"
#include "machine/machine.h"

namespace user {
namespace {

// System colours the header does not name.
constexpr int COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_WINDOWFRAME = 6, COLOR_CAPTIONTEXT = 9,
              COLOR_INACTIVEBORDER = 11, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
              COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20;
constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr int kBoxIconId = 0xFFFF;  // the static texts of message boxes

COLORREF Sys(int index) { return GetSysColor(index); }

// The low four bits of the style hold the button type, which is compared with the BS_ values.
int ButtonType(const Window* w) { return w->style & 0x0F; }
bool IsPushButton(const Window* w) {
  return w->kind == ControlKind::Button && (ButtonType(w) == BS_PUSHBUTTON || ButtonType(w) == BS_DEFPUSHBUTTON);
}

// Dialog and client backgrounds use the button face colour in the 3-D look and the window colour
// otherwise.
COLORREF FaceColour() { return ThreeDLook() ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW); }

// A control's rectangle in its top-level window's client area.
RECT RectInTop(const Window* control) {
  // Walks up the parent chain to the top-level window and subtracts the two client origins on
  // screen. A control client at (120,80)-(200,100) under a top client at (100,50) gives
  // (20,30,100,50).
  const Window* top = control;
  while (top->parent) top = top->parent;
  RECT topClient = ClientRectOnScreen(top), client = ClientRectOnScreen(control);
  return {client.left - topClient.left, client.top - topClient.top, client.right - topClient.left,
          client.bottom - topClient.top};
}

// The surface covers the whole window rectangle, frame and caption included, so this is where the
// client area starts inside it. A window at (100,30) with its client at (104,52) gives (4,22).
POINT ClientOriginInSurface(const Window* top) {
  RECT client = ClientRectOnScreen(top);
  return {client.left - top->rect.left, client.top - top->rect.top};
}

// A painter over one control, in the control's own coordinates.
gdi::Painter ControlPainter(Window* top, const Window* control) {
  // The origin is the client origin plus the control's offset, so drawing at 0,0 lands on the
  // control's top-left pixel. The clip rectangle is the control's extent in surface pixels.
  POINT origin = ClientOriginInSurface(top);
  RECT r = RectInTop(control);
  POINT at{origin.x + r.left, origin.y + r.top};
  return gdi::Painter(*top->surface, at, {at.x, at.y, at.x + r.right - r.left, at.y + r.bottom - r.top});
}

// The text as shown and the place of its mnemonic letter in it (npos: none).
std::pair<std::string, size_t> ShownWithMnemonic(const Window* control) {
  // The letter index counts characters of the shown text. A doubled ampersand is a literal that is
  // skipped, and at advances once per shown character. For "A&&B&C" the result is 3, the C. Only
  // the first single ampersand counts, and one at the very end is ignored.
  std::string shown = ShownText(control);
  size_t letter = std::string::npos;
  if (Mnemonic(control)) {
    const std::string& text = control->text;
    for (size_t i = 0, at = 0; i + 1 < text.size(); ++i, ++at) {
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      letter = at;
      break;
    }
  }
  return {shown, letter};
}

// Start and length index into the text that was given to WrapPixels.
struct Line {
  size_t start, length;
};

// Word wrap by pixel width; lines are pieces of the text (the spaces and
// line breaks between them left out).
std::vector<Line> WrapPixels(const std::string& text, int width, const gdi::BitmapFont& font) {
  // Splits the text at each newline, then fills each line greedily with space-separated words. A
  // word joins the line if the run from lineStart still fits, or if the line is empty. At a width
  // that holds "ab cd" but not "ab cd ef", "ab cd ef" gives "ab cd" and "ef". An empty text gives
  // one empty line, and a text ending in a newline gives a trailing empty line.
  std::vector<Line> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t lineStart = start, lineEnd = start, i = start;
    while (i < end) {
      size_t wordEnd = text.find(' ', i);
      if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
      if (font.Width(text.data() + lineStart, static_cast<int>(wordEnd - lineStart)) <= width || lineEnd == lineStart) {
        lineEnd = wordEnd;
      } else {
        lines.push_back({lineStart, lineEnd - lineStart});
        lineStart = i;
        lineEnd = wordEnd;
      }
      // A word wider than the line is cut.
      while (font.Width(text.data() + lineStart, static_cast<int>(lineEnd - lineStart)) > width &&
             lineEnd - lineStart > 1) {
        // Takes the longest prefix that fits, but at least one character, so a single glyph wider
        // than the line still makes progress.
        size_t fit = lineStart + 1;
        while (fit < lineEnd && font.Width(text.data() + lineStart, static_cast<int>(fit + 1 - lineStart)) <= width)
          ++fit;
        lines.push_back({lineStart, fit - lineStart});
        lineStart = fit;
      }
      i = wordEnd + 1;
    }
    size_t length = lineEnd - lineStart;
    // A carriage return before the newline is dropped from the line.
    if (length && text[lineStart + length - 1] == '\r') --length;
    lines.push_back({lineStart, length});
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

// A line of text with its mnemonic letter underlined.
void TextWithMnemonic(gdi::Painter& p, int x, int y, const std::string& text, size_t letter,
                      const gdi::BitmapFont& font, COLORREF color) {
  p.Text(x, y, text, font, color);
  if (letter >= text.size()) return;
  // The underline sits one pixel below the ascent, two pixels tall, and spans the glyph's advance
  // less one pixel, starting at the glyph's left edge. A letter of npos draws no line.
  const gdi::Glyph& glyph = font.Of(static_cast<unsigned char>(text[letter]));
  int left = x + font.Width(text.data(), static_cast<int>(letter));
  int underline = y + font.ascent + 1;
  p.Fill({left, underline, left + glyph.advance - 1, underline + 1}, color);
}

// A disabled control always uses the grey text colour, whatever colour was asked for.
COLORREF TextColour(const Window* control, int normal) {
  return IsWindowEnabled(control->handle) ? Sys(normal) : Sys(COLOR_GRAYTEXT);
}

void DrawStatic(Window* top, Window* control) {
  // The compiled font is a little wider than the platform's dialog font, so a
  // text may wrap into one more line than its rectangle holds: that line may
  // run on into the free space below rather than be lost.
  RECT r = ControlPainter(top, control).Clip();
  POINT origin = ClientOriginInSurface(top);
  RECT inTop = RectInTop(control), client = ClientRectOnScreen(top);
  POINT at{origin.x + inTop.left, origin.y + inTop.top};
  gdi::Painter p(*top->surface, at, {at.x, at.y, at.x + r.right, origin.y + client.bottom - client.top});
  const gdi::BitmapFont& font = gdi::DialogFont();
  auto [text, letter] = ShownWithMnemonic(control);
  // Lines are at least one dialog base unit high, even when the font is shorter.
  int lineHeight = std::max(font.Height(), BaseUnits().y);
  int align = control->style & 0x3;
  int y = 0;
  for (const Line& line : WrapPixels(text, r.right, font)) {
    std::string piece = text.substr(line.start, line.length);
    int width = font.Width(piece.data(), static_cast<int>(piece.size()));
    int x = align == SS_CENTER ? (r.right - width) / 2 : align == SS_RIGHT ? r.right - width : 0;
    // Converts the whole-text mnemonic index to one within this line. A letter on another line
    // gives none here.
    size_t mnemonic = letter >= line.start && letter < line.start + line.length ? letter - line.start : std::string::npos;
    TextWithMnemonic(p, x, y, piece, mnemonic, font, TextColour(control, COLOR_WINDOWTEXT));
    y += lineHeight;
  }
}

// A sunken 3-D edge, two pixels wide.
void SunkenEdge(gdi::Painter& p, const RECT& r) {
  p.Bevel(r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
  p.Bevel({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kBlack, Sys(COLOR_BTNFACE));
}

constexpr int kEditMargin = 2;  // pixels between the field's edge and its text

// No border gives 0. A border is the two-pixel sunken edge in the 3-D look and a one-pixel frame
// otherwise. EditIndexAt uses the same inset, so clicks match what is drawn.
int EditInset(const Window* edit) {
  if (!(edit->style & WS_BORDER)) return 0;
  return ThreeDLook() ? 2 : 1;
}

// Keeps the caret in sight: the first character shown moves as little as it must.
void ScrollToCaret(Window* edit, const std::string& shown, int inner, const gdi::BitmapFont& font) {
  // First clamping firstShown to the caret scrolls back when the caret moves left. It then
  // advances one character at a time until the text from firstShown to the caret fits in inner - 1
  // pixels, which leaves a column for the caret.
  size_t caret = std::min(edit->caret, shown.size());
  size_t& first = edit->firstShown;
  first = std::min(first, caret);
  while (first < caret && font.Width(shown.data() + first, static_cast<int>(caret - first)) > inner - 1) ++first;
}

std::string EditShownText(const Window* edit) {
  // Password fields show one asterisk per character. Scrolling, caret placement and click mapping
  // all use this shown text.
  return (edit->style & ES_PASSWORD) ? std::string(edit->text.size(), '*') : edit->text;
}

void DrawEdit(Window* top, Window* edit) {
  gdi::Painter p = ControlPainter(top, edit);
  const gdi::BitmapFont& font = gdi::DialogFont();
  RECT r = p.Clip();
  int inset = EditInset(edit);
  p.Fill(r, Sys(COLOR_WINDOW));
  if (inset == 1) p.Frame(r, Sys(COLOR_WINDOWFRAME));
  if (inset == 2) SunkenEdge(p, r);
  RECT inner{r.left + inset + kEditMargin, r.top + inset, r.right - inset - 1, r.bottom - inset};
  bool focused = FocusSlot() == edit;
  std::string shown = EditShownText(edit);
  // Without the focus, the field always shows its text from the start.
  if (!focused) edit->firstShown = 0;
  ScrollToCaret(edit, shown, inner.right - inner.left, font);
  std::string visible = shown.substr(std::min(edit->firstShown, shown.size()));
  int y = inner.top + (inner.bottom - inner.top - font.Height()) / 2;
  COLORREF ink = TextColour(edit, COLOR_WINDOWTEXT);
  // With replaceOnType the whole text counts as selected. The highlight covers the visible text,
  // clipped to the inner area, and the caret is drawn at its end.
  bool selected = focused && edit->replaceOnType && !shown.empty();
  if (selected) {
    int width = font.Width(visible.data(), static_cast<int>(visible.size()));
    p.Fill(gdi::Intersection({inner.left, y, inner.left + width, y + font.Height()}, inner), Sys(COLOR_HIGHLIGHT));
    ink = Sys(COLOR_HIGHLIGHTTEXT);
  }
  p.Text(inner.left, y, visible, font, ink, inner);
  if (focused) {
    size_t caret = std::min(edit->caret, shown.size());
    int x = inner.left + font.Width(shown.data() + edit->firstShown, static_cast<int>(caret - edit->firstShown));
    if (selected) x = inner.left + font.Width(visible.data(), static_cast<int>(visible.size()));
    p.Fill({x, y, x + 1, y + font.Height()}, Sys(COLOR_WINDOWTEXT));
  }
}

// Whether a push button shows as the default one: the focused push button
// does, else the dialog's default button while no other push button has the focus.
bool LooksDefault(const Window* button) {
  const Window* focus = FocusSlot();
  // Another push button with the focus under the same parent takes the default look away from the
  // BS_DEFPUSHBUTTON button.
  bool focusOnPush = focus && IsPushButton(focus) && focus->parent == button->parent;
  if (focusOnPush) return focus == button;
  return ButtonType(button) == BS_DEFPUSHBUTTON;
}

void DrawPushButton(Window* top, Window* button) {
  gdi::Painter p = ControlPainter(top, button);
  const gdi::BitmapFont& font = gdi::DialogFont();
  RECT r = p.Clip();
  bool isDefault = LooksDefault(button), pressed = button->pressed;
  p.Fill(r, FaceColour());
  RECT face = r;
  if (ThreeDLook()) {
    // In the 3-D look the default button gets an extra black ring, and the face shrinks by one
    // pixel on each side inside it.
    if (isDefault) {
      p.Frame(face, kBlack);
      face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    }
    // A pressed button is flat inside a shadow-coloured frame. An unpressed one gets two nested
    // bevels for a raised edge.
    if (pressed) {
      p.Frame(face, Sys(COLOR_BTNSHADOW));
      p.Fill({face.left + 1, face.top + 1, face.right - 1, face.bottom - 1}, Sys(COLOR_BTNFACE));
    } else {
      p.Fill(face, Sys(COLOR_BTNFACE));
      p.Bevel(face, Sys(COLOR_BTNHIGHLIGHT), kBlack);
      p.Bevel({face.left + 1, face.top + 1, face.right - 1, face.bottom - 1}, Sys(COLOR_BTNFACE),
              Sys(COLOR_BTNSHADOW));
    }
  } else {
    // A black outline with its corners left out, one pixel thicker on the default button.
    p.Frame(face, kBlack);
    // Painting the four corner pixels in the background colour gives the outline its rounded look.
    for (POINT corner : {POINT{face.left, face.top}, POINT{face.right - 1, face.top}, POINT{face.left, face.bottom - 1},
                         POINT{face.right - 1, face.bottom - 1}})
      p.Pixel(corner.x, corner.y, FaceColour());
    face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    if (isDefault) {
      p.Frame(face, kBlack);
      face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    }
    p.Fill(face, Sys(COLOR_BTNFACE));
    if (pressed) {
      p.Fill({face.left, face.top, face.right, face.top + 1}, Sys(COLOR_BTNSHADOW));
      p.Fill({face.left, face.top, face.left + 1, face.bottom}, Sys(COLOR_BTNSHADOW));
    } else {
      // Two nested one-pixel bevels make a raised edge two pixels wide.
      for (int i = 0; i < 2; ++i) {
        RECT edge{face.left + i, face.top + i, face.right - i, face.bottom - i};
        p.Bevel(edge, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
      }
    }
  }
  auto [text, letter] = ShownWithMnemonic(button);
  int width = font.Width(text.data(), static_cast<int>(text.size()));
  // The text is centred and moves one pixel right and down while the button is pressed.
  int x = (r.left + r.right - width) / 2 + (pressed ? 1 : 0);
  int y = (r.top + r.bottom - font.Height()) / 2 + (pressed ? 1 : 0);
  TextWithMnemonic(p, x, y, text, letter, font, TextColour(button, COLOR_BTNTEXT));
  // The focus is shown as a dotted rectangle around the text, not around the button.
  if (FocusSlot() == button) p.DottedFrame({x - 2, y - 1, x + width + 2, y + font.Height() + 1}, kBlack);
}

void DrawCheckBox(Window* top, Window* box) {
  gdi::Painter p = ControlPainter(top, box);
  const gdi::BitmapFont& font = gdi::DialogFont();
  RECT r = p.Clip();
  // The square is 13 pixels at 96 dpi, scaled with the screen dpi and capped at the control's
  // height: 120 dpi gives 13 * 120 / 96 = 16.
  int size = std::min(13 * machine::ScreenDpi() / 96, r.bottom);
  int top0 = (r.bottom - size) / 2;
  RECT square{0, top0, size, top0 + size};
  p.Fill(square, Sys(COLOR_WINDOW));
  COLORREF mark = IsWindowEnabled(box->handle) ? Sys(COLOR_WINDOWTEXT) : Sys(COLOR_GRAYTEXT);
  if (ThreeDLook()) {
    SunkenEdge(p, square);
    if (box->checked)  // a tick
      for (int dy = 0; dy < 3; ++dy) {
        int left = square.left + 3, bottom = square.bottom - 5 + dy;
        p.Line(left, bottom - 2, left + 2, bottom, mark);
        p.Line(left + 2, bottom, left + 6, bottom - 4, mark);
      }
  } else {
    p.Frame(square, kBlack);
    if (box->checked) {  // a cross from corner to corner
      p.Line(square.left + 1, square.top + 1, square.right - 2, square.bottom - 2, mark);
      p.Line(square.left + 1, square.bottom - 2, square.right - 2, square.top + 1, mark);
    }
  }
  auto [text, letter] = ShownWithMnemonic(box);
  int x = size + 4, y = (r.bottom - font.Height()) / 2;
  // The label strip, from two pixels left of the text to the right edge, is filled with the dialog
  // background before the text is drawn.
  p.Fill({x - 2, 0, r.right, r.bottom}, FaceColour());
  TextWithMnemonic(p, x, y, text, letter, font, TextColour(box, COLOR_WINDOWTEXT));
  // An empty label gets no focus rectangle.
  if (FocusSlot() == box && !text.empty()) {
    int width = font.Width(text.data(), static_cast<int>(text.size()));
    p.DottedFrame({x - 2, y - 1, x + width + 2, y + font.Height() + 1}, kBlack);
  }
}

// The icons of message boxes, drawn 32 by 32 pixels from shapes.
void FilledCircle(gdi::Painter& p, int cx, int cy, int radius, COLORREF fill, COLORREF outline) {
  for (int y = -radius; y <= radius; ++y)
    for (int x = -radius; x <= radius; ++x) {
      // Pixels in the outermost one-pixel ring, where the squared distance exceeds (radius - 1)
      // squared, take the outline colour; the rest take the fill.
      int d = x * x + y * y;
      if (d <= radius * radius) p.Pixel(cx + x, cy + y, d > (radius - 1) * (radius - 1) ? outline : fill);
    }
}

void BigGlyph(gdi::Painter& p, int cx, int cy, char c, COLORREF color) {
  const gdi::BitmapFont& font = gdi::fonts::Sans14;
  std::string text(1, c);
  // The glyph is centred on cx, cy.
  int width = font.Width(text.data(), 1);
  // Twice, one pixel apart: a bold letter.
  for (int dx = 0; dx < 2; ++dx) p.Text(cx - width / 2 + dx, cy - font.Height() / 2, text, font, color);
}

void DrawIcon(gdi::Painter& p, UINT type, int x, int y) {
  // A COLORREF keeps red in its low byte, so 0x0000FF is red and 0xFF0000 is blue.
  constexpr COLORREF kRed = 0x0000FF, kYellow = 0x00FFFF, kBlue = 0xFF0000;
  int cx = x + 16, cy = y + 16;
  // Bits 4 to 7 of the message box type choose the icon. Any other value draws nothing.
  switch (type & 0xF0) {
    case MB_ICONHAND:
      FilledCircle(p, cx, cy, 15, kRed, kBlack);
      // Each diagonal is drawn three times, shifted one pixel sideways, so the cross is thick.
      for (int d = -1; d <= 1; ++d) {
        p.Line(cx - 7 + d, cy - 7, cx + 7 + d, cy + 7, kWhite);
        p.Line(cx - 7 + d, cy + 7, cx + 7 + d, cy - 7, kWhite);
      }
      break;
    case MB_ICONQUESTION:
      FilledCircle(p, cx, cy, 15, kWhite, kBlack);
      BigGlyph(p, cx, cy, '?', kBlue);
      break;
    case MB_ICONEXCLAMATION:
      for (int row = 0; row < 30; ++row) {
        // The triangle widens by one pixel on each side every two rows. Row 0 is 3 pixels wide and
        // row 29 is 31 pixels wide, and each row has black end pixels.
        int half = row / 2 + 1;
        p.Fill({cx - half, y + 1 + row, cx + half + 1, y + 2 + row}, kYellow);
        p.Pixel(cx - half, y + 1 + row, kBlack);
        p.Pixel(cx + half, y + 1 + row, kBlack);
      }
      p.Fill({cx - 15, y + 30, cx + 17, y + 31}, kBlack);
      BigGlyph(p, cx + 1, cy + 4, '!', kBlack);
      break;
    case MB_ICONASTERISK:
      FilledCircle(p, cx, cy, 15, kWhite, kBlack);
      BigGlyph(p, cx, cy, 'i', kBlue);
      break;
    default: break;
  }
}

bool IsBoxIcon(const Window* top, const Window* control) {
  // Only statics in a message box, with id 0xFFFF and one of the four marker texts, are drawn as
  // icons instead of text.
  if (!top->isMessageBox || control->kind != ControlKind::Static || control->id != kBoxIconId) return false;
  return control->text == "(X)" || control->text == "(?)" || control->text == "(!)" || control->text == "(i)";
}

void DrawControl(Window* top, Window* control) {
  switch (control->kind) {
    case ControlKind::Static:
      if (IsBoxIcon(top, control)) {
        POINT origin = ClientOriginInSurface(top);
        RECT r = RectInTop(control);
        // The icon's painter is clipped only by the surface and starts 2 pixels left of and 4
        // pixels above the static, so the 32-pixel icon may extend past the static's rectangle.
        gdi::Painter p(*top->surface, origin, {0, 0, top->surface->width, top->surface->height});
        DrawIcon(p, top->boxType, r.left - 2, r.top - 4);
      } else {
        DrawStatic(top, control);
      }
      break;
    case ControlKind::Edit: DrawEdit(top, control); break;
    case ControlKind::Button:
      // Every button that is not a push button is drawn as a check box.
      if (IsPushButton(control))
        DrawPushButton(top, control);
      else
        DrawCheckBox(top, control);
      break;
    default: break;
  }
}

// The box at the caption's left (Windows 3.1: the system menu) or right
// (3-D look: the close button), in surface pixels.
RECT CloseBox(const Window* top) {
  // The result is relative to the window's top-left corner in surface pixels. In the flat look it
  // is a caption-sized square at the left, so frame 4 and caption 20 give (4,4,23,23). HitWindow
  // uses the same rectangle for clicks.
  int frame = FrameWidth(), caption = CaptionHeight();
  int width = top->rect.right - top->rect.left;
  if (ThreeDLook()) return {width - frame - caption + 1, frame + 2, width - frame - 2, frame + caption - 3};
  return {frame, frame, frame + caption - 1, frame + caption - 1};
}

void DrawFrame(Window* top, bool active) {
  gdi::Surface& s = *top->surface;
  gdi::Painter p(s, {0, 0}, {0, 0, s.width, s.height});
  RECT all{0, 0, s.width, s.height};
  int frame = FrameWidth(), caption = CaptionHeight();
  if (ThreeDLook()) {
    p.Fill(all, Sys(COLOR_BTNFACE));
    p.Bevel(all, Sys(COLOR_BTNFACE), kBlack);
    p.Bevel({1, 1, s.width - 1, s.height - 1}, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
  } else {
    // The flat look fills the whole surface with the border colour and draws an outer frame line
    // and one at the inner edge of the border. PaintWindowPixels then paints the client area over
    // it.
    p.Fill(all, active ? Sys(COLOR_ACTIVECAPTION) : Sys(COLOR_INACTIVEBORDER));
    p.Frame(all, Sys(COLOR_WINDOWFRAME));
    p.Frame({frame - 1, frame - 1, s.width - frame + 1, s.height - frame + 1}, Sys(COLOR_WINDOWFRAME));
  }
  if (!(top->style & WS_CAPTION)) return;
  RECT bar{frame, frame, s.width - frame, frame + caption - 1};
  const gdi::BitmapFont& font = gdi::DialogFont();
  COLORREF barColour = active ? Sys(COLOR_ACTIVECAPTION) : Sys(COLOR_INACTIVECAPTION);
  COLORREF ink = active ? Sys(COLOR_CAPTIONTEXT) : Sys(COLOR_INACTIVECAPTIONTEXT);
  p.Fill(bar, barColour);
  // The flat look separates the caption from the client area with a one-pixel frame-coloured line.
  if (!ThreeDLook()) p.Fill({frame, bar.bottom, s.width - frame, bar.bottom + 1}, Sys(COLOR_WINDOWFRAME));
  RECT box = CloseBox(top);
  bool menu = (top->style & WS_SYSMENU) != 0;
  int textLeft = bar.left + 4, textRight = bar.right - 4;
  if (menu && ThreeDLook()) {
    // The close button: a small raised button with a cross.
    p.Fill(box, Sys(COLOR_BTNFACE));
    p.Bevel(box, Sys(COLOR_BTNHIGHLIGHT), kBlack);
    p.Bevel({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, Sys(COLOR_BTNFACE), Sys(COLOR_BTNSHADOW));
    int cx = (box.left + box.right) / 2 - 1, cy = (box.top + box.bottom) / 2 - 1;
    // Each diagonal of the cross is drawn twice, one pixel apart.
    for (int d = 0; d < 2; ++d) {
      p.Line(cx - 3 + d, cy - 3, cx + 3 + d, cy + 3, kBlack);
      p.Line(cx - 3 + d, cy + 3, cx + 3 + d, cy - 3, kBlack);
    }
    textRight = box.left - 2;
  } else if (menu) {
    // The system menu box: grey, with a bar like a hyphen.
    p.Fill(box, Sys(COLOR_BTNFACE));
    p.Fill({box.right, box.top, box.right + 1, box.bottom}, Sys(COLOR_WINDOWFRAME));
    int mid = (box.top + box.bottom) / 2;
    p.Fill({box.left + 3, mid - 1, box.right - 2, mid + 1}, kWhite);
    p.Fill({box.left + 4, mid + 1, box.right - 1, mid + 2}, kBlack);
    p.Fill({box.right - 2, mid, box.right - 1, mid + 2}, kBlack);
    textLeft = box.right + 4;
  }
  std::string title = top->text;
  // The title is cut one character at a time from its end until it fits, with no ellipsis.
  while (!title.empty() && font.Width(title.data(), static_cast<int>(title.size())) > textRight - textLeft)
    title.pop_back();
  int width = font.Width(title.data(), static_cast<int>(title.size()));
  // The 3-D look left-aligns the title. The flat look centres it, but never left of textLeft.
  int x = ThreeDLook() ? textLeft : std::max(textLeft, (bar.left + bar.right - width) / 2);
  int y = bar.top + (bar.bottom - bar.top - font.Height()) / 2;
  p.Text(x, y, title, font, ink, {textLeft, bar.top, textRight, bar.bottom});
  if (ThreeDLook()) p.Text(x + 1, y, title, font, ink, {textLeft, bar.top, textRight, bar.bottom});  // bold
}

}  // namespace

bool ThreeDLook() {
  // Any version word other than 0x0A03 gives the 3-D look. For 0x0A03 the recorded Ctl3d calls are
  // replayed in order, and the last of Ctl3dAutoSubclass or Ctl3dUnregister wins: {AutoSubclass,
  // Unregister} is flat and {Unregister, AutoSubclass} is 3-D.
  if (machine::VersionWord() != 0x0A03) return true;  // Windows 95 draws every dialog in 3-D
  const auto& calls = kernel::Ctl3dCalls();
  bool registered = false;
  for (const auto& call : calls) {
    if (call == "Ctl3dAutoSubclass") registered = true;
    if (call == "Ctl3dUnregister") registered = false;
  }
  return registered;
}

void PaintWindowPixels(Window* top, bool active) {
  if (!top || !top->surface) return;
  HWND handle = top->handle;
  int width = top->rect.right - top->rect.left, height = top->rect.bottom - top->rect.top;
  // The surface is reset to the window's size and filled with the face colour, then the frame, the
  // client background and each visible child are painted in child-list order.
  top->surface->Reset(width, height, FaceColour());
  DrawFrame(top, active);
  RECT client = ClientRectOnScreen(top);
  POINT origin = ClientOriginInSurface(top);
  gdi::Painter whole(*top->surface, {0, 0}, {0, 0, width, height});
  whole.Fill({origin.x, origin.y, origin.x + client.right - client.left, origin.y + client.bottom - client.top},
             FaceColour());
  // The loop walks a copy of the child handles and looks up the top window again after each child.
  // A WM_PAINT handler may change the list or destroy windows, and painting stops if the top
  // window has gone.
  std::vector<HWND> order;
  for (auto* child : top->children) order.push_back(child->handle);
  for (HWND childHandle : order) {
    Window* child = Find(childHandle);
    top = Find(handle);
    if (!top) return;
    if (!child || !IsWindowVisible(childHandle)) continue;
    if (child->kind == ControlKind::Custom) {
      // A bordered custom control gets its one-pixel frame drawn here, just outside its rectangle.
      // Its contents come from its own WM_PAINT, sent with needsPaint set.
      if (child->style & WS_BORDER) {
        RECT r = RectInTop(child);
        gdi::Painter p(*top->surface, origin, {0, 0, width, height});
        p.Frame({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, Sys(COLOR_WINDOWFRAME));
      }
      child->needsPaint = true;
      SendMessage(childHandle, WM_PAINT, 0, 0);
    } else {
      DrawControl(top, child);
      // Standard controls are drawn directly from their records, so nothing remains for them to
      // paint.
      child->needsPaint = false;
    }
  }
  // The top window's flag is cleared only if it still exists after its children's WM_PAINT
  // handlers.
  if (Window* again = Find(handle)) again->needsPaint = false;
}

FramePart HitWindow(const Window* top, POINT screen) {
  const RECT& r = top->rect;
  // The checks run in a fixed order: outside, client, close box (only with WS_SYSMENU), the
  // caption band across the whole width, and then border. Right and bottom edges are exclusive.
  if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) return FramePart::Outside;
  RECT client = ClientRectOnScreen(top);
  if (screen.x >= client.left && screen.x < client.right && screen.y >= client.top && screen.y < client.bottom)
    return FramePart::Client;
  POINT inSurface{screen.x - r.left, screen.y - r.top};
  RECT box = CloseBox(top);
  if ((top->style & WS_SYSMENU) && inSurface.x >= box.left && inSurface.x < box.right && inSurface.y >= box.top &&
      inSurface.y < box.bottom)
    return FramePart::Close;
  if ((top->style & WS_CAPTION) && inSurface.y >= FrameWidth() && inSurface.y < FrameWidth() + CaptionHeight())
    return FramePart::Caption;
  return FramePart::Border;
}

size_t EditIndexAt(Window* edit, int x) {
  const gdi::BitmapFont& font = gdi::DialogFont();
  std::string shown = EditShownText(edit);
  int pen = EditInset(edit) + kEditMargin;
  // x is in the edit's own coordinates. Counting starts at the first shown character, with the pen
  // just inside the inset and margin.
  size_t index = std::min(edit->firstShown, shown.size());
  // The caret goes to the gap nearest the click.
  while (index < shown.size()) {
    int advance = font.Of(static_cast<unsigned char>(shown[index])).advance;
    // The click stops before a glyph when it lies left of that glyph's middle. With the pen at 3
    // and an advance of 6, x = 5 keeps this index and x = 6 moves past the glyph.
    if (x < pen + advance / 2) break;
    pen += advance;
    ++index;
  }
  return index;
}

}  // namespace user
