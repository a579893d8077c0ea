#pragma once
// Things that stand beside and across the track: gates with a banner, signs with a board,
// lamps; each with 3D text where it has some, and with colliders on its posts (not
// "Terrain": a rider who hits a post crashes). Given a Scatter, each reserves its ground so
// that no tree or rock is planted in it.

#include <memory>
#include <string>

#include "platform/core/heightfield.h"
#include "platform/core/math.h"
#include "scenes/kit/fwd.h"

namespace scenes::kit {

// A box with a 3D text on its −z face (the side riders come from), as the child `name` of
// `parent` at `at`; `size` m, `em` m the height of the text's em.
platform::Node& board(platform::Node& parent, const char* name, const std::string& text, platform::Vec3 at,
                      platform::Vec3 size, float em, std::shared_ptr<platform::Material> face, platform::Color ink);

struct GateStyle {
  platform::Color banner{0.10f, 0.22f, 0.48f};
  platform::Color ink{1, 1, 1};
  float clearance = 1.3f;  // m between the dirt's edge and each post
  float height = 3.5f;     // m, posts
  // A trigger volume between the posts (the child "volume", 2 m deep, as tall as the posts)
  // for the behaviour of a start, checkpoint or finish line to sit on.
  bool trigger = false;
  // The banner lights itself (unlit in its own colour), for the night: a lit one there shows
  // only what a lamp throws on it.
  bool glow = false;
};
// A gate square to the track at `distance` m: two posts, a banner with `text` facing the
// riders. The node stands on the centre line.
platform::Node& gate(platform::Scene& scene, const Track& track, const std::string& name, float distance,
                     const std::string& text, const GateStyle& style = {}, Scatter* scatter = nullptr);

// A sign on a post `lateral` m beside the line at `distance` m, turned `turn` degrees towards
// the track, its board `boardSize` m with `text` in an em of `em` m.
platform::Node& sign(platform::Scene& scene, const Track& track, const std::string& name, float distance, float lateral,
                     const std::string& text, float turn = -15, platform::Vec3 boardSize = {0.9f, 0.42f, 0.05f},
                     float em = 0.24f, Scatter* scatter = nullptr);

// A lamp post with a warm point light `height` m above `foot` (world, on the ground).
platform::Node& lamp(platform::Scene& scene, const std::string& name, platform::Vec3 foot, float height = 4,
                     float range = 18, float intensity = 2.2f, Scatter* scatter = nullptr);

// Lamps every `every` m from `from` to `to` m along the line, `lateral` m beside it (sides
// alternate when `alternate`), named name + "1", name + "2"...; returns how many. The renderer
// lights with the four lamps nearest the camera, so a night track wants them every 20-40 m.
int lampsAlong(platform::Scene& scene, const Track& track, const std::string& name, float from, float to, float every,
               float lateral, bool alternate, const platform::Heightfield* ground = nullptr,
               Scatter* scatter = nullptr);

}  // namespace scenes::kit
