// MessageBox: a modal window with the text, the icon and the buttons of its
// type, laid out in character cells. The button labels are those of a German
// system, the language of the program's own texts.
#include <algorithm>

#include "gdi/canvas.h"
#include "screen/session.h"
#include "user/render.h"
#include "user/window_manager.h"

namespace user {
namespace {

// A button's command id, which becomes the box's answer when it is clicked, and its label, in
// which "&" marks the mnemonic letter.
struct BoxButton {
  int id;
  const char* label;
};

// The low four bits of the type pick the button set, and any value not listed, MB_OK included,
// gives a single OK button. The vector's order is the left-to-right order, and MessageBox indexes
// it with the default-button bits.
std::vector<BoxButton> ButtonsOf(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Abbrechen"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abbrechen"}, {IDRETRY, "&Wiederholen"}, {IDIGNORE, "&Ignorieren"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Ja"}, {IDNO, "&Nein"}, {IDCANCEL, "Abbrechen"}};
    case MB_YESNO: return {{IDYES, "&Ja"}, {IDNO, "&Nein"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Wiederholen"}, {IDCANCEL, "Abbrechen"}};
    default: return {{IDOK, "OK"}};
  }
}

// Bits 4 to 7 of the type pick the icon text. A null result means no icon, and MessageBox then
// starts the text in column 2 instead of column 7.
const char* IconOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONHAND: return "(X)";
    case MB_ICONQUESTION: return "(?)";
    case MB_ICONEXCLAMATION: return "(!)";
    case MB_ICONASTERISK: return "(i)";
    default: return nullptr;
  }
}

constexpr int kTextWidth = 56;  // cells per line of box text
// Button sizes are in character cells. Three buttons take 3 * (12 + 2) - 2 = 40 cells, with no gap
// after the last.
constexpr int kButtonWidth = 12;
constexpr int kButtonGap = 2;
// The icon and the text are given this id so that BoxProc can tell them apart from the buttons.
constexpr int kBoxStaticId = 0xFFFF;

// A WM_COMMAND whose id names an existing child other than the statics ends the box with that id
// as its answer. Every WM_COMMAND on a known box reports TRUE, and all other messages report
// FALSE.
BOOL BoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  Window* box = Find(handle);
  if (!box) return FALSE;
  int id = wParam;
  if (GetDlgItem(handle, id) && id != kBoxStaticId) {
    EndDialog(handle, id);
  } else if (id == IDCANCEL && (box->boxType & 0x0F) == MB_OK) {
    EndDialog(handle, IDOK);  // Esc closes a box that offers only OK
  }
  return TRUE;
}

// Cells become pixels through the base units. With units of 8 by 16, CellRect(2, 1, 3, 1) is {16,
// 16, 40, 32}.
RECT CellRect(int column, int row, int columns, int rows) {
  POINT base = BaseUnits();
  return {column * base.x, row * base.y, (column + columns) * base.x, (row + rows) * base.y};
}

}  // namespace
}  // namespace user

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace user;
  // The box is owned by the owner's top-level window. An unknown or null owner gives no owner.
  Window* ownerWindow = TopLevelOf(Find(owner));
  HWND ownerHandle = ownerWindow ? ownerWindow->handle : nullptr;
  std::string body = text ? text : "";
  auto lines = WrapText(body, kTextWidth);
  const char* icon = IconOf(type);
  auto buttons = ButtonsOf(type);
  int textColumn = icon ? 7 : 2;
  int widest = 0;
  for (const auto& line : lines) widest = std::max(widest, static_cast<int>(line.size()));
  int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
  // Two buttons need 26 + 4 = 30 columns. A 40-character line without an icon needs 2 + 40 + 2 =
  // 44. The box is never narrower than 24.
  int columns = std::max({textColumn + widest + 2, buttonsWidth + 4, 24});
  int textRows = std::max(1, static_cast<int>(lines.size()));
  // On a screen of pixels the icon is 32 pixels high and the buttons are
  // taller than a line of text: both need a second row.
  bool pixels = gdi::DrawsPixels();
  if (pixels && icon) textRows = std::max(textRows, 2);
  // The rows are: a margin row, the text rows, a blank row, the button row at textRows + 2, and a
  // bottom margin row.
  int rows = textRows + 4;

  POINT base = BaseUnits();
  int width = columns * base.x, height = rows * base.y;
  int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  Window* box = CreateWindowRecord("#32770", caption ? caption : "Fehler",
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                   {left, top, left + width, top + height}, nullptr, ownerWindow, 0);
  // If the box cannot be created, the caller gets 0, which no button returns.
  if (!box) return 0;
  HWND handle = box->handle;
  box->dialogProc = BoxProc;
  box->isMessageBox = true;
  box->boxType = type;
  box->boxText = body;
  // Only the handle is held across the creation of windows. The parent record is looked up afresh
  // for each child, and box is looked up again after the loop.
  auto addChild = [&](const char* className, const std::string& label, DWORD style, RECT rect, int id) {
    return CreateWindowRecord(className, label, WS_CHILD | WS_VISIBLE | style, rect, Find(handle), nullptr, id);
  };
  if (icon) addChild("STATIC", icon, SS_LEFT | SS_NOPREFIX, CellRect(2, 1, 3, 1), kBoxStaticId);
  addChild("STATIC", body, SS_LEFT | SS_NOPREFIX, CellRect(textColumn, 1, columns - textColumn - 1, textRows),
           kBoxStaticId);
  // Bits 8 to 11 choose the default button, clamped to the last one. MB_DEFBUTTON2 (0x100) gives
  // index 1, and a third default with only OK and Cancel falls back to Cancel.
  size_t defaultIndex = std::min<size_t>((type >> 8) & 0x0F, buttons.size() - 1);
  // The button row is centred. With 30 columns and 26 cells of buttons, it starts at column 2.
  int buttonColumn = (columns - buttonsWidth) / 2;
  Window* defaultButton = nullptr;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD style = WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    int column = buttonColumn + static_cast<int>(i) * (kButtonWidth + kButtonGap);
    RECT place = CellRect(column, textRows + 2, kButtonWidth, 1);
    // On pixels each button grows by a third of a row above and below, still centred on its row.
    if (pixels) place.top -= base.y / 3, place.bottom += base.y / 3;
    Window* button = addChild("BUTTON", buttons[i].label, style, place, buttons[i].id);
    if (i == defaultIndex) defaultButton = button;
  }
  box = Find(handle);
  box->defaultId = buttons[defaultIndex].id;
  box->style |= WS_VISIBLE;

  ModalGuard guard{handle, ownerHandle, ownerHandle && IsWindowEnabled(ownerHandle)};
  // Only an owner that was enabled is disabled here. The guard carries that fact past the modal
  // loop.
  if (guard.ownerWasEnabled) EnableWindow(ownerHandle, FALSE);
  if (defaultButton) SetFocus(defaultButton->handle);
  screen::BoxOpened(box);
  RunModalLoop(Find(handle));
  // The box may be gone after the loop, so it is found again. A missing box answers 0 and is not
  // recorded.
  box = Find(handle);
  int answer = box ? box->result : 0;
  if (box) screen::RecordBox(box, answer);
  return answer;
}
