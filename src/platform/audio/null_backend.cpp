// The null backend: no device. Each voice keeps its position in the clip by the system's
// clock and the voice's pitch, so a 2 s clip at pitch 2 stops playing after 1 s, exactly
// as on a sound card.

#include <cmath>
#include <map>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"

namespace platform {

namespace {

class NullAudioBackend final : public AudioBackend {
 public:
  const char* name() const override { return "null"; }
  void setClock(double now) override {
    if (now > now_) now_ = now;
  }

  VoiceId start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double offset) override {
    if (!clip) return 0;
    Voice v;
    v.length = clip->length();
    v.clip = std::move(clip);
    v.params = params;
    v.since = now_;
    v.base = offset > 0 ? offset : 0;
    if (!v.params.loop && v.base >= v.length) return 0;
    VoiceId id = next_++;
    voices_[id] = std::move(v);
    return id;
  }

  void update(VoiceId id, const VoiceParams& params) override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    // Re-base so that a pitch change affects only the time after it.
    Voice& v = it->second;
    v.base = positionOf(v);
    v.since = now_;
    v.params = params;
  }

  void stop(VoiceId id) override { voices_.erase(id); }

  bool playing(VoiceId id) const override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return false;
    const Voice& v = it->second;
    return v.params.loop || unwrapped(v) < v.length;
  }

  double position(VoiceId id) const override {
    auto it = voices_.find(id);
    return it == voices_.end() || !playing(id) ? 0.0 : positionOf(it->second);
  }

  void setListener(Vec3, Vec3, Vec3) override {}
  bool placesVoices() const override { return false; }
  void setMasterGain(float) override {}

  void endFrame() override {
    std::erase_if(voices_, [&](const auto& kv) { return !playing(kv.first); });
  }

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    double length = 0;  // seconds
    double since = 0;   // clock at the last start or change
    double base = 0;    // position in the clip then
  };
  double unwrapped(const Voice& v) const { return v.base + (now_ - v.since) * double(v.params.pitch); }
  double positionOf(const Voice& v) const {
    double p = unwrapped(v);
    if (v.params.loop && v.length > 0) p = std::fmod(p, v.length);
    return p < v.length ? p : v.length;
  }

  std::map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
  double now_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> makeNullAudioBackend() { return std::make_unique<NullAudioBackend>(); }

}  // namespace platform
