// Layout: style (32 bits), item count (8), x, y, cx, cy (16 each), menu, class
// and caption (NUL-terminated; a menu may be FFh and a 16-bit ordinal), with
// DS_SETFONT the point size (16) and the face name. Each item: x, y, cx, cy,
// ID (16 each), style (32), class (80h-85h for a predefined class, else a
// name), text (or FFh and an ordinal), extra byte count (8) and the bytes.
#include "user/dialog_template.h"

#include "user/user.h"

namespace user {
namespace {

class Reader {
 public:
  Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  BYTE Byte() {
    if (at_ + 1 > size_) return ok_ = false, 0;
    return data_[at_++];
  }
  BYTE PeekByte() { return at_ < size_ ? data_[at_] : (ok_ = false, 0); }
  int Word() {
    BYTE low = Byte(), high = Byte();
    return low | (high << 8);
  }
  int SignedWord() { return static_cast<int16_t>(Word()); }
  DWORD Dword() {
    DWORD low = static_cast<DWORD>(Word());
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  std::string String() {
    std::string text;
    for (;;) {
      BYTE c = Byte();
      if (!ok_ || c == 0) return text;
      text += static_cast<char>(c);
    }
  }
  // A name that may instead be FFh followed by a 16-bit ordinal.
  std::string NameOrOrdinal() {
    if (PeekByte() == 0xFF) {
      Byte();
      return "#" + std::to_string(Word());
    }
    return String();
  }

 private:
  const BYTE* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

const char* const kPredefined[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const BYTE* data, size_t size) {
  if (!data) return std::nullopt;
  Reader in(data, size);
  DialogTemplate dialog;
  dialog.style = in.Dword();
  int count = in.Byte();
  dialog.x = in.SignedWord();
  dialog.y = in.SignedWord();
  dialog.cx = in.SignedWord();
  dialog.cy = in.SignedWord();
  dialog.menu = in.NameOrOrdinal();
  dialog.className = in.String();
  dialog.caption = in.String();
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = in.Word();
    dialog.face = in.String();
  }
  for (int i = 0; i < count && in.ok(); ++i) {
    DialogItem item;
    item.x = in.SignedWord();
    item.y = in.SignedWord();
    item.cx = in.SignedWord();
    item.cy = in.SignedWord();
    item.id = in.Word();
    item.style = in.Dword();
    BYTE classByte = in.PeekByte();
    if (classByte & 0x80) {
      in.Byte();
      if (classByte > 0x85) return std::nullopt;
      item.className = kPredefined[classByte - 0x80];
    } else {
      item.className = in.String();
    }
    if (in.PeekByte() == 0xFF) {
      in.Byte();
      in.Word();  // an icon or bitmap resource: no text
    } else {
      item.text = in.String();
    }
    int extra = in.Byte();
    for (int k = 0; k < extra; ++k) item.extra.push_back(in.Byte());
    dialog.items.push_back(std::move(item));
  }
  if (!in.ok()) return std::nullopt;
  return dialog;
}

}  // namespace user
