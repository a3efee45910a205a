// Builds Windows 3.x in-memory dialog templates for tests, and puts them in
// a global block as DialogBoxIndirect wants them.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "win16.h"

class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, int x, int y, int cx, int cy, const std::string& caption,
                  const std::string& className = "") {
    Dword(style);
    countAt_ = bytes_.size();
    bytes_.push_back(0);
    Word(x), Word(y), Word(cx), Word(cy);
    String("");  // no menu
    String(className);
    String(caption);
    if (style & DS_SETFONT) {
      Word(8);
      String("MS Sans Serif");
    }
  }
  // classByte 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC; or a class name.
  TemplateBuilder& Item(int x, int y, int cx, int cy, int id, DWORD style, int classByte, const std::string& text) {
    return Item(x, y, cx, cy, id, style, std::string(1, static_cast<char>(classByte)), text, true);
  }
  TemplateBuilder& Item(int x, int y, int cx, int cy, int id, DWORD style, const std::string& className,
                        const std::string& text, bool predefined = false) {
    Word(x), Word(y), Word(cx), Word(cy), Word(id);
    Dword(style);
    if (predefined)
      bytes_.push_back(static_cast<BYTE>(className[0]));
    else
      String(className);
    String(text);
    bytes_.push_back(0);  // no extra bytes
    ++bytes_[countAt_];
    return *this;
  }
  const std::vector<BYTE>& Bytes() const { return bytes_; }
  HGLOBAL Global() const {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes_.size()));
    std::memcpy(GlobalLock(block), bytes_.data(), bytes_.size());
    GlobalUnlock(block);
    return block;
  }

 private:
  void Word(int v) {
    bytes_.push_back(static_cast<BYTE>(v & 0xFF));
    bytes_.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
  }
  void Dword(DWORD v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  void String(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }
  std::vector<BYTE> bytes_;
  size_t countAt_ = 0;
};

constexpr DWORD kDialogStyle = 0x90C800C4;  // popup, visible, caption, system menu, modal frame, font, 3-D
