// The two dialog templates the extractor stores compressed: the main dialog
// and the password dialog, as Windows 3.x in-memory templates (ANSI texts).
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> MainDialogTemplate();
std::vector<uint8_t> PasswordDialogTemplate();
