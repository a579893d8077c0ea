#pragma once
// Trees and rocks scattered over the ground: none stands inside another, on the dirt, outside
// the ground or in a zone kept clear (a lake, a gate, the camera's view). Every tree's trunk
// and every rock collides, not tagged "Terrain": a rider who rides into one crashes.
//
// Placing is deterministic: the same seed, calls and ground give the same forest. Zones are
// honoured for what is placed after them, so reserve them (keepClear, or the props' Scatter
// argument) before planting.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/heightfield.h"
#include "platform/core/math.h"
#include "scenes/kit/fwd.h"
#include "scenes/kit/noise.h"

namespace scenes::kit {

// A half-sunk stone: a unit sphere through `place` (its half sizes, turn and centre), `tint`
// its vertices' colour.
struct Stone {
  platform::Mat4 place;
  platform::Color tint = platform::Color::white();
};
// Appends `shape` at each stone; with near <= far, without the triangles wholly under the
// ground drawn while the camera is `near`..`far` m away (a third of a near stone's on flat
// ground).
void pileStones(platform::Mesh& into, const platform::Mesh& shape, const std::vector<Stone>& stones,
                const platform::Heightfield& ground, float near = 0, float far = -1);
// Draws the stones far away on `r` (static): 6 x 4 stones from 60 m, four-sided pyramids
// (an octahedron's upper half) from 150 m, each without what lies under the ground there.
void farStones(platform::MeshRenderer& r, const std::vector<Stone>& stones, const platform::Heightfield& ground);
// m from the camera to a stone's square where farStones takes over: what the near stones
// need to leave out under the ground
inline constexpr float kStonesFarFrom = 60;

enum class TreeKind { Pine, Leafy };

class Scatter {
 public:
  // `track` may be null (no dirt to keep clear). Both must outlive the scatter.
  Scatter(const platform::Heightfield& ground, const Track* track, uint32_t seed);

  float treeMargin = 0.5f;  // m between a tree crown's rim and the dirt's edge, >= 0
  // m from the camera to the square a tree stands in where it turns to a card, 90..130: in
  // fog that leaves a quarter of a surface's colour nearer than 130 m, from there (night's,
  // 98 m; at a half, rain's trees popped where they turned to cards 92 m away, lod_pop)
  float cardsFrom = 130;

  // Nothing placed later stands within `radius` m (horizontal) of `centre`.
  void keepClear(platform::Vec3 centre, float radius);

  // Room at `at` (x, z) for a footprint of `radius` m, at least `fromDirt` m from the dirt's edge.
  bool fits(platform::Vec3 at, float radius, float fromDirt) const;
  // fits, on the dirt or off it.
  bool fitsAnywhere(platform::Vec3 at, float radius) const;

  // One tree with its foot on the ground at `at` (x, z); scale 0.5..2 of a tree about 8 m tall.
  // False (nothing placed) where it does not fit: its crown keeps off the dirt.
  bool addTree(platform::Vec3 at, TreeKind kind, float scale, float yawDegrees);
  // One rock, half sunk into the ground at `at` (x, z): `size` m are its half extents.
  bool addRock(platform::Vec3 at, platform::Vec3 size, float yawDegrees);

  // Random trees in a band `nearLateral`..`farLateral` m from the centre line on both sides,
  // along the whole track (and `beyond` m past its ends); denser near the track. Returns how
  // many stood. Needs a track.
  int treesAlong(int attempts, float nearLateral, float farLateral, float pineShare = 0.65f, float beyond = 0);
  // Random trees over an area (world x, z).
  int treesIn(int attempts, float minX, float minZ, float maxX, float maxZ, float pineShare = 0.6f);
  // Random rocks `nearLateral`..`farLateral` m beside the dirt's centre line, half sizes
  // minSize..maxSize m.
  int rocksAlong(int attempts, float nearLateral, float farLateral, float minSize, float maxSize);

  // A rock garden: rocks on the dirt from `from` to `to` m along the line, half sizes
  // minSize..maxSize m, low and half sunk so that wheels roll over them. They are part of the
  // ride, so they are ground ("TrackRocks", tagged "Terrain"): only what stands beside the
  // track is an obstacle.
  int rockGarden(int attempts, float from, float to, float minSize, float maxSize);

  // Adds the nodes "Trunks" (collides), "Pines", "Leafy", "Rocks" (collides) and, with a rock
  // garden, "TrackRocks" (ground): one static renderer each, so a forest of any size is a few
  // draws. The trees' and the rocks' shadows come from coarse shadow-only stand-ins,
  // "TreeShadows" and "RockShadows".
  void build(platform::Scene& scene, const Palette& palette) const;

  struct Footprint {
    platform::Vec3 at;  // foot, world
    float radius = 0;   // m, horizontal
  };
  struct Tree {
    platform::Vec3 at;
    TreeKind kind;
    float scale, yaw, tint;
  };
  struct Rock {
    platform::Vec3 at;
    platform::Vec3 size;
    float yaw, tint;
  };
  const std::vector<Tree>& trees() const { return trees_; }
  const std::vector<Rock>& rocks() const { return rocks_; }
  const std::vector<Rock>& gardenRocks() const { return garden_; }
  // Everything placed, trees and rocks.
  const std::vector<Footprint>& footprints() const { return placed_; }

  // Sizes of the tree model at scale 1, m.
  static constexpr float kTrunkRadius = 0.22f, kTrunkHeight = 2.4f, kCrownRadius = 1.7f;

 private:
  void claim(platform::Vec3 at, float radius);
  // Draw i's kind, scale and turn for a tree at `at`.
  bool randomTree(int i, platform::Vec3 at, float pineShare);
  int64_t cellKey(int cx, int cz) const { return (int64_t(cx) << 32) ^ int64_t(uint32_t(cz)); }

  const platform::Heightfield& ground_;
  const Track* track_;
  Dice dice_;
  int draws_ = 0;
  std::vector<Footprint> placed_;
  std::vector<Footprint> zones_;
  std::unordered_map<int64_t, std::vector<uint32_t>> grid_;  // placed_ by cell
  float largest_ = 0;                                        // m, largest radius in placed_
  std::vector<Tree> trees_;
  std::vector<Rock> rocks_;
  std::vector<Rock> garden_;
};

}  // namespace scenes::kit
