// The in-memory dialog template of Windows 3.x as DialogBoxIndirect reads it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "types.h"

namespace user {

struct DialogItem {
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  int id = 0;
  DWORD style = 0;
  std::string className;  // "Button", "Edit", "Static", ... or the name as written
  std::string text;
  std::vector<BYTE> extra;
};

struct DialogTemplate {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string menu;
  std::string className;
  std::string caption;
  int pointSize = 0;
  std::string face;
  std::vector<DialogItem> items;
};

// Reads a template from `size` bytes; nullopt when it runs past them.
std::optional<DialogTemplate> ParseDialogTemplate(const BYTE* data, size_t size);

}  // namespace user
