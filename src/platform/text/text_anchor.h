#pragma once
// Where a block of text sits relative to its box or origin point: the usual engine's nine
// anchors (upper/middle/lower × left/centre/right). The horizontal part also aligns each
// line within the block.

#include <cstdint>

namespace platform {

enum class TextAnchor : uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Upper, Middle, Lower };

inline HAlign horizontalOf(TextAnchor a) { return HAlign(uint8_t(a) % 3); }
inline VAlign verticalOf(TextAnchor a) { return VAlign(uint8_t(a) / 3); }
// 0 (left/upper), 0.5 (centre/middle) or 1 (right/lower).
inline float horizontalFraction(TextAnchor a) { return float(uint8_t(a) % 3) * 0.5f; }
inline float verticalFraction(TextAnchor a) { return float(uint8_t(a) / 3) * 0.5f; }

}  // namespace platform
