/*
 * Timing questions go to an inner null backend, while starts, voice settings, listener position
 * and master gain are written to a Record the test owns. Listener and master gain stop here and
 * are not passed on. The Record is held by reference, so it has to outlive the backend and
 * whatever owns the backend.
 */
#pragma once
// A test double: the null backend's timing, plus a record of what the system asked for.

#include <map>

#include "platform/audio/audio_backend.h"

namespace audiotest {

// The -1 defaults lie outside what the tests expect to be set, so a value that was never written
// cannot pass for a real one.
struct Record {
  float masterGain = -1;
  platform::Vec3 listener{-1, -1, -1};
  std::map<platform::VoiceId, platform::VoiceParams> voices;  // live voices and their last settings
  int starts = 0;
  double lastOffset = -1;
};

class RecordingBackend final : public platform::AudioBackend {
 public:
  explicit RecordingBackend(Record& r) : r_(r), inner_(platform::makeNullAudioBackend()) {}
  const char* name() const override { return "recording"; }
  void setClock(double now) override { inner_->setClock(now); }
  platform::VoiceId start(std::shared_ptr<const platform::AudioClip> clip, const platform::VoiceParams& p,
                          double offset) override {
    auto id = inner_->start(std::move(clip), p, offset);
    if (id) r_.voices[id] = p;
    ++r_.starts;
    r_.lastOffset = offset;
    return id;
  }
  void update(platform::VoiceId v, const platform::VoiceParams& p) override {
    inner_->update(v, p);
    // Without the check, operator[] would add an entry for a voice that has already gone.
    if (r_.voices.count(v)) r_.voices[v] = p;
  }
  void stop(platform::VoiceId v) override {
    inner_->stop(v);
    r_.voices.erase(v);
  }
  bool playing(platform::VoiceId v) const override { return inner_->playing(v); }
  double position(platform::VoiceId v) const override { return inner_->position(v); }
  void setListener(platform::Vec3 p, platform::Vec3 f, platform::Vec3 u) override { r_.listener = p; }
  void setMasterGain(float g) override { r_.masterGain = g; }
  void endFrame() override {
    inner_->endFrame();
    // Runs after the inner endFrame, so voices that finished by themselves in this frame leave the
    // map too.
    std::erase_if(r_.voices, [&](const auto& kv) { return !inner_->playing(kv.first); });
  }

 private:
  Record& r_;
  std::unique_ptr<platform::AudioBackend> inner_;
};

}  // namespace audiotest
