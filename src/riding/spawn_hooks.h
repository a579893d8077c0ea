#pragma once
// What the bicycle's spawn resets in the level above it, as two small interfaces: the level's
// behaviours implement them, so riding calls down into no level header. KelboTest finds them
// as components: the crash sound on its own object, the re-arm on each checkpoint of its list.

namespace riding {

// The bicycle's sound control: the crash it has sounded is forgotten at spawn.
class CrashSoundReset {
 public:
  virtual void clearCrashSound() = 0;

 protected:
  ~CrashSoundReset() = default;
};

// A checkpoint trigger: armed again at spawn, so that its next entry counts.
class CheckpointRearm {
 public:
  virtual void rearm() = 0;

 protected:
  ~CheckpointRearm() = default;
};

}  // namespace riding
