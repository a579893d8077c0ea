#pragma once
// The one place the game and the server write messages for people: one line per message,
//   <source>: <text>             information
//   <source>: warning: <text>    something is off, and the program carries on without it
//   <source>: error: <text>      something asked for cannot be done
//   <source>: debug: <text>      detail, written only when TRELVAN_LOG=debug
// where the source names the program or the part that speaks ("trelvan", "trelvan-services",
// "audio", "services"...). Each line goes out in one write, so that the lines of processes
// sharing a terminal do not interleave. TRELVAN_LOG=debug|info|warning|error sets the lowest
// level written (info unless set).

#include <functional>
#include <string>
#include <string_view>

namespace platform::log {

enum class Level { Debug, Info, Warning, Error };

// Writes one message (its text without the newline) at `level` from `source`.
void write(Level level, std::string_view source, std::string_view text);

// printf-style forms of write().
[[gnu::format(printf, 2, 3)]] void debug(const char* source, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void info(const char* source, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void warning(const char* source, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void error(const char* source, const char* format, ...);

// The line as write() puts it out, without the newline.
std::string format(Level level, std::string_view source, std::string_view text);

// The lowest level written; from TRELVAN_LOG at the first message unless set here.
void setThreshold(Level level);
Level threshold();

// Where whole lines go (default: standard error). An empty sink restores the default.
using Sink = std::function<void(Level level, const std::string& line)>;
void setSink(Sink sink);

}  // namespace platform::log
