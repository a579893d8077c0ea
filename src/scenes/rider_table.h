#pragma once
// The garage's riders and their prices, in riderLook's order (rider 0 is the one a player
// starts with, owned from the start): the garage's arrows browse them and the house adverts
// may offer any of them.

#include <array>

namespace scenes {

inline constexpr std::array<int, 6> kRiderPrices = {0, 300, 450, 600, 800, 1000};

}  // namespace scenes
