/*
 * Packs floats into bytes and back, and checks a received message before anyone uses its values.
 */
#include "online/race_message.h"

#include <cstring>

namespace online {

void appendFloatLE(std::vector<uint8_t>& out, float v) {
  // Copying the bits avoids an aliasing cast. For 1.0f they are 0x3F800000, appended as 00 00 80
  // 3F.
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

float readFloatLE(const uint8_t* p) {
  const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

std::optional<RaceMessage> readRaceMessage(std::span<const uint8_t> bytes) {
  // This check comes first because the reads below reach index 12.
  if (bytes.size() < kRaceMessageSize) return std::nullopt;
  const uint8_t type = bytes[0];
  if (type != kStart && type != kFinish && type != kPosition && type != kRotation) return std::nullopt;
  // All three values are read before anything acts on them.
  return RaceMessage{type, {readFloatLE(&bytes[1]), readFloatLE(&bytes[5]), readFloatLE(&bytes[9])}};
}

}  // namespace online
