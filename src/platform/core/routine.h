#pragma once
// Timed routines: C++20 coroutines that a behaviour starts and the engine resumes.
//
//   platform::Routine blink() {
//     co_await platform::WaitForSeconds{0.5f};   // game time: held by time scale 0
//     co_await platform::NextFrame{};
//   }
//   startRoutine(blink());
//
// A routine runs synchronously up to its first wait when started. Waits resume in the
// routine phase of a frame (after every-frame work), WaitForEndOfFrame at the end of the
// frame. A routine ends when it returns, when its owner is destroyed or its object is
// deactivated, or when the owner stops it.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace platform {

class Behaviour;

struct WaitForSeconds {
  float seconds = 0;  // game seconds, scaled by the time scale
};
struct WaitForSecondsRealtime {
  float seconds = 0;  // unscaled seconds
};
struct NextFrame {};
struct WaitForEndOfFrame {};

enum class RoutineWait : uint8_t { None, NextFrame, GameTime, RealTime, EndOfFrame };

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double resumeAt = 0;        // clock value (game or real) at which a timed wait ends
    float waitSeconds = 0;      // requested duration, turned into resumeAt by the scheduler
    uint64_t frameStarted = 0;  // frame in which the wait began (NextFrame resumes after it)
    std::exception_ptr error;

    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept { wait = RoutineWait::None; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    std::suspend_always await_transform(WaitForSeconds w) noexcept {
      wait = RoutineWait::GameTime;
      waitSeconds = w.seconds;
      return {};
    }
    std::suspend_always await_transform(WaitForSecondsRealtime w) noexcept {
      wait = RoutineWait::RealTime;
      waitSeconds = w.seconds;
      return {};
    }
    std::suspend_always await_transform(NextFrame) noexcept {
      wait = RoutineWait::NextFrame;
      return {};
    }
    std::suspend_always await_transform(WaitForEndOfFrame) noexcept {
      wait = RoutineWait::EndOfFrame;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  Handle release() { return std::exchange(handle_, {}); }
  bool valid() const { return bool(handle_); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

// Identifies a started routine so that its owner can stop it.
struct RoutineId {
  uint64_t value = 0;
  bool operator==(const RoutineId&) const = default;
};

}  // namespace platform
