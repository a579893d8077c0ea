#pragma once
// Seeded hashing and value noise for scene content: the one source of "random" numbers that
// scene builders use, so that a scene is the same on every run and every machine.

#include <cstdint>

namespace scenes::kit {

// A 32-bit hash of two integers under a seed; its low 16 bits are well mixed.
uint32_t hash32(uint32_t seed, int32_t a, int32_t b = 0);
// The low 16 bits of hash32 as a number in [0, 1).
float hash01(uint32_t seed, int32_t a, int32_t b = 0);

// Smooth value noise on a unit grid: about -1..1, continuous, the same for the same seed.
float valueNoise(float x, float z, uint32_t seed = 0);
// Octaves of value noise, each twice the frequency and half the amplitude of the one before;
// the sum is scaled back to about -1..1.
float fractalNoise(float x, float z, int octaves, uint32_t seed = 0);

// Draws of one seeded sequence: draw i of stream `salt` is hash01(seed, i, salt), so adding a
// draw to one stream never shifts another.
struct Dice {
  uint32_t seed = 0;
  float unit(int i, int salt) const { return hash01(seed, i, salt); }  // [0, 1)
  float range(int i, int salt, float lo, float hi) const { return lo + (hi - lo) * unit(i, salt); }
  bool chance(int i, int salt, float p) const { return unit(i, salt) < p; }
  float sign(int i, int salt) const { return unit(i, salt) < 0.5f ? -1.0f : 1.0f; }
};

}  // namespace scenes::kit
