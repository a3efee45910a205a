/*
 * Obtains the password either as one line from a given file descriptor or by prompting on the
 * controlling terminal with echo off, optionally twice. Both paths end in ToPasswordCodePage,
 * which converts the UTF-8 text to code page 1252 and rejects empty, unconvertible, NUL-holding or
 * over-long passwords.
 */
#include "password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bytes.h"
#include "codepages.h"

namespace {

constexpr size_t LongestPassword = 254;  // what the program keeps of it

// One line from fd, without its line end.
std::string ReadLine(int fd, const std::string& what) {
  std::string line;
  char c;
  for (;;) {
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw KxError("cannot read the password from " + what + ": " + std::strerror(errno));
    // End of input also ends the line, so an empty stream yields an empty string, which
    // ToPasswordCodePage then rejects.
    if (n == 0 || c == '\n') break;
    line += c;
    // Checked while bytes arrive, this cap leaves room for 254 characters of up to four UTF-8
    // bytes each (1016 bytes); the exact limit is applied after conversion.
    if (line.size() > 4 * LongestPassword) throw KxError("the password from " + what + " is too long");
  }
  // Drops the carriage return of a CRLF line end.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string AskOnTerminal(int tty, const char* question) {
  if (write(tty, question, std::strlen(question)) < 0) throw KxError("cannot ask for the password on the terminal");
  termios saved{};
  // When the terminal settings cannot be read, echo stays as it is and the password is still read;
  // saved settings are restored on both the normal and the exception path.
  bool echoOff = tcgetattr(tty, &saved) == 0;
  if (echoOff) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  std::string line;
  try {
    line = ReadLine(tty, "the terminal");
  } catch (...) {
    if (echoOff) tcsetattr(tty, TCSAFLUSH, &saved);
    throw;
  }
  if (echoOff) tcsetattr(tty, TCSAFLUSH, &saved);
  // With echo off the typed Enter was not shown, so this moves the cursor to a new line; a failure
  // here does not affect the password already read.
  if (write(tty, "\n", 1) < 0) {
  }
  return line;
}

std::string ToPasswordCodePage(const std::string& utf8) {
  if (utf8.empty()) throw KxError("the password is empty");
  auto text = FromUtf8(utf8, CodePage::Ansi1252);
  if (!text) throw KxError("the password is not UTF-8 or has characters that code page 1252 lacks");
  if (text->find('\0') != std::string::npos) throw KxError("the password holds a NUL");
  if (text->size() > LongestPassword)
    throw KxError("the password has " + std::to_string(text->size()) + " characters; at most 254 are used");
  return *text;
}

}  // namespace

std::string ReadPassword(const PasswordSource& source, bool confirm) {
  if (source.fd >= 0) return ToPasswordCodePage(ReadLine(source.fd, "file descriptor " + std::to_string(source.fd)));
  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) throw KxError("a password is needed and there is no terminal to ask on; give it with --password-fd N");
  try {
    std::string password = AskOnTerminal(tty, "Password: ");
    // The two answers are compared as typed, before conversion, and the terminal is closed on
    // every path.
    if (confirm && AskOnTerminal(tty, "Password again: ") != password) throw KxError("the two passwords differ");
    close(tty);
    return ToPasswordCodePage(password);
  } catch (...) {
    close(tty);
    throw;
  }
}
