#pragma once
// A sound clip: decoded 16-bit PCM, kept in memory for the whole of its life. Clips are
// shared by the sources that play them and by the system's cache.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip {
 public:
  // Reads a .wav (PCM 8/16/24/32-bit integer or 32-bit float, plain or extensible header)
  // or an .ogg (Ogg Vorbis) file, chosen by the file's first bytes, not by its extension.
  // Files with more than two channels are mixed down to stereo. On failure (also a damaged or
  // truncated file: nothing of it is played) returns nullptr and, when `error` is given, a
  // message naming the file and the reason.
  static std::shared_ptr<AudioClip> load(const std::filesystem::path& path, std::string* error = nullptr);
  // Decodes a file already in memory; `name` names the clip and its messages.
  static std::shared_ptr<AudioClip> decode(const std::vector<uint8_t>& bytes, std::string name,
                                           std::string* error = nullptr);
  // A clip from interleaved samples (tests, generated tones). nullptr when channels is not
  // 1 or 2, the rate is out of range or the sample count is not a whole number of frames.
  static std::shared_ptr<AudioClip> fromSamples(std::string name, int channels, int sampleRate,
                                                std::vector<int16_t> samples);

  // Rates a clip may have, in Hz.
  static constexpr int kMinRate = 1000;
  static constexpr int kMaxRate = 192000;

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }      // 1 (mono) or 2 (stereo)
  int sampleRate() const { return sampleRate_; }  // Hz
  int64_t frames() const { return int64_t(samples_.size()) / channels_; }
  double length() const { return double(frames()) / sampleRate_; }  // seconds at pitch 1
  // Interleaved 16-bit samples, frames() * channels() of them.
  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  static std::shared_ptr<AudioClip> decodeLabelled(const std::vector<uint8_t>& bytes, std::string name,
                                                   const std::string& label, std::string* error);
  AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples)
      : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {}
  std::string name_;
  int channels_;
  int sampleRate_;
  std::vector<int16_t> samples_;
};

}  // namespace platform
