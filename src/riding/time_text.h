#pragma once
// The time text of a run: minutes, ":", seconds, ":", hundredths, each part truncated and at
// least two digits (9.25 s reads 00:09:25, 6000 s reads 100:00:00). The run timer shows it
// every frame and the finish line shows the final time in it.

#include <string>

namespace riding {

struct TimeText {
  std::string dk;      // whole minutes
  std::string saniye;  // whole seconds within the minute
  std::string salise;  // hundredths within the second
  std::string text() const { return dk + ":" + saniye + ":" + salise; }
};

// The parts of a time of `seconds` (>= 0), computed in single precision as the clock counts.
TimeText timeText(float seconds);

}  // namespace riding
