#pragma once
// The bike colours of the garage and their prices (index 0 is the colour a bicycle starts
// with, owned from the start): the garage's arrows browse them, and the player's bicycle of
// every scene is painted in the one in use ("secilenRenk").

#include <array>

#include "platform/core/math.h"

namespace scenes {

inline constexpr std::array<platform::Color, 8> kBikeColours = {{{0.86f, 0.16f, 0.10f, 1},
                                                                 {0.12f, 0.36f, 0.86f, 1},
                                                                 {0.14f, 0.62f, 0.24f, 1},
                                                                 {0.98f, 0.80f, 0.10f, 1},
                                                                 {0.08f, 0.08f, 0.09f, 1},
                                                                 {0.94f, 0.94f, 0.94f, 1},
                                                                 {0.98f, 0.48f, 0.06f, 1},
                                                                 {0.52f, 0.18f, 0.72f, 1}}};
inline constexpr std::array<int, 8> kBikeColourPrices = {0, 150, 200, 250, 300, 350, 400, 500};

}  // namespace scenes
