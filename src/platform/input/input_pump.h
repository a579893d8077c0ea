#pragma once
// Starts each frame's input: clears last frame's edges and ramps the keyboard axes, then
// lets each feeder (the window's event pump, a script, the autopilot) write this frame's
// events, in the order they were added.

#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace platform {

class InputPump : public Subsystem {
 public:
  InputPump(Engine& engine, Input& input) : engine_(engine), input_(input) {}
  using Feeder = std::function<void(Input&)>;
  void addFeeder(Feeder f) { feeders_.push_back(std::move(f)); }
  void processInput() override {
    input_.beginFrame(engine_.time().unscaledDeltaTime());
    for (auto& f : feeders_) f(input_);
  }

 private:
  Engine& engine_;
  Input& input_;
  std::vector<Feeder> feeders_;
};

}  // namespace platform
