/*
 * Turns the component's public fields into requests to the audio system, which does the timing and
 * holds the voices. Playing only schedules the source; the fields are read through params() when
 * the voice starts and on later updates, so changes made in between still count. Without an audio
 * service, requests do nothing and queries report silence.
 */
#include "platform/audio/audio_source.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace platform {

namespace {
// std::clamp would let NaN through, so non-finite values take the fallback: a NaN volume is
// silent, a NaN pitch plays at 1.
float clampOr(float v, float lo, float hi, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, lo, hi);
}
}  // namespace

AudioSystem* AudioSource::system() const { return engine().services().audio; }

VoiceParams AudioSource::params() const {
  VoiceParams p;
  p.gain = clampOr(volume, 0, 1, 0);
  p.pitch = clampOr(pitch, 0.01f, 3, 1);
  p.loop = loop;
  p.spatial = spatialBlend > 0;
  p.position = node().position();
  p.minDistance = clampOr(minDistance, 0.01f, 1e6f, 1);
  // Keeps the range ordered: minDistance 10 with maxDistance 5 gives 10 for both.
  p.maxDistance = std::max(p.minDistance, clampOr(maxDistance, 0.01f, 1e6f, 500));
  return p;
}

void AudioSource::play() { playDelayed(0); }

void AudioSource::playDelayed(float seconds) {
  AudioSystem* s = system();
  if (!s || !isActiveAndEnabled()) return;
  s->schedule(*this, std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
}

void AudioSource::stop() {
  if (AudioSystem* s = system()) s->stop(*this);
}

bool AudioSource::isPlaying() const {
  AudioSystem* s = system();
  return s && s->playing(*this);
}

float AudioSource::time() const {
  AudioSystem* s = system();
  return s ? float(s->position(*this)) : 0.0f;
}

void AudioSource::dump(nlohmann::json& out) const {
  out["clip"] = clip ? nlohmann::json(clip->name()) : nlohmann::json(nullptr);
  out["playing"] = isPlaying();
  out["volume"] = volume;
  out["pitch"] = pitch;
  out["loop"] = loop;
}

void AudioSource::onEffectiveActiveChanged(bool active) {
  if (!active) {
    stop();
  } else if (playOnAwake && clip) {
    play();
  }
}

// The system holds a raw pointer to an active source, so it must drop it before the component goes
// away.
void AudioSource::onRemoved() {
  if (AudioSystem* s = system()) s->forget(*this);
}

}  // namespace platform
