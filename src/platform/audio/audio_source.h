#pragma once
// A sound source on a node: plays one clip at a time, in 2D or at the node's position.
//
// Timing: play requests and field changes take effect at the end of the frame in which
// they are made (the audio system's endFrame), all together, so that a click and a master
// volume change made in the same frame are heard (or not) as one. Delays count in real
// audio time, like the sound itself: a paused game (time scale 0) keeps its sounds playing
// and its delayed sounds due; slow motion does not stretch them.
//
// Disabling the source (or deactivating its object) stops it; enabling it again plays the
// clip from the start when playOnAwake is set. Removing the component stops its voice.

#include <nlohmann/json_fwd.hpp>

#include <memory>

#include "platform/audio/audio_backend.h"
#include "platform/core/component.h"

namespace platform {

class AudioClip;

class AudioSource final : public Component {
 public:
  const char* typeName() const override { return "AudioSource"; }

  std::shared_ptr<AudioClip> clip;  // assigning another clip while playing stops the source
  float volume = 1;                 // linear gain, 0..1 (values outside are clamped)
  float pitch = 1;                  // playback rate factor, 0.01..3 (clamped); 2 = an octave up, twice as fast
  bool loop = false;
  bool playOnAwake = true;  // play when the object wakes or the source is enabled
  // 0 = 2D (plays unattenuated, unpanned); above 0 the source sits at its node and is
  // heard from the listener (the node tagged "MainCamera"). The device knows no partial
  // blend: any value above 0 is fully positional. Range 0..1.
  float spatialBlend = 0;
  float minDistance = 1;    // metres, > 0: full gain within, positional sources only
  float maxDistance = 500;  // metres, >= minDistance: no further fall-off beyond

  // Plays the clip from its start, cutting off what this source was playing.
  void play();
  // Plays the clip from its start after `seconds` of real time (negative: at once); the
  // source counts as playing while it waits.
  void playDelayed(float seconds);
  void stop();
  // Playing or waiting for a delayed start. False on a source whose clip played out.
  bool isPlaying() const;
  // Position in the clip, seconds (0 when not playing).
  float time() const;

  void dump(nlohmann::json& out) const override;
  void onEffectiveActiveChanged(bool active) override;
  void onRemoved() override;

 private:
  friend class AudioSystem;
  AudioSystem* system() const;
  VoiceParams params() const;

  double due_ = -1;  // system clock (s) at which a requested play starts; < 0: none
  VoiceId voice_ = 0;
  std::shared_ptr<const AudioClip> voiceClip_;  // the clip the voice plays
};

}  // namespace platform
