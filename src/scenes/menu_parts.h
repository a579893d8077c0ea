#pragma once
// The parts the main menu's stations are made of: 3D texts and buttons on dark boards that
// stand square to the camera's view of them, the views themselves lifted clear of the
// mountainside, and the few 2D elements of its screen. Lengths are metres in a station's own
// frame (x right, y up, −z towards the viewer) unless a part says otherwise.

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/text/text_anchor.h"

namespace platform {
class AudioClip;
class Material;
class Mesh;
class Node;
class Scene;
class Text3D;
class UIText;
}  // namespace platform

namespace scenes::menu {

inline constexpr platform::Color kInk{1, 1, 1, 1};
inline constexpr platform::Color kGrey{0.5f, 0.5f, 0.5f, 1};
inline constexpr platform::Color kGold{1.0f, 0.82f, 0.25f, 1};

// Everything the menu's 3D buttons share.
struct Kit {
  Kit();
  std::shared_ptr<platform::Material> plate;
  std::shared_ptr<platform::Material> board;
  std::shared_ptr<platform::Material> highlight;
  std::shared_ptr<platform::Material> lock;
  std::shared_ptr<platform::Material> coin;
  std::shared_ptr<platform::AudioClip> click;
};

// A 3D text of `em` metres, centred on its node.
platform::Text3D& text3d(platform::Node& n, const std::string& s, float em, platform::Color c = kInk,
                         platform::TextAnchor anchor = platform::TextAnchor::MiddleCenter);
// A child `name` at `at` carrying a 3D text.
platform::Node& label(platform::Node& parent, const std::string& name, const std::string& s, platform::Vec2 at,
                      float em, platform::Color c = kInk,
                      platform::TextAnchor anchor = platform::TextAnchor::MiddleCenter);
// A gold coin of `radius` m facing the viewer: the money's sign beside a price or a balance.
void coin(Kit& kit, platform::Node& parent, platform::Vec2 at, float radius);
// A dark see-through veil `depth` local units behind a panel's node, `size` across: it dims
// the menu behind the panel and takes the taps meant for the buttons there.
platform::Node& addVeil(platform::Node& panel, float depth, platform::Vec2 size);
// A tappable 3D button: its caption, a plate behind it, a tap area (a trigger box) and its
// click. Its behaviour is the caller's.
platform::Node& button(Kit& kit, platform::Node& parent, const std::string& name, const std::string& caption,
                       platform::Vec2 at, platform::Vec2 size, float em, platform::Color c = kInk);
// A station: a dark board standing square to the camera's view of it, `size` m, with its
// contents in its own frame.
platform::Node& station(Kit& kit, platform::Scene& scene, const std::string& name, platform::Vec3 centre,
                        platform::Vec3 viewFrom, platform::Vec2 size);

// A point seen from the station's viewer: where the camera stands, and what it looks at.
struct View {
  platform::Vec3 eye, centre;
};
// The view `eyeOut` m out from `home` along the bearing `yawDegrees`, looking at a board
// `boardOut` m out along it and `rise` m up.
View viewAt(platform::Vec3 home, float yawDegrees, float eyeOut, float boardOut, float rise = 0);
// The ground under a world point, or `fallback` away from the terrain.
float groundAt(const platform::Scene& scene, platform::Vec3 p, float fallback);
// Lifts a station's view clear of the ground: the board's lower edge `clearance` m above the
// ground under it (at both corners and the middle: the slope may rise across the board) and
// the eye at least a rider's height above its own ground, level with the board or above.
View clearOfGround(const platform::Scene& scene, View v, platform::Vec2 board, float clearance = 0.8f);
// A box `size` m whose front face (−z) lies `depth` m behind its node's origin, with the
// picture's uvs on the face towards the viewer: u from left to right, v from the top row down.
std::shared_ptr<platform::Mesh> previewPlate(platform::Vec3 size, float depth);

// The board of a question shown over a station, `size` m: it takes the taps that miss the
// question's own buttons.
void questionBoard(Kit& kit, platform::Node& question, platform::Vec2 size);

// A 2D child of the menu's canvas, placed by anchor, position and size in pixels.
platform::Node& uiNode(platform::Node& parent, const char* name, platform::Vec2 anchor, platform::Vec2 position,
                       platform::Vec2 size);
// A centred text on `n` (not a press target).
platform::UIText& uiText(platform::Node& n, const std::string& s, int size, platform::Color c = kInk);

}  // namespace scenes::menu
