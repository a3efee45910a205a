// Passwords reach kxmake from a terminal prompt or from a file descriptor,
// never from the command line, where other users could read them.
#pragma once
#include <string>

struct PasswordSource {
  int fd = -1;  // --password-fd N; -1: ask on the terminal
};

// The password in code page 1252, as the program's password dialog types it;
// confirm asks twice on a terminal. Throws when there is none to be had.
std::string ReadPassword(const PasswordSource& source, bool confirm);
