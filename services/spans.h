#pragma once

// Leaderboard time spans on the UTC calendar. A day starts at 00:00 UTC, a week on Monday at
// 00:00 UTC; the all-time span starts at 0. Times are Unix seconds.

#include <cstdint>

#include "protocol/messages.h"

namespace services {

int64_t spanStart(protocol::TimeSpan span, int64_t unixSeconds);

}  // namespace services
