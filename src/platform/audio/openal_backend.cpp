// The OpenAL Soft backend: one device and context, a pool of sources, one buffer per clip.
// OpenAL is right-handed (-z forward) and the engine left-handed (+z forward): positions
// and directions cross over with z negated.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/log/log.h"

namespace platform {

namespace {

// Voices that may sound at once. OpenAL Soft mixes 256 by default; a level needs about a
// dozen (rolling, two winds, chain, impacts, cry, music, clicks).
constexpr size_t kMaxVoices = 64;

class OpenAlAudioBackend : public AudioBackend {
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

 protected:
  ALCdevice* device() const { return device_; }

 public:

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

// ---- loopback: what the device would play, into a WAV file ---------------------------------

// 16-bit stereo at 44.1 kHz, mixed by OpenAL Soft's loopback device (ALC_SOFT_loopback) as
// the game's unscaled clock advances, so that the file lasts as long as the run did and a
// headless run (1/60 s a frame) writes what a player would have heard.
class LoopbackAudioBackend final : public OpenAlAudioBackend {
 public:
  static constexpr int kRate = 44100;

  LoopbackAudioBackend(ALCdevice* device, ALCcontext* context, LPALCRENDERSAMPLESSOFT render, std::FILE* file)
      : OpenAlAudioBackend(device, context), render_(render), file_(file) {
    writeHeader();
  }
  ~LoopbackAudioBackend() override {
    writeHeader();  // the sizes, now that they are known
    std::fclose(file_);
  }
  const char* name() const override { return "openal-loopback"; }

  void setClock(double now) override {
    const int64_t due = static_cast<int64_t>(now * kRate);
    while (frames_ < due) {
      const int n = static_cast<int>(std::min<int64_t>(due - frames_, kChunk));
      render_(device(), chunk_.data(), n);
      std::fwrite(chunk_.data(), sizeof(int16_t), size_t(n) * 2, file_);
      frames_ += n;
    }
  }

 private:
  static constexpr int kChunk = 4096;  // frames rendered at a time

  void writeHeader() {
    const uint32_t data = static_cast<uint32_t>(frames_ * 4);
    auto u32 = [this](uint32_t v) {
      const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
      std::fwrite(b, 1, 4, file_);
    };
    auto u16 = [this](uint16_t v) {
      const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
      std::fwrite(b, 1, 2, file_);
    };
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, file_);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, file_);
    u32(16);
    u16(1);  // PCM
    u16(2);  // channels
    u32(kRate);
    u32(kRate * 4);  // bytes a second
    u16(4);          // bytes a frame
    u16(16);         // bits a sample
    std::fwrite("data", 1, 4, file_);
    u32(data);
    std::fflush(file_);
    std::fseek(file_, 0, SEEK_END);
  }

  LPALCRENDERSAMPLESSOFT render_;
  std::FILE* file_;
  int64_t frames_ = 0;
  std::array<int16_t, kChunk * 2> chunk_{};
};

}  // namespace

std::unique_ptr<AudioBackend> makeOpenAlLoopbackBackend(const std::string& path, std::string* error) {
  auto fail = [error](std::string why) -> std::unique_ptr<AudioBackend> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return fail("OpenAL has no loopback device");
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !render) return fail("OpenAL has no loopback device");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail("cannot write " + path);
  ALCdevice* device = open(nullptr);
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                               ALC_FREQUENCY, LoopbackAudioBackend::kRate, 0};
  ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
    std::fclose(file);
    std::remove(path.c_str());
    return fail("the OpenAL loopback device refused 16-bit stereo at 44.1 kHz");
  }
  return std::make_unique<LoopbackAudioBackend>(device, context, render, file);
}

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
  platform::log::warning("audio", "%s; playing silently", error.c_str());
  return makeNullAudioBackend();
}

}  // namespace platform
