#pragma once
// The behaviours' few contacts with sound and text, in one place. Every call accepts a
// missing node or component and then does nothing, as a missing optional scene object is
// skipped.

#include <string>

#include "platform/core/math.h"

namespace platform {
class Node;
}

namespace playerdata {

// Starts the sound source on `node` from its beginning.
void playSound(platform::Node* node);
// Whether the sound source on `node` is playing (false without one).
bool soundPlaying(platform::Node* node);
// Colours the 3D text on `node`.
void setTextColor(platform::Node* node, platform::Color color);
platform::Color textColor(platform::Node* node);
// Shows `text` in the text on `node`: its UI text, else its 3D text.
void setText(platform::Node* node, const std::string& text);
std::string text(platform::Node* node);

// The toggle-button look: the selected label white, the others grey.
inline constexpr platform::Color kSelectedLabel{1, 1, 1, 1};
inline constexpr platform::Color kUnselectedLabel{0.5f, 0.5f, 0.5f, 1};

}  // namespace playerdata
