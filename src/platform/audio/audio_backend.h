#pragma once
// What the audio system asks of a sound device: voices that play one clip each, and a
// listener. Two backends implement it: OpenAL Soft (openal_backend.cpp, the only file that
// includes OpenAL) and the null backend (null_backend.cpp) for headless runs and tests,
// which plays nothing but keeps the same play state and timing.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/math.h"

namespace platform {

class AudioClip;

// A playing voice; 0 is no voice.
using VoiceId = uint32_t;

// The live settings of a voice, applied at start and at every change.
struct VoiceParams {
  float gain = 1;   // linear, 0..1
  float pitch = 1;  // playback rate factor, 0.01..3
  bool loop = false;
  bool spatial = false;     // false: plays unattenuated at the listener (2D)
  Vec3 position{};          // world position in metres (engine coordinates), when spatial
  float minDistance = 1;    // metres within which a spatial voice plays at full gain
  float maxDistance = 500;  // metres beyond which it gets no quieter
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;

  // The clock the system runs on, in seconds of real (unscaled) time; given before every
  // other call. The null backend plays by it; OpenAL plays by the device's own clock.
  virtual void setClock(double now) { (void)now; }
  // Starts `clip` at `offset` seconds into it. Returns 0 when no voice is free.
  virtual VoiceId start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double offset) = 0;
  virtual void update(VoiceId voice, const VoiceParams& params) = 0;
  virtual void stop(VoiceId voice) = 0;
  // False once a voice has ended (a clip without loop played to its end) or was stopped.
  virtual bool playing(VoiceId voice) const = 0;
  // Position of a playing voice in its clip, seconds.
  virtual double position(VoiceId voice) const = 0;
  // The listener: engine-space pose and the master gain (0..1) applied to every voice.
  virtual void setListener(Vec3 position, Vec3 forward, Vec3 up) = 0;
  // False for a backend that places nothing in space (the null one): the system then does
  // not look for the listener every frame.
  virtual bool placesVoices() const { return true; }
  virtual void setMasterGain(float gain) = 0;
  // Once per frame, after the voices were updated: lets the backend release ended voices.
  virtual void endFrame() {}
};

std::unique_ptr<AudioBackend> makeNullAudioBackend();
// Opens the default OpenAL device. nullptr, with a message in `error`, when there is none.
std::unique_ptr<AudioBackend> makeOpenAlAudioBackend(std::string* error);
// OpenAL Soft's loopback device (ALC_SOFT_loopback): everything a device would play, mixed as
// the run's unscaled clock advances and written to the WAV file `path` (16-bit stereo,
// 44.1 kHz), in place of a sound device. nullptr, with a message in `error`, when it cannot.
std::unique_ptr<AudioBackend> makeOpenAlLoopbackBackend(const std::string& path, std::string* error);
// The backend a run uses: the null one when headless, else OpenAL, falling back to the null
// one (with a line on stderr) when no device opens.
std::unique_ptr<AudioBackend> makeAudioBackend(bool headless);

}  // namespace platform
