// Trace lines of the engine on standard output: one line per request, written whole in one call,
// so that lines of requests served at the same time never mix.

#ifndef ENGINE_TRACE_HH
#define ENGINE_TRACE_HH

// Writes `text` and a newline.
void engineTrace(const char* text);
// Writes the formatted text; the format ends with its own newline.
void engineTracef(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
