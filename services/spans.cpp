#include "services/spans.h"

namespace services {
namespace {

constexpr int64_t kDay = 86400;

// Floor division: times before 1970 still fall into the day that contains them.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t spanStart(protocol::TimeSpan span, int64_t unixSeconds) {
  const int64_t day = floorDiv(unixSeconds, kDay);
  switch (span) {
    case protocol::TimeSpan::Daily:
      return day * kDay;
    case protocol::TimeSpan::Weekly: {
      // 1970-01-01 was a Thursday: day 0 is 3 days after a Monday.
      const int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
      return (day - sinceMonday) * kDay;
    }
    case protocol::TimeSpan::AllTime:
      break;
  }
  return 0;
}

}  // namespace services
