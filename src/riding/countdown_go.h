#pragma once
// What the run timer asks of the level's countdown (gerisay, on the riding canvas): whether it
// has reached go. The countdown lives with the level run, above riding, so the timer finds it
// on its canvas through this interface rather than by including it.

namespace riding {

class CountdownGo {
 public:
  virtual ~CountdownGo() = default;
  // True from the countdown's go on.
  virtual bool reachedGo() const = 0;
};

}  // namespace riding
