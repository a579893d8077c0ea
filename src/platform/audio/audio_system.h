#pragma once
// The audio service (engine.services().audio) and frame subsystem: the master volume, a
// cache of clips by asset name, the listener, and the voices of the sources.
//
// Wiring: construct it with the engine and a backend, set services().audio to it and add it
// as a subsystem. It must be destroyed before its engine; it unregisters itself.
//
// The clock is the engine's unscaled clock (Time::realClock), so sound keeps its own pace
// whatever the time scale. At its endFrame the system applies, in order: the master
// volume, the listener pose, then every source's stop, start and field changes of the frame.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"

namespace platform {

class AudioClip;
class AudioSource;

class AudioSystem final : public Subsystem {
 public:
  AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The listener volume, 0..1 (values outside clamped, NaN refused). 0 silences every source
  // without stopping it. Holds across scene loads.
  void setMasterVolume(float volume);
  float masterVolume() const { return master_; }

  // The clip of a shipped sound by asset name, "sounds/roll": looked up through the
  // engine's Resources as given, then with ".ogg" and ".wav" appended. Loaded once and
  // shared; nullptr (with one message on stderr) when absent or unreadable.
  std::shared_ptr<AudioClip> clip(std::string_view name);

  const char* backendName() const { return backend_->name(); }
  // Seconds of real time by which the system plays and schedules.
  double clock() const;

  void endFrame() override;

  // For AudioSource.
  void schedule(AudioSource& source, double delay);
  void stop(AudioSource& source);
  bool playing(const AudioSource& source) const;
  double position(const AudioSource& source) const;
  void forget(AudioSource& source);

 private:
  void release(AudioSource& source);
  void updateListener();

  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  float master_ = 1;
  std::vector<AudioSource*> active_;  // sources with a voice or a requested start
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
};

}  // namespace platform
