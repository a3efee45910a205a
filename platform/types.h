// Basic types of the 16-bit platform. Widths follow Windows 3.x where the
// extractor's arithmetic depends on them (WORD, UINT and WPARAM are 16 bits);
// pointers and handles are host pointers.
#pragma once
#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint16_t;
using BOOL = int;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

#define KX_DECLARE_HANDLE(name) \
  struct name##__;              \
  using name = name##__*

KX_DECLARE_HANDLE(HWND);
KX_DECLARE_HANDLE(HINSTANCE);
KX_DECLARE_HANDLE(HGLOBAL);
KX_DECLARE_HANDLE(HCURSOR);
KX_DECLARE_HANDLE(HICON);
KX_DECLARE_HANDLE(HDC);
KX_DECLARE_HANDLE(HGDIOBJ);
KX_DECLARE_HANDLE(HBRUSH);
KX_DECLARE_HANDLE(HMENU);
using HMODULE = HINSTANCE;
using HFONT = HGDIOBJ;
// Fixed local blocks: the handle is the block's address, as with a near
// pointer from LocalAlloc(LMEM_FIXED).
using HLOCAL = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>(v >> 16); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>(v >> 8); }

struct RECT {
  int left, top, right, bottom;
};
struct POINT {
  int x, y;
};
