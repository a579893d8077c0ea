#pragma once
// The game-services score report as the level run calls it: one score to one leaderboard.
// Without a connected game-services client (EngineServices::scores null) nothing is reported,
// as a phone without a signed-in player reports nothing.

#include <cstdint>
#include <string>

namespace platform {

class ScoreReport {
 public:
  virtual ~ScoreReport() = default;
  // Reports `score` (milliseconds for the level boards) to the leaderboard `leaderboardId`.
  // The outcome is the service's business: callers do not look at it.
  virtual void ReportScore(int64_t score, const std::string& leaderboardId) = 0;
};

}  // namespace platform
