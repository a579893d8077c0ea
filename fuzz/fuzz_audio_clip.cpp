// The sound clip loader: each input is a file's bytes, decoded as the game decodes a clip from
// disk (WAV or Ogg Vorbis, chosen by the first bytes). A damaged file must give a clip or a
// refusal with a message, never a crash, a leak or a read outside the buffer.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  auto clip = platform::AudioClip::decode(bytes, "fuzz", &error);
  if (!clip && error.empty()) std::abort();  // a refusal always says why
  if (clip && (clip->channels() < 1 || clip->channels() > 2 || clip->frames() <= 0)) std::abort();
  return 0;
}
