/*
 * Formats numbered message-table texts into the shared MessageBuffer, bounded by
 * MessageBufferBytes; both entry points share one va_list formatter and return or show that
 * buffer.
 */
#include "extract/extract_messages.h"

#include <cstdarg>
#include "base/abort.h"
#include "base/messages.h"

static LPSTR FormatMessageTextV(int n, va_list args) {
  wvsprintfBounded(Sfx.MessageBuffer, MessageBufferBytes, GetMessageText(n), args);
  return Sfx.MessageBuffer;
}

LPSTR FormatMessageText(int n, ...) {
  va_list args;
  va_start(args, n);
  LPSTR text = FormatMessageTextV(n, args);
  va_end(args);
  return text;
}

void FailWithFormattedMessage(int n, ...) {
  va_list args;
  va_start(args, n);
  LPSTR text = FormatMessageTextV(n, args);
  // The argument list is closed before FailWithMessage, since this function is declared never to
  // return.
  va_end(args);
  FailWithMessage(text);
}
