// The platform as the extractor sees it: Windows 3.x KERNEL, USER, GDI and
// KEYBOARD, and DOS INT 21h through the call gate. Everything behind these
// names is our stand-in over POSIX; the extractor includes only this header.
#pragma once
#include "types.h"
#include "kernel/kernel.h"
#include "user/user.h"
#include "gdi/gdi.h"
#include "keyboard/keyboard.h"
#include "dos/dos.h"
