/*
 * Builds the extractor's two dialog templates as byte vectors in the Windows 3.x in-memory layout.
 * Each dialog is a fixed table of Item controls, which BuildTemplate serialises through Writer:
 * first the dialog header (style, item count, position and size, menu, class, caption, font), then
 * each control's fields in order. The stream generator fails the build unless the main template
 * comes to 388 bytes and the password template to 237, so any change to a text, a class or the
 * number of items must keep those totals.
 */
#include "dialog_templates.h"

#include <string>

namespace {

constexpr uint32_t DialogStyle = 0x90C800C4;  // popup, visible, caption, system menu, modal frame, set font, 3-D look
constexpr uint8_t ButtonClass = 0x80;
constexpr uint8_t EditClass = 0x81;
constexpr uint8_t StaticClass = 0x82;

struct Item {
  uint16_t x, y, cx, cy;
  uint16_t id;
  uint32_t style;
  uint8_t predefinedClass;  // 0 when className names the class
  const char* className;
  std::string text;  // Windows-1252
};

// Appends values low byte first: Word(0x1234) yields 34 12. Text copies the string's bytes and
// ends them with a NUL, so an empty string costs exactly one byte.
struct Writer {
  std::vector<uint8_t> bytes;
  void Byte(uint8_t v) { bytes.push_back(v); }
  void Word(uint16_t v) {
    Byte(v & 0xFF);
    Byte(v >> 8);
  }
  void Dword(uint32_t v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  void Text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    Byte(0);
  }
};

std::vector<uint8_t> BuildTemplate(uint16_t x, uint16_t y, uint16_t cx, uint16_t cy, const std::string& caption,
                                   const std::vector<Item>& items) {
  Writer w;
  w.Dword(DialogStyle);
  // The item count is a single byte, so the cast keeps only its low eight bits.
  w.Byte(static_cast<uint8_t>(items.size()));
  w.Word(x);
  w.Word(y);
  w.Word(cx);
  w.Word(cy);
  w.Text("");  // no menu
  w.Text("");  // the standard dialog class
  w.Text(caption);
  // The point size and the face name after it are present because DialogStyle includes the
  // set-font bit.
  w.Word(8);
  w.Text("MS Sans Serif");
  for (const Item& item : items) {
    w.Word(item.x);
    w.Word(item.y);
    w.Word(item.cx);
    w.Word(item.cy);
    w.Word(item.id);
    w.Dword(item.style);
    // A predefined class takes one byte (button 0x80, edit 0x81, static 0x82); otherwise the class
    // name follows as a NUL-terminated string, as for the "meter" control.
    if (item.predefinedClass)
      w.Byte(item.predefinedClass);
    else
      w.Text(item.className);
    w.Text(item.text);
    // A zero count of creation data ends each control.
    w.Byte(0);  // no extra bytes
  }
  return w.bytes;
}

}  // namespace

// Hex escapes such as "\xDC" are closed with an adjacent literal, because the letters that follow
// are hex digits and would otherwise be read as part of the escape.
std::vector<uint8_t> MainDialogTemplate() {
  const std::vector<Item> items = {
      {6, 6, 200, 24, 101, 0x50020080, StaticClass, nullptr, ""},
      {6, 30, 74, 8, 105, 0x50020000, StaticClass, nullptr, "Unzip-&Verzeichnis:"},
      {6, 39, 198, 12, 106, 0x50810080, EditClass, nullptr, ""},
      {152, 38, 54, 14, 115, 0x50010000, ButtonClass, nullptr, "&Durchsuchen..."},
      {6, 56, 161, 10, 102, 0x50010003, ButtonClass, nullptr, "Dateien ohne &Nachfrage \xDC" "berschreiben"},
      {6, 70, 166, 10, 111, 0x50010003, ButtonClass, nullptr, ""},
      {210, 6, 54, 14, 1, 0x50010001, ButtonClass, nullptr, "&Unzip"},
      {210, 24, 54, 14, 113, 0x50010000, ButtonClass, nullptr, "&Korvex starten"},
      {210, 42, 54, 14, 2, 0x50010000, ButtonClass, nullptr, "Sch&lie\xDF" "en"},
      {210, 78, 54, 14, 104, 0x50010000, ButtonClass, nullptr, "&Hilfe"},
      {210, 60, 54, 14, 112, 0x50010000, ButtonClass, nullptr, "&Info"},
      {17, 82, 153, 8, 103, 0x50020080, StaticClass, nullptr, ""},
      {0, 101, 230, 8, 109, 0x50020081, StaticClass, nullptr, ""},
      {6, 98, 218, 12, 201, 0x50800000, 0, "meter", ""},
  };
  // The empty caption writes a single NUL byte.
  return BuildTemplate(43, 29, 270, 114, "", items);
}

std::vector<uint8_t> PasswordDialogTemplate() {
  const std::vector<Item> items = {
      {6, 6, 174, 24, 401, 0x50020000, StaticClass, nullptr,
       "Diese selbstextrahierende Zip-Datei ist kennwortgesch\xFC" "tzt.\n\nBitte geben Sie das &Kennwort ein:"},
      {6, 38, 174, 12, 402, 0x508100A0, EditClass, nullptr, ""},
      {35, 56, 50, 14, 1, 0x50010001, ButtonClass, nullptr, "OK"},
      {101, 56, 50, 14, 2, 0x50010000, ButtonClass, nullptr, "Abbrechen"},
  };
  return BuildTemplate(71, 71, 186, 76, "Korvex Self-Extractor - Kennwort", items);
}
