// The decoded message table: message n (0-50) is an ANSI string, n = 51 the
// main dialog template. The numbers are named here once; code cites messages
// by these names only.
#pragma once
#include "base/sfx_state.h"

constexpr int MSG_INCOMPLETE_ARCHIVE = 0;
constexpr int MSG_INSERT_DISK_ON_DRIVE = 1;
constexpr int MSG_INSERT_LAST_DISK = 2;
constexpr int MSG_NO_DISK = 3;
constexpr int MSG_DISK_MISSING = 4;
constexpr int MSG_NO_PASSWORD = 5;
constexpr int MSG_WRONG_PASSWORD = 6;
constexpr int MSG_NOAUTO_OPTION = 7;
constexpr int MSG_DEFAULT_TITLE = 8;
constexpr int MSG_AUTO_OPTION = 9;
constexpr int MSG_CANCEL_QUESTION = 10;
constexpr int MSG_FILE_IN_USE = 11;
constexpr int MSG_RUN_CANCELLED = 12;
constexpr int MSG_COMMAND_FAILED = 13;
constexpr int MSG_FOLDER_CHANGE_FAILED = 14;
constexpr int MSG_FILE_EXISTS = 15;
constexpr int MSG_NO_FOLDER = 16;
constexpr int MSG_TEMP_SUFFIX = 17;
constexpr int MSG_LONG_NAME_WARNING = 18;
constexpr int MSG_TEMP_ASSIGNMENT = 19;
constexpr int MSG_FILES_EXTRACTED = 20;
constexpr int MSG_INTRO = 21;
constexpr int MSG_ARCHIVER_NAME = 22;
constexpr int MSG_ASSOCIATIONS_SECTION = 23;
constexpr int MSG_RUN_AFTERWARDS = 24;
constexpr int MSG_ARCHIVER_NOT_FOUND = 26;
constexpr int MSG_CANNOT_CREATE_OUTPUT = 27;
constexpr int MSG_UNSUPPORTED_METHOD = 28;
constexpr int MSG_BAD_CRC = 29;
constexpr int MSG_BAD_HEADER = 30;
constexpr int MSG_CANNOT_CREATE_FOLDER = 31;
constexpr int MSG_BAD_FOLDER_OPTION = 32;
constexpr int MSG_DECOMPRESSING = 33;
constexpr int MSG_WRITE_ERROR = 34;
constexpr int MSG_READ_ERROR = 35;
constexpr int MSG_SEEK_ERROR = 36;
constexpr int MSG_HELP = 37;
constexpr int MSG_ARCHIVE_CHANGED = 38;
constexpr int MSG_LICENCE = 39;
constexpr int MSG_ABOUT = 42;
constexpr int MSG_ABOUT_STANDARD = 43;
constexpr int MSG_BAD_DRIVE = 44;
constexpr int MSG_NO_ASSOCIATION = 45;
constexpr int MSG_TMP_ASSIGNMENT = 46;
constexpr int MSG_TARGET_FOLDER_LABEL = 47;
constexpr int MSG_TEMP_VARIABLE = 48;
constexpr int MSG_NAME_TOO_LONG = 49;
constexpr int MSG_SELF_EXTRACTING_FILE = 50;
constexpr int MSG_MAIN_DIALOG_TEMPLATE = 51;  // the template, not a text

// The table's layout: the offsets of the 52 items, where the template begins,
// and the block the stream decodes into.
constexpr WORD TemplateOffset = 4415;
constexpr UINT MessageTableBytes = 6396;
constexpr UINT MessageTableUsable = 6394;  // the two bytes behind are guards while it is decoded
extern const WORD MessageOffsets[MSG_MAIN_DIALOG_TEMPLATE + 1];

// MessageBuffer, the block every formatted message is built in.
constexpr UINT MessageBufferBytes = 500;

LPSTR GetMessageText(int n);

// The stored streams (generated from messages.txt and the dialog templates):
// stream A is the password dialog's template, stream B the message table.
extern const BYTE PasswordTemplateStream[];
extern const UINT PasswordTemplateStreamSize;
extern const BYTE MessageStream[];
extern const UINT MessageStreamSize;
