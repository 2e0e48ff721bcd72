/*
 * Writes coloured messages to one stdio stream: Print emits a whole line and counts the red ones,
 * while SetColour, Text and Reset build a line piece by piece and leave the line break to the
 * caller.
 */
#include "ncloader/console.h"

#include <cstdarg>

const char *const kResetSequence = "\033[0m";

const char *ColourSequence(Colour c) {
  switch (c) {
    case Colour::Green:
      return "\033[1;32m";
    case Colour::Yellow:
      return "\033[1;33m";
    case Colour::Red:
      return "\033[1;31m";
  }
  // An empty sequence leaves the terminal's current colour as it was.
  return "";
}

void Console::Print(Colour c, const char *fmt, ...) {
  std::fputs(ColourSequence(c), out_);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(out_, fmt, ap);
  va_end(ap);
  std::fputc('\n', out_);
  std::fputs(kResetSequence, out_);
  if (c == Colour::Red) ++red_lines_;
}

void Console::Blank() { std::fputc('\n', out_); }

void Console::SetColour(Colour c) { std::fputs(ColourSequence(c), out_); }

void Console::Text(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(out_, fmt, ap);
  va_end(ap);
}

void Console::Reset() { std::fputs(kResetSequence, out_); }
