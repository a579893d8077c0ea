#pragma once

// Display names: 3 to 16 characters of ASCII letters, digits, '_', '-' and '.', with single
// spaces between words (none at either end). Names are unique without regard to letter case,
// so "Rider" and "rider" cannot both exist and friends are found by name either way.
// ASCII keeps every name readable in each of the game's fonts and rules out look-alike letters.

#include <string_view>

namespace services {

bool validDisplayName(std::string_view name);

}  // namespace services
