/*
 * Filters messages by level, builds one line from each and hands it to the sink, or to standard
 * error when no sink is set. The printf-style forms go through vwrite() into write(), so both
 * routes share the same filter and layout. The sink and the threshold live in one State, read and
 * changed under its mutex.
 */
#include "platform/log/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace platform::log {

namespace {

struct State {
  std::mutex mutex;  // the drawing and network threads write too
  bool thresholdSet = false;
  Level threshold = Level::Info;
  Sink sink;
};
State& state() {
  static State* s = new State;  // never destroyed: statics may write while exiting
  return *s;
}

Level fromEnvironment() {
  const char* v = std::getenv("TRELVAN_LOG");
  if (!v) return Level::Info;
  const std::string s = v;
  if (s == "debug") return Level::Debug;
  if (s == "warning") return Level::Warning;
  if (s == "error") return Level::Error;
  return Level::Info;
}

// Formats in two passes: the first only measures, the second fills the string. The measuring pass
// uses a copy because a va_list cannot be read twice. A formatting error (n < 0) yields an empty
// text, and the line is still written.
void vwrite(Level level, const char* source, const char* fmt, va_list args) {
  if (level < threshold()) return;
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, args);
  write(level, source, text);
}

}  // namespace

std::string format(Level level, std::string_view source, std::string_view text) {
  std::string line(source);
  line += ": ";
  switch (level) {
    case Level::Debug:
      line += "debug: ";
      break;
    case Level::Warning:
      line += "warning: ";
      break;
    case Level::Error:
      line += "error: ";
      break;
    case Level::Info:
      break;
  }
  line += text;
  return line;
}

void write(Level level, std::string_view source, std::string_view text) {
  if (level < threshold()) return;
  const std::string line = format(level, source, text);
  State& s = state();
  // Taken only after threshold() has released the same mutex, which is not recursive. The sink
  // runs with the lock held, so it must not log or call setSink() or setThreshold() on this
  // thread.
  std::lock_guard lock(s.mutex);
  if (s.sink) {
    s.sink(level, line);
    return;
  }
  const std::string out = line + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
}

// The printf-style forms differ only in their level.
#define TRELVAN_LOG_FORM(name, level)                    \
  void name(const char* source, const char* fmt, ...) { \
    va_list a;                                           \
    va_start(a, fmt);                                    \
    vwrite(level, source, fmt, a);                       \
    va_end(a);                                           \
  }
TRELVAN_LOG_FORM(debug, Level::Debug)
TRELVAN_LOG_FORM(info, Level::Info)
TRELVAN_LOG_FORM(warning, Level::Warning)
TRELVAN_LOG_FORM(error, Level::Error)
#undef TRELVAN_LOG_FORM

void setThreshold(Level level) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.threshold = level;
  s.thresholdSet = true;
}

Level threshold() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // The environment is read once, at the first query; an earlier setThreshold() means it is not
  // consulted at all.
  if (!s.thresholdSet) {
    s.threshold = fromEnvironment();
    s.thresholdSet = true;
  }
  return s.threshold;
}

void setSink(Sink sink) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

}  // namespace platform::log
