/*
 * Turns the requests of sources into calls on one audio backend. A play request only stores a due
 * time in the source and lists it in active_; endFrame() later starts the voice, passes on field
 * changes while it plays, and unlists the source once it has neither voice nor due time. Stops
 * reach the backend at once. The backend's clock is brought up to date before a voice is stopped,
 * started or queried, since a backend may render or measure positions by it.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/node.h"
#include "platform/resources/resources.h"
#include "platform/log/log.h"

namespace platform {

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(backend ? std::move(backend) : makeNullAudioBackend()) {
  // backend_ is non-null from here on: a null argument was replaced by the null backend.
  backend_->setMasterGain(master_);
}

AudioSystem::~AudioSystem() {
  // The loopback backend renders inside setClock, so the sound up to this moment must be drawn
  // before the voices are cut.
  backend_->setClock(clock());
  for (AudioSource* s : active_) {
    if (s->voice_) backend_->stop(s->voice_);
    s->voice_ = 0;
    s->due_ = -1;
    s->voiceClip_.reset();
  }
  active_.clear();
  if (engine_.services().audio == this) engine_.services().audio = nullptr;
  engine_.removeSubsystem(this);
}

double AudioSystem::clock() const { return engine_.time().realClock(); }

void AudioSystem::setMasterVolume(float volume) {
  // std::clamp would let NaN through; infinities are ignored here too, not clamped.
  if (!std::isfinite(volume)) return;
  master_ = std::clamp(volume, 0.0f, 1.0f);
}

std::shared_ptr<AudioClip> AudioSystem::clip(std::string_view name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  std::shared_ptr<AudioClip> found;
  std::string error = "not found";
  if (Resources* res = engine_.services().resources) {
    for (const char* ext : {"", ".ogg", ".wav"}) {
      std::string candidate = std::string(name) + ext;
      if (auto path = res->find(candidate)) {
        // A file that fails to load does not end the search, and `error` keeps the last failure.
        found = AudioClip::load(*path, &error);
        if (found) break;
      }
    }
  } else {
    error = "no resources service";
  }
  if (!found) platform::log::warning("audio", "sound '%.*s': %s", int(name.size()), name.data(), error.c_str());
  // A failed lookup is cached as nullptr too, so the warning appears once per name and the disk is
  // not searched again.
  clips_.emplace(std::string(name), found);
  return found;
}

void AudioSystem::schedule(AudioSource& source, double delay) {
  backend_->setClock(clock());
  if (source.voice_) backend_->stop(source.voice_);
  source.voice_ = 0;
  source.voiceClip_.reset();
  source.due_ = clock() + delay;
  // A source replayed before its turn is listed once; the later due time replaces the earlier.
  if (std::find(active_.begin(), active_.end(), &source) == active_.end()) active_.push_back(&source);
}

void AudioSystem::release(AudioSource& source) {
  if (source.voice_) {
    backend_->setClock(clock());
    backend_->stop(source.voice_);
  }
  source.voice_ = 0;
  source.due_ = -1;
  source.voiceClip_.reset();
}

void AudioSystem::stop(AudioSource& source) {
  release(source);
  std::erase(active_, &source);
}

void AudioSystem::forget(AudioSource& source) { stop(source); }

bool AudioSystem::playing(const AudioSource& source) const {
  if (source.due_ >= 0) return true;
  if (!source.voice_) return false;
  backend_->setClock(clock());
  return backend_->playing(source.voice_);
}

double AudioSystem::position(const AudioSource& source) const {
  if (!source.voice_) return 0;
  backend_->setClock(clock());
  return backend_->position(source.voice_);
}

void AudioSystem::updateListener() {
  // The listener is the node tagged "MainCamera"; finding it walks the tree.
  if (!backend_->placesVoices()) return;
  Node* cam = engine_.findWithTag("MainCamera");
  if (cam) {
    backend_->setListener(cam->position(), cam->forward(), cam->up());
  } else {
    backend_->setListener(Vec3{}, Vec3::forward(), Vec3::up());
  }
}

void AudioSystem::endFrame() {
  const double now = clock();
  backend_->setClock(now);
  backend_->setMasterGain(master_);
  updateListener();
  // Walk a copy: nothing here calls back into behaviours, but a source may drop out.
  std::vector<AudioSource*> sources = active_;
  for (AudioSource* s : sources) {
    // A clip swapped under a playing voice stops it, as assigning a clip does.
    if (s->voice_ && s->voiceClip_ != s->clip) release(*s);
    if (s->voice_) {
      if (backend_->playing(s->voice_)) {
        backend_->update(s->voice_, s->params());
        continue;
      }
      release(*s);
    }
    if (s->due_ >= 0 && s->due_ <= now + 1e-9) {
      // Due at 2.000 s with the frame ending at 2.010 s: late is 0.010, and the clip starts 0.010
      // s in.
      double late = now - s->due_;
      s->due_ = -1;
      if (s->clip) {
        // Starting late by part of a frame: skip what would already have been heard.
        s->voice_ = backend_->start(s->clip, s->params(), late);
        if (s->voice_) s->voiceClip_ = s->clip;
      }
    }
    // Also reached when the clip is null or the backend returned 0: the request is dropped, not
    // retried.
    if (!s->voice_ && s->due_ < 0) std::erase(active_, s);
  }
  backend_->endFrame();
}

}  // namespace platform
