// DOS INT 21h through the Windows call gate. A far pointer register pair such
// as DS:DX addresses ds + dx: callers set the segment to the buffer and the
// offset register to 0 (or to an offset inside it).
#pragma once
#include "types.h"

struct DosRegisters {
  WORD ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  void* ds = nullptr;
  void* es = nullptr;
  bool carry = false;

  BYTE ah() const { return HIBYTE(ax); }
  BYTE al() const { return LOBYTE(ax); }
  void setAh(BYTE v) { ax = static_cast<WORD>((ax & 0x00FF) | (v << 8)); }
  void setAl(BYTE v) { ax = static_cast<WORD>((ax & 0xFF00) | v); }
  BYTE cl() const { return LOBYTE(cx); }
  BYTE ch() const { return HIBYTE(cx); }
  BYTE dl() const { return LOBYTE(dx); }
};

// Issues the function in AH (AX for the 71xxh and 5701h functions).
void DOS3Call(DosRegisters& regs);

// The record the classic find-first (4Eh) and find-next (4Fh) fill in at
// the disk transfer address.
#pragma pack(push, 1)
struct DosFindRecord {
  BYTE Reserved[21];  // DOS's own: the search's state
  BYTE Attribute;
  WORD Time;
  WORD Date;
  DWORD Size;
  char Name[13];  // 8.3, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(DosFindRecord) == 43);

// Not a DOS service: the stand-in's guard for a run that extracts into one
// folder (OEM path, as the file functions take it). While it is in force,
// nothing is made or written outside that folder, and below it a symbolic
// link of the host is neither seen, followed nor replaced. Null ends it.
void DosConfineWrites(LPCSTR oemFolder);
