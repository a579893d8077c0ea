#pragma once
// Small helpers for the audio tests: tones, WAV bytes, tone detection, a scene with a
// source, and a backend that records what the system asks of it.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"

namespace audiotest {

// A sine tone, mono 16-bit, at `amplitude` of full scale.
inline std::vector<int16_t> tone(double hz, double seconds, int rate, double amplitude = 0.5) {
  std::vector<int16_t> s(size_t(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = int16_t(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
  return s;
}

inline std::shared_ptr<platform::AudioClip> toneClip(double hz, double seconds, int rate = 44100) {
  return platform::AudioClip::fromSamples("tone", 1, rate, tone(hz, seconds, rate));
}

// Appends by resize and copy (g++ 12 misreads push_back of bytes as an overflow).
inline void append(std::vector<uint8_t>& b, const void* p, size_t n) {
  if (n == 0) return;
  size_t at = b.size();
  b.resize(at + n);
  std::memcpy(b.data() + at, p, n);
}
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  const uint8_t x[2] = {uint8_t(v), uint8_t(v >> 8)};
  append(b, x, 2);
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putTag(std::vector<uint8_t>& b, const char* t) { append(b, t, 4); }

// A WAV file: `format` 1 (PCM) or 3 (float), optionally with an extensible header and an
// extra chunk before the data; `data` is the raw sample bytes.
struct WavLayout {
  int format = 1;
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  bool extensible = false;
  bool extraChunk = false;
};
inline std::vector<uint8_t> wavBytes(const WavLayout& w, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  putTag(b, "RIFF");
  put32(b, 0);  // patched below
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, w.extensible ? 40 : 16);
  put16(b, w.extensible ? 0xFFFE : uint32_t(w.format));
  put16(b, uint32_t(w.channels));
  put32(b, uint32_t(w.rate));
  put32(b, uint32_t(w.rate * w.channels * w.bits / 8));
  put16(b, uint32_t(w.channels * w.bits / 8));
  put16(b, uint32_t(w.bits));
  if (w.extensible) {
    put16(b, 22);
    put16(b, uint32_t(w.bits));
    put32(b, w.channels == 1 ? 4 : 3);
    put16(b, uint32_t(w.format));  // sub-format GUID: format code, then the fixed tail
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    append(b, tail, 14);
  }
  if (w.extraChunk) {
    putTag(b, "LIST");
    put32(b, 3);
    append(b, "abc", 4);  // odd size 3, padded to 4
  }
  putTag(b, "data");
  put32(b, uint32_t(data.size()));
  append(b, data.data(), data.size());
  uint32_t riff = uint32_t(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}
inline std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& s) {
  std::vector<uint8_t> b;
  for (int16_t v : s) put16(b, uint16_t(v));
  return b;
}
inline void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Power of frequency `hz` in samples [begin, end) of one channel of interleaved frames,
// by the Goertzel recurrence, normalised by the length (a full-scale sine gives ~0.25).
inline double goertzel(const std::vector<int16_t>& s, int channels, int channel, int rate, double hz, size_t begin,
                       size_t end) {
  double w = 2 * std::numbers::pi * hz / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (size_t f = begin; f < end; ++f) {
    double x = s[f * size_t(channels) + size_t(channel)] / 32768.0;
    double s0 = x + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double n = double(end - begin);
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

// A live scene 0 with one node "speaker" carrying an AudioSource (awake, not playing).
struct SceneFixture {
  platform::Engine engine;
  std::unique_ptr<platform::AudioSystem> audio;
  platform::Node* speaker = nullptr;
  platform::AudioSource* source = nullptr;

  explicit SceneFixture(std::unique_ptr<platform::AudioBackend> backend) {
    audio = std::make_unique<platform::AudioSystem>(engine, std::move(backend));
    engine.services().audio = audio.get();
    engine.addSubsystem(audio.get());
    engine.scenes().registerScene(0, "sound", [this](platform::Scene& s) {
      speaker = &s.createRoot("speaker");
      source = &speaker->addComponent<platform::AudioSource>();
      source->playOnAwake = false;
    });
    engine.scenes().loadSceneNow(0);
  }
  ~SceneFixture() { audio.reset(); }
  // Runs frames of `dt` seconds of real time until `seconds` have passed.
  void run(double seconds, double dt = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += dt) engine.frame(dt);
  }
};

}  // namespace audiotest
