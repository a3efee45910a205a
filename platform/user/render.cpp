// The look of the standard controls, one character per cell:
//   static text   word-wrapped in its rectangle, left, centred or right
//   edit          [text      ]  (asterisks for a password field)
//   push button   [  Label  ]   default push button  <  Label  >
//   check box     [x] Label  /  [ ] Label
// Mnemonic markers ("&") are not shown.
#include "user/render.h"

#include "gdi/canvas.h"

namespace user {
namespace {

gdi::CellRange CellsOfControl(Window* control) {
  Window* top = TopLevelOf(control);
  RECT topClient = ClientRectOnScreen(top);
  RECT client = ClientRectOnScreen(control);
  return gdi::CellsOf({client.left - topClient.left, client.top - topClient.top, client.right - topClient.left,
                       client.bottom - topClient.top});
}

void PutText(gdi::Canvas& canvas, int column, int row, const std::string& text, int limitColumn) {
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < limitColumn; ++i)
    canvas.Put(column + static_cast<int>(i), row, text[i], false);
}

void Blank(gdi::Canvas& canvas, const gdi::CellRange& cells) {
  for (int row = cells.top; row < cells.bottom; ++row)
    for (int column = cells.left; column < cells.right; ++column) canvas.Put(column, row, ' ', false);
}

// The rows a static's text may fill: its own, then those below it that no
// other visible control reaches into. One character per cell is wider than
// the platform's proportional fonts, so a text may wrap into more lines than
// its rectangle was made for; they run on rather than be lost.
int TextRowsEnd(Window* control, const gdi::CellRange& cells, int canvasRows) {
  Window* parent = control->parent;
  int end = cells.bottom;
  for (; end < canvasRows && parent; ++end) {
    for (Window* other : parent->children) {
      if (other == control || !IsWindowVisible(other->handle)) continue;
      gdi::CellRange c = CellsOfControl(other);
      if (!c.Empty() && c.top <= end && end < c.bottom && c.left < cells.right && cells.left < c.right) return end;
    }
  }
  return end;
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      size_t wordEnd = paragraph.find(' ', i);
      if (wordEnd == std::string::npos) wordEnd = paragraph.size();
      std::string word = paragraph.substr(i, wordEnd - i);
      std::string candidate = line.empty() ? word : line + " " + word;
      if (static_cast<int>(candidate.size()) <= width) {
        line = candidate;
      } else {
        if (!line.empty()) lines.push_back(line);
        // A word longer than the line is cut into pieces.
        while (static_cast<int>(word.size()) > width) {
          lines.push_back(word.substr(0, width));
          word = word.substr(width);
        }
        line = word;
      }
      i = wordEnd + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void DrawStandardControl(Window* control) {
  Window* top = TopLevelOf(control);
  if (!top->canvas || top == control) return;
  gdi::Canvas& canvas = *top->canvas;
  gdi::CellRange cells = CellsOfControl(control);
  if (cells.Empty()) return;
  int width = cells.right - cells.left;
  Blank(canvas, cells);
  std::string text = ShownText(control);
  switch (control->kind) {
    case ControlKind::Static: {
      auto lines = WrapText(text, width);
      int align = control->style & 0x3;  // SS_LEFT, SS_CENTER, SS_RIGHT
      int rowsEnd = TextRowsEnd(control, cells, canvas.rows);
      Blank(canvas, {cells.left, cells.bottom, cells.right, rowsEnd});  // what a longer text ran on into
      for (int i = 0; i < static_cast<int>(lines.size()) && cells.top + i < rowsEnd; ++i) {
        int pad = width - static_cast<int>(lines[i].size());
        int column = cells.left + (align == SS_CENTER ? pad / 2 : align == SS_RIGHT ? pad : 0);
        PutText(canvas, column, cells.top + i, lines[i], cells.right);
      }
      break;
    }
    case ControlKind::Edit: {
      std::string shown = (control->style & ES_PASSWORD) ? std::string(control->text.size(), '*') : control->text;
      canvas.Put(cells.left, cells.top, '[', false);
      PutText(canvas, cells.left + 1, cells.top, shown, cells.right - 1);
      canvas.Put(cells.right - 1, cells.top, ']', false);
      break;
    }
    case ControlKind::Button: {
      int type = control->style & 0x0F;
      int row = cells.top + (cells.bottom - cells.top - 1) / 2;
      if (type == BS_AUTOCHECKBOX || type == 0x02) {  // BS_CHECKBOX too
        PutText(canvas, cells.left, row, control->checked ? "[x] " : "[ ] ", cells.right);
        PutText(canvas, cells.left + 4, row, text, cells.right);
      } else {
        bool isDefault = type == BS_DEFPUSHBUTTON;
        canvas.Put(cells.left, row, isDefault ? '<' : '[', false);
        canvas.Put(cells.right - 1, row, isDefault ? '>' : ']', false);
        int inner = width - 2;
        int column = cells.left + 1 + (inner - static_cast<int>(text.size())) / 2;
        if (column < cells.left + 1) column = cells.left + 1;
        PutText(canvas, column, row, text, cells.right - 1);
      }
      break;
    }
    default:
      break;
  }
}

void RenderWindow(Window* top) {
  if (!top || !top->canvas) return;
  RECT client = ClientRectOnScreen(top);
  gdi::CellRange size = gdi::CellsOf({0, 0, client.right - client.left, client.bottom - client.top});
  top->canvas->Reset(size.right, size.bottom);
  HWND topHandle = top->handle;
  std::vector<HWND> order;
  for (auto* child : top->children) order.push_back(child->handle);
  for (HWND handle : order) {
    Window* child = Find(handle);
    if (!child || !IsWindowVisible(handle)) continue;
    if (child->kind == ControlKind::Custom) {
      child->needsPaint = true;
      SendMessage(handle, WM_PAINT, 0, 0);
    } else {
      DrawStandardControl(child);
      child->needsPaint = false;
    }
  }
  if (Window* again = Find(topHandle)) again->needsPaint = false;
}

}  // namespace user
