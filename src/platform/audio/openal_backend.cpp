// The OpenAL Soft backend: one device and context, a pool of sources, one buffer per clip.
// OpenAL is right-handed (-z forward) and the engine left-handed (+z forward): positions
// and directions cross over with z negated.

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"

namespace platform {

namespace {

// Voices that may sound at once. OpenAL Soft mixes 256 by default; a level needs about a
// dozen (rolling, two winds, chain, impacts, cry, music, clicks).
constexpr size_t kMaxVoices = 64;

class OpenAlAudioBackend final : public AudioBackend {
 public:
  OpenAlAudioBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    slots_.reserve(kMaxVoices);  // slots never move: callers hold pointers into them
  }

  ~OpenAlAudioBackend() override {
    for (Slot& s : slots_) {
      alSourceStop(s.source);
      alSourcei(s.source, AL_BUFFER, 0);
      alDeleteSources(1, &s.source);
    }
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    // Closing the device ends its output; the wave writer finishes its file here.
    alcCloseDevice(device_);
  }

  const char* name() const override { return "openal"; }

  VoiceId start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double offset) override {
    if (!clip) return 0;
    ALuint buffer = bufferFor(clip);
    if (!buffer) return 0;
    Slot* slot = freeSlot();
    if (!slot) return 0;
    slot->id = nextId_++;
    slot->clip = std::move(clip);
    alSourcei(slot->source, AL_BUFFER, ALint(buffer));
    apply(slot->source, params);
    double length = slot->clip->length();
    if (params.loop && length > 0) offset = std::fmod(offset, length);
    if (offset > 0 && offset < length) alSourcef(slot->source, AL_SEC_OFFSET, float(offset));
    alSourcePlay(slot->source);
    if (alGetError() != AL_NO_ERROR) {
      release(*slot);
      return 0;
    }
    return slot->id;
  }

  void update(VoiceId voice, const VoiceParams& params) override {
    if (Slot* s = find(voice)) apply(s->source, params);
  }

  void stop(VoiceId voice) override {
    if (Slot* s = find(voice)) release(*s);
  }

  bool playing(VoiceId voice) const override {
    const Slot* s = find(voice);
    if (!s) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
  }

  double position(VoiceId voice) const override {
    const Slot* s = find(voice);
    if (!s) return 0;
    ALfloat sec = 0;
    alGetSourcef(s->source, AL_SEC_OFFSET, &sec);
    return sec;
  }

  void setListener(Vec3 p, Vec3 f, Vec3 u) override {
    alListener3f(AL_POSITION, p.x, p.y, -p.z);
    ALfloat orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }

  void setMasterGain(float gain) override { alListenerf(AL_GAIN, gain); }

  void endFrame() override {
    for (Slot& s : slots_)
      if (s.id && !playing(s.id)) release(s);
    // A clip nobody holds any more (its voices ended and the cache let it go) frees its buffer.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
      if (it->second.clip.expired()) {
        alDeleteBuffers(1, &it->second.buffer);
        it = buffers_.erase(it);
      } else {
        ++it;
      }
    }
    alGetError();  // errors of this frame were handled where they mattered
  }

 private:
  struct Slot {
    ALuint source = 0;
    VoiceId id = 0;  // 0: free
    std::shared_ptr<const AudioClip> clip;
  };
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
  };

  ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end() && !it->second.clip.expired()) return it->second.buffer;
    if (it != buffers_.end()) {  // an old clip's address reused by a new one
      alDeleteBuffers(1, &it->second.buffer);
      buffers_.erase(it);
    }
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    const auto& s = clip->samples();
    alBufferData(b, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                 ALsizei(s.size() * sizeof(int16_t)), clip->sampleRate());
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &b);
      return 0;
    }
    buffers_[clip.get()] = Buffer{clip, b};
    return b;
  }

  Slot* freeSlot() {
    for (Slot& s : slots_)
      if (!s.id) return &s;
    if (slots_.size() >= kMaxVoices) return nullptr;
    alGetError();
    Slot s;
    alGenSources(1, &s.source);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    slots_.push_back(s);
    return &slots_.back();
  }

  Slot* find(VoiceId id) {
    for (Slot& s : slots_)
      if (id && s.id == id) return &s;
    return nullptr;
  }
  const Slot* find(VoiceId id) const { return const_cast<OpenAlAudioBackend*>(this)->find(id); }

  void release(Slot& s) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    s.id = 0;
    s.clip.reset();
  }

  static void apply(ALuint src, const VoiceParams& p) {
    alSourcef(src, AL_GAIN, p.gain);
    alSourcef(src, AL_PITCH, p.pitch);
    alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    if (p.spatial) {
      alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
      alSource3f(src, AL_POSITION, p.position.x, p.position.y, -p.position.z);
      alSourcef(src, AL_REFERENCE_DISTANCE, p.minDistance);
      alSourcef(src, AL_MAX_DISTANCE, p.maxDistance);
      alSourcef(src, AL_ROLLOFF_FACTOR, 1);
    } else {
      alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(src, AL_POSITION, 0, 0, 0);
      alSourcef(src, AL_ROLLOFF_FACTOR, 0);
    }
  }

  ALCdevice* device_;
  ALCcontext* context_;
  std::vector<Slot> slots_;  // grows to kMaxVoices, never shrinks
  std::map<const AudioClip*, Buffer> buffers_;
  VoiceId nextId_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> makeOpenAlAudioBackend(std::string* error) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    if (error) *error = "no OpenAL output device could be opened";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    if (error) *error = "the OpenAL device refused a context";
    return nullptr;
  }
  return std::make_unique<OpenAlAudioBackend>(device, context);
}

std::unique_ptr<AudioBackend> makeAudioBackend(bool headless) {
  if (headless) return makeNullAudioBackend();
  std::string error;
  if (auto b = makeOpenAlAudioBackend(&error)) return b;
  std::fprintf(stderr, "audio: %s; playing silently\n", error.c_str());
  return makeNullAudioBackend();
}

}  // namespace platform
