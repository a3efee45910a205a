/*
 * Composes the terminal screen's character picture from the window system's windows. Compose
 * renders each window in Z order into its canvas and places it in character cells by its client
 * position. It centres the whole group above a bottom bar, then draws frames and clients in that
 * order, so the last window is drawn on top and counts as the active one. A cell's style comes
 * first from the control under it and then from colours the program painted; edit fields, mnemonic
 * underlines and the text cursor are laid on top. TerminalColour maps a COLORREF to the nearest
 * palette index the terminal offers, and ControlAt maps a canvas cell back to a control.
 */
#include "screen/terminal/picture.h"

#include <algorithm>

#include "gdi/canvas.h"
#include "keyboard/codepages.h"
#include "screen/window_system.h"
#include "user/render.h"

namespace screen::terminal {
namespace {

// System colours the header does not name.
constexpr int COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_WINDOWFRAME = 6,
              COLOR_CAPTIONTEXT = 9, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19;

Style SystemStyle(int ink, int paper, bool marked = false) {
  Style style;
  style.ink = TerminalColour(GetSysColor(ink));
  style.paper = TerminalColour(GetSysColor(paper));
  // The reverse flag marks highlighted and active cells: focused buttons, the active caption and
  // the key bar.
  style.reverse = marked;
  return style;
}

// Ink and paper that the terminal would show alike get a contrasting ink.
Style Readable(Style style) {
  // If the count is zero, nothing changes. With fewer than 16 colours only the low three bits are
  // compared, so on an eight-colour terminal ink 9 on paper 1 counts as the same. Such a clash
  // gets ink 15 on papers 0 and 4 (mod 8) and ink 0 on any other paper.
  int colours = ColourCount();
  auto same = [&](int a, int b) { return colours >= 16 ? a == b : (a & 7) == (b & 7); };
  if (colours && same(style.ink, style.paper)) style.ink = (style.paper & 7) == 0 || (style.paper & 7) == 4 ? 15 : 0;
  return style;
}

// A character the terminal can show: the letter itself, or its base letter,
// or '?'.
char32_t Showable(char32_t c) {
  // A character the terminal can show is used as it is; otherwise its entry in the table below is
  // used, and failing both, '?'.
  if (CanShow(c)) return c;
  static const std::pair<char32_t, char32_t> kBase[] = {
      {U'ä', U'a'}, {U'ö', U'o'}, {U'ü', U'u'}, {U'Ä', U'A'}, {U'Ö', U'O'}, {U'Ü', U'U'}, {U'ß', U's'},
      {U'é', U'e'}, {U'è', U'e'}, {U'à', U'a'}, {U'─', U'-'}, {U'│', U'|'}, {U'┌', U'+'}, {U'┐', U'+'},
      {U'└', U'+'}, {U'┘', U'+'}, {U'■', U'-'}, {U'×', U'x'}, {U'…', U'.'}};
  for (const auto& [letter, base] : kBase)
    if (letter == c) return base;
  return U'?';
}

void PutText(Picture& picture, int row, int column, const std::u32string& text, const Style& style, int limit) {
  // Text stops before the column limit instead of wrapping, and cells outside the picture are
  // skipped but still use up their column.
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < limit; ++i)
    if (picture.Inside(row, column + static_cast<int>(i)))
      picture.At(row, column + static_cast<int>(i)) = Cell{Showable(text[i]), style};
}

std::u32string FromUtf8(const std::string& utf8) {
  std::u32string out;
  for (size_t pos = 0; pos < utf8.size();) out += codepage::DecodeUtf8(utf8, pos);
  return out;
}

std::u32string FromAnsi(const std::string& ansi) {
  std::u32string out;
  for (unsigned char c : ansi) out += codepage::AnsiToUnicode(c);
  return out;
}

// The control's client rectangle is made relative to its top-level window's client origin and then
// converted by gdi::CellsOf into canvas cells.
gdi::CellRange CellsOfControl(user::Window* control) {
  user::Window* top = user::TopLevelOf(control);
  RECT topClient = user::ClientRectOnScreen(top);
  RECT client = user::ClientRectOnScreen(control);
  return gdi::CellsOf({client.left - topClient.left, client.top - topClient.top, client.right - topClient.left,
                       client.bottom - topClient.top});
}

bool IsPushButton(const user::Window* control) {
  // The button type sits in the low four bits of the style.
  int type = control->style & 0x0F;
  return control->kind == user::ControlKind::Button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// Rounds toward minus infinity for positive b: -7 / 4 gives -2 here, where C++ division would give
// -1. This keeps windows left of or above the origin on the same cell grid.
int DivideDown(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// How each cell of a window's canvas looks: the colours of the control
// under it (edit fields, buttons, disabled controls, the focused button),
// then the colours the program painted itself (the meter).
std::vector<Style> CellStyles(user::Window* top) {
  const gdi::Canvas& canvas = *top->canvas;
  Style face = SystemStyle(COLOR_WINDOWTEXT, COLOR_BTNFACE);
  // Every cell starts with the face style; index is row * columns + column.
  std::vector<Style> styles(static_cast<size_t>(canvas.columns) * canvas.rows, face);
  auto fill = [&](const gdi::CellRange& cells, const Style& style) {
    // Cell ranges are clipped to the canvas, so controls reaching past it write nothing out of
    // bounds.
    for (int row = std::max(cells.top, 0); row < std::min(cells.bottom, canvas.rows); ++row)
      for (int column = std::max(cells.left, 0); column < std::min(cells.right, canvas.columns); ++column)
        styles[static_cast<size_t>(row) * canvas.columns + column] = style;
  };
  user::Window* focus = user::FocusSlot();
  // Children are styled in order, so a later control's style overwrites an earlier one where they
  // overlap.
  for (user::Window* control : top->children) {
    if (!IsWindowVisible(control->handle)) continue;
    gdi::CellRange cells = CellsOfControl(control);
    Style style = face;
    if (control->kind == user::ControlKind::Edit) {
      style = SystemStyle(COLOR_WINDOWTEXT, COLOR_WINDOW);
      cells.bottom = std::min(cells.bottom, cells.top + 1);  // drawn on its first row
    }
    if (control->kind == user::ControlKind::Button) style = SystemStyle(COLOR_BTNTEXT, COLOR_BTNFACE);
    // A disabled control keeps its paper but gets the gray ink and the dim flag.
    if (!IsWindowEnabled(control->handle)) {
      style.ink = TerminalColour(GetSysColor(COLOR_GRAYTEXT));
      style.dim = true;
    }
    // A focused button gets reversed highlight colours. A check box or radio button highlights
    // only its label: the range starts four cells further right, and its width is capped at the
    // length of the shown text.
    if (control == focus && control->kind == user::ControlKind::Button) {
      style = SystemStyle(COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, true);
      if (!IsPushButton(control)) {
        // A focused check box marks its label, not the whole line.
        cells.left += 4;
        cells.right = std::min(cells.right, cells.left + static_cast<int>(user::ShownText(control).size()));
      }
    }
    fill(cells, style);
  }
  // Colours the program painted win over the control styles cell by cell. A highlighted cell is
  // reversed, and if no paper was painted it takes the highlight colours.
  for (size_t at = 0; at < styles.size(); ++at) {
    Style& style = styles[at];
    if (canvas.paper[at] != gdi::kNoColor) style.paper = TerminalColour(canvas.paper[at]);
    if (canvas.ink[at] != gdi::kNoColor) style.ink = TerminalColour(canvas.ink[at]);
    if (canvas.highlight[at]) {
      style.reverse = true;
      if (canvas.paper[at] == gdi::kNoColor) style = SystemStyle(COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, true);
    }
  }
  return styles;
}

// An edit field's line, scrolled so that its caret is in sight; the focused
// field gets the text cursor, its selected text the highlight colours.
void DrawEditField(Picture& picture, user::Window* control, const Placement& place, const Style& fieldStyle,
                   size_t& firstShown) {
  gdi::CellRange cells = CellsOfControl(control);
  // One cell at each end of the field stays unused, so the text runs from the column after the
  // left edge to the column before the right edge.
  int inner = cells.right - cells.left - 2;
  if (inner <= 0) return;
  bool focused = control == user::FocusSlot();
  const std::string& text = control->text;
  size_t caret = std::min(control->caret, text.size());
  // firstShown is kept between pictures for each field and reset to 0 whenever the field is not
  // focused. The caret is then kept in [firstShown, firstShown + inner). For example, with inner
  // 10, caret 15 and firstShown 0, firstShown becomes 6 and the caret sits in the tenth shown
  // cell.
  if (!focused) firstShown = 0;
  if (caret < firstShown) firstShown = caret;
  if (caret >= firstShown + inner) firstShown = caret - inner + 1;
  firstShown = std::min(firstShown, text.size());
  // A password shows one '*' per character, so caret positions still line up with the shown text.
  std::string shown = (control->style & ES_PASSWORD) ? std::string(text.size(), '*') : text;
  shown = shown.substr(firstShown, inner);
  // Padding to the full width lets the field's paper cover all its cells.
  shown.resize(inner, ' ');
  Style style = fieldStyle;
  // A focused field that replaces its text on the next keystroke is drawn entirely in the
  // highlight colours, as if all its text were selected.
  if (focused && control->replaceOnType && !text.empty()) style = SystemStyle(COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, true);
  int row = place.clientTop + cells.top;
  PutText(picture, row, place.clientLeft + cells.left + 1, FromAnsi(shown), Readable(style),
          place.clientLeft + cells.right - 1);
  if (focused) {
    picture.cursorRow = row;
    // The text cursor is set only by the focused field; Compose clears it again for inactive
    // windows.
    picture.cursorColumn = place.clientLeft + cells.left + 1 + static_cast<int>(caret - firstShown);
  }
}

// The letter of a label or button that its "&" marks is underlined.
void UnderlineMnemonic(Picture& picture, user::Window* control, const Placement& place) {
  if (!user::Mnemonic(control) || control->kind == user::ControlKind::Edit) return;
  const std::string& text = control->text;
  size_t letter = std::string::npos;
  // shownAt counts the characters as they will be shown. "&&" consumes two characters but shows
  // one, and the first single '&' marks the letter after it. For "Save &As", letter is 5, the 'A'
  // of "Save As".
  for (size_t i = 0, shownAt = 0; i + 1 < text.size() && letter == std::string::npos; ++i, ++shownAt) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&')
      ++i;  // "&&" shows one "&"
    else
      letter = shownAt;
  }
  std::string shownText = user::ShownText(control);
  if (letter == std::string::npos || shownText.empty()) return;
  const gdi::Canvas& canvas = *user::TopLevelOf(control)->canvas;
  gdi::CellRange cells = CellsOfControl(control);
  // Each row of the control is searched for the shown text, starting at the control's left edge.
  // Only the first match that begins inside the control gets its letter underlined.
  for (int row = std::max(cells.top, 0); row < std::min(cells.bottom, canvas.rows); ++row) {
    std::string line = canvas.cells.substr(static_cast<size_t>(row) * canvas.columns, canvas.columns);
    size_t at = line.find(shownText, std::max(cells.left, 0));
    if (at == std::string::npos || static_cast<int>(at) >= cells.right) continue;
    int r = place.clientTop + row, c = place.clientLeft + static_cast<int>(at + letter);
    if (picture.Inside(r, c)) picture.At(r, c).style.underline = true;
    return;
  }
}

void DrawClient(Picture& picture, user::Window* top, const Placement& place, const PictureInput& input) {
  const gdi::Canvas& canvas = *top->canvas;
  std::vector<Style> styles = CellStyles(top);
  for (int row = 0; row < canvas.rows; ++row)
    for (int column = 0; column < canvas.columns; ++column) {
      int r = place.clientTop + row, c = place.clientLeft + column;
      if (!picture.Inside(r, c)) continue;
      size_t at = static_cast<size_t>(row) * canvas.columns + column;
      unsigned char byte = static_cast<unsigned char>(canvas.cells[at]);
      // Each canvas byte is read as an ANSI character, converted to Unicode, then reduced to
      // something the terminal can show.
      picture.At(r, c) = Cell{Showable(codepage::AnsiToUnicode(byte)), Readable(styles[at])};
    }
  for (user::Window* control : top->children) {
    if (!IsWindowVisible(control->handle)) continue;
    if (control->kind == user::ControlKind::Edit) {
      gdi::CellRange cells = CellsOfControl(control);
      // The field's colours are sampled from the canvas cell just inside its left edge, clamped
      // into the canvas; an empty canvas skips the field.
      int column = std::clamp(cells.left + 1, 0, std::max(canvas.columns - 1, 0));
      int row = std::clamp(cells.top, 0, std::max(canvas.rows - 1, 0));
      if (canvas.columns && canvas.rows)
        DrawEditField(picture, control, place, styles[static_cast<size_t>(row) * canvas.columns + column],
                      (*input.editScroll)[control->handle]);
    }
    UnderlineMnemonic(picture, control, place);
  }
}

void DrawFrame(Picture& picture, user::Window* top, const Placement& place, bool active) {
  Style frame = SystemStyle(COLOR_WINDOWFRAME, COLOR_BTNFACE);
  Style caption = active ? SystemStyle(COLOR_CAPTIONTEXT, COLOR_ACTIVECAPTION, true)
                         : SystemStyle(COLOR_INACTIVECAPTIONTEXT, COLOR_INACTIVECAPTION);
  frame = Readable(frame);
  caption = Readable(caption);
  // The top row becomes the caption bar and the bottom row and the sides become the box lines.
  // Interior cells are left as they are, for DrawClient to fill.
  for (int row = place.top; row < place.bottom; ++row)
    for (int column = place.left; column < place.right; ++column) {
      if (!picture.Inside(row, column)) continue;
      char32_t c = U' ';
      bool left = column == place.left, right = column == place.right - 1, bottom = row == place.bottom - 1;
      if (row == place.top) {
        picture.At(row, column) = Cell{U' ', caption};
        continue;
      }
      if (bottom) c = left ? U'└' : right ? U'┘' : U'─';
      else if (left || right) c = U'│';
      else continue;
      picture.At(row, column) = Cell{Showable(c), frame};
    }
  // The caption: the system menu box, then the title, centred.
  int width = place.right - place.left;
  if (top->style & WS_SYSMENU) PutText(picture, place.top, place.left, U"[■]", caption, place.right);
  std::u32string title = FromAnsi(top->text);
  // A title longer than the width minus 8 is cut to one character less and ended with "…". With
  // width 20, a 15-character title becomes 11 characters plus "…", placed from column left +
  // max(4, 4), clear of the three-cell "[■]" box.
  int room = width - 8;
  if (room > 0 && static_cast<int>(title.size()) > room) title = title.substr(0, room - 1) + U"…";
  int column = place.left + std::max(4, (width - static_cast<int>(title.size())) / 2);
  PutText(picture, place.top, column, title, caption, place.right);
}

}  // namespace

int TerminalColour(COLORREF color) {
  // The sixteen colours of a PC's text mode, as COLORREF (00BBGGRRh).
  static const COLORREF kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                        0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                        0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  // Palette entries are compared by squared distance over the three colour bytes. Only the first
  // eight are used on terminals with fewer than 16 colours. Ties go to the lower index, and
  // 0xC0C0C0 matches index 7 exactly.
  int count = ColourCount() >= 16 ? 16 : 8;
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      long d = static_cast<long>((color >> shift) & 0xFF) - static_cast<long>((kPalette[i] >> shift) & 0xFF);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

user::Window* ControlAt(user::Window* top, int canvasColumn, int canvasRow) {
  user::Window* hit = nullptr;
  // The last visible child containing the cell wins; the result is null when none contains it.
  for (user::Window* control : top->children) {
    if (!IsWindowVisible(control->handle)) continue;
    gdi::CellRange cells = CellsOfControl(control);
    if (canvasColumn >= cells.left && canvasColumn < cells.right && canvasRow >= cells.top && canvasRow < cells.bottom)
      hit = control;  // later controls lie on top
  }
  return hit;
}

Picture Compose(const PictureInput& input) {
  Picture picture;
  // The picture is at least one cell in each direction, so the bar row index is never negative.
  picture.columns = std::max(input.columns, 1);
  picture.rows = std::max(input.rows, 1);
  Style desktop = Readable(SystemStyle(COLOR_WINDOWTEXT, COLOR_BACKGROUND));
  picture.cells.assign(static_cast<size_t>(picture.columns) * picture.rows, Cell{U' ', desktop});

  // Every window is painted afresh, then placed by its position on the screen.
  std::vector<HWND> handles;
  for (user::Window* window : WindowsInZOrder()) handles.push_back(window->handle);
  POINT base = user::BaseUnits();
  int minLeft = 0, minTop = 0, maxRight = 0, maxBottom = 0;
  bool any = false;
  for (HWND handle : handles) {
    user::Window* window = user::Find(handle);
    if (!window) continue;
    user::RenderWindow(window);
    // The window is looked up again by handle after rendering, and skipped if it is gone or has no
    // canvas.
    window = user::Find(handle);
    if (!window || !window->canvas) continue;
    RECT client = user::ClientRectOnScreen(window);
    Placement place;
    place.window = handle;
    // Pixel positions are rounded to the nearest base unit: with base.x 8, client.left 12 gives
    // DivideDown(16, 8) = 2, and -5 gives DivideDown(-1, 8) = -1. The frame adds one cell on each
    // side of the client.
    place.clientLeft = DivideDown(client.left + base.x / 2, base.x);
    place.clientTop = DivideDown(client.top + base.y / 2, base.y);
    place.left = place.clientLeft - 1;
    place.top = place.clientTop - 1;
    place.right = place.clientLeft + window->canvas->columns + 1;
    place.bottom = place.clientTop + window->canvas->rows + 1;
    // The bounding box of every frame, started from the first window placed.
    if (!any || place.left < minLeft) minLeft = place.left;
    if (!any || place.top < minTop) minTop = place.top;
    if (!any || place.right > maxRight) maxRight = place.right;
    if (!any || place.bottom > maxBottom) maxBottom = place.bottom;
    any = true;
    picture.placements.push_back(place);
  }
  // The windows are shown together, centred in the room above the bar; a
  // terminal too small shows their top left part.
  int roomRows = std::max(picture.rows - 1, 1);
  int needColumns = maxRight - minLeft, needRows = maxBottom - minTop;
  picture.tooSmall = any && (needColumns > picture.columns || needRows > roomRows);
  // A group that fits is centred; one that does not is moved so its top-left corner lands at 0.
  // For 80 columns, a need of 40 and minLeft 10, shiftX is 10, so the group spans columns 20 to
  // 59.
  int shiftX = needColumns > picture.columns ? -minLeft : (picture.columns - needColumns) / 2 - minLeft;
  int shiftY = needRows > roomRows ? -minTop : (roomRows - needRows) / 2 - minTop;
  for (auto& place : picture.placements) {
    place.left += shiftX, place.right += shiftX, place.clientLeft += shiftX;
    place.top += shiftY, place.bottom += shiftY, place.clientTop += shiftY;
  }
  for (size_t i = 0; i < picture.placements.size(); ++i) {
    const Placement& place = picture.placements[i];
    user::Window* window = user::Find(place.window);
    if (!window) continue;
    bool active = i + 1 == picture.placements.size();
    DrawFrame(picture, window, place, active);
    // The cursor is cleared before and after each inactive window, so only a field of the last
    // window can leave it set.
    if (!active) picture.cursorRow = picture.cursorColumn = -1;
    DrawClient(picture, window, place, input);
    if (!active) picture.cursorRow = picture.cursorColumn = -1;
  }
  // The bar of keys, or the note that the terminal is too small.
  int bar = picture.rows - 1;
  Style barStyle = Readable(SystemStyle(COLOR_BTNTEXT, COLOR_BTNFACE, true));
  for (int column = 0; column < picture.columns; ++column) picture.At(bar, column) = Cell{U' ', barStyle};
  std::string text = input.keyHelp;
  // When the windows do not fit, the bar shows the needed size instead of the key help; the row
  // count adds one for the bar.
  if (picture.tooSmall)
    text = " Terminal zu klein: " + std::to_string(needColumns) + "x" + std::to_string(needRows + 1) +
           " Zeichen nötig, nur ein Teil ist zu sehen.";
  PutText(picture, bar, 0, FromUtf8(text), barStyle, picture.columns);
  // A cursor outside the picture or on the bar row is hidden by setting both coordinates to -1.
  if (!picture.Inside(picture.cursorRow, picture.cursorColumn) || picture.cursorRow == bar)
    picture.cursorRow = picture.cursorColumn = -1;
  return picture;
}

}  // namespace screen::terminal
