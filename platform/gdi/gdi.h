// GDI: device contexts, fonts, colours and text output onto the character canvas.
#pragma once
#include "types.h"

// A program creates a device context, selects a font built from a LOGFONT into it, sets colours
// and alignment, measures text with GetTextExtent and draws it with ExtTextOut; DeleteObject and
// DeleteDC release what was created. Only the declarations and constants appear here.
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
// TA_LEFT and TA_TOP are both zero, so they are the default alignment and OR-ing them in changes
// nothing.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_CENTER = 6;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr int LF_FACESIZE = 32;

// The face name is a fixed array of LF_FACESIZE (32) chars held inside the struct, not a pointer.
struct LOGFONT {
  int lfHeight;
  int lfWidth;
  int lfEscapement;
  int lfOrientation;
  int lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
HFONT CreateFontIndirect(const LOGFONT* font);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);  // width in the low word, height in the high word
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx);
