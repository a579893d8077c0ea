#pragma once
// The 13-byte race message between the two riders' games: a type letter and three IEEE 754
// single-precision floats, each written and read little-endian explicitly (whatever the
// host's order):
//   offset 0: type ('s' start, 'f' finish, 'P' position, 'R' rotation)
//   offset 1, 5, 9: the three values
// No header, length, sequence number, sender or checksum.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace online {

inline constexpr size_t kRaceMessageSize = 13;
inline constexpr uint8_t kStart = 's';     // 0x73, reliable
inline constexpr uint8_t kFinish = 'f';    // 0x66, reliable
inline constexpr uint8_t kPosition = 'P';  // 0x50, unreliable
inline constexpr uint8_t kRotation = 'R';  // 0x52, unreliable

// Appends the 4 little-endian bytes of `v` to `out`.
void appendFloatLE(std::vector<uint8_t>& out, float v);
// The float in the 4 little-endian bytes at `p`.
float readFloatLE(const uint8_t* p);

struct RaceMessage {
  uint8_t type = 0;
  platform::Vec3 values;
};

// The message in `bytes`: nullopt when shorter than 13 bytes or of an unknown type. Longer
// messages are read from their first 13 bytes.
std::optional<RaceMessage> readRaceMessage(std::span<const uint8_t> bytes);

}  // namespace online
