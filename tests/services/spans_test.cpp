// Leaderboard spans on the UTC calendar.

#include <gtest/gtest.h>

#include "services/spans.h"

using protocol::TimeSpan;
using services::spanStart;

TEST(Spans, WeekStartsMondayMidnightUtc) {
  // 2024-01-08 was a Monday; 00:00:00 UTC is 1704672000.
  constexpr int64_t monday = 1704672000;
  // The epoch fell on a Thursday, three days into its week, so 0 and -1 both belong to the Monday
  // at -259200, and a week start may be negative. The rows one second either side of a Monday pin
  // the edge: midnight itself already opens the new week.
  struct Case {
    const char* what;
    int64_t t;
    int64_t weekStart;
  };
  const Case cases[] = {
      {"Monday 00:00:00", monday, monday},
      {"Sunday 23:59:59 before", monday - 1, monday - 7 * 86400},
      {"Monday 00:00:01", monday + 1, monday},
      {"Sunday 23:59:59 after", monday + 7 * 86400 - 1, monday},
      {"next Monday 00:00:00", monday + 7 * 86400, monday + 7 * 86400},
      {"Thursday 1970-01-01 (epoch)", 0, -3 * 86400},
      {"before the epoch", -1, -3 * 86400},
  };
  for (const auto& c : cases) EXPECT_EQ(spanStart(TimeSpan::Weekly, c.t), c.weekStart) << c.what;
}

TEST(Spans, DayStartsAtMidnightUtcAndAllTimeAtZero) {
  constexpr int64_t monday = 1704672000;
  // 86399 is the last second of the day and keeps its own midnight; one second more gives the
  // next.
  EXPECT_EQ(spanStart(TimeSpan::Daily, monday + 86399), monday);
  EXPECT_EQ(spanStart(TimeSpan::Daily, monday + 86400), monday + 86400);
  EXPECT_EQ(spanStart(TimeSpan::Daily, monday - 1), monday - 86400);
  EXPECT_EQ(spanStart(TimeSpan::AllTime, monday), 0);
}
