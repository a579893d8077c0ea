#pragma once
// A terrain: its heightfield, for drawing detail objects (grass tufts) over it. The
// terrain's own surface is drawn by a MeshRenderer made with Mesh::terrain on the same node.

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/heightfield.h"
#include "platform/core/math.h"

namespace platform {

class Terrain : public Component {
 public:
  std::shared_ptr<const Heightfield> heightfield;
  Color detailColor{0.36f, 0.55f, 0.22f, 1};  // grass tint
  float detailPerSquareMetre = 0.5f;          // tufts per m² at density 1, 0..4
  float detailMaxSlope = 0.55f;               // no tufts where the slope (1 - normal.y) is steeper
  // This terrain's share of the tufts, 0..1, times the scene's density (RenderSettings): the
  // graphics-quality setting thins the grass of one terrain through it.
  float detailDensity = 1;
  // Where tufts grow: one weight 0..1 per heightfield sample (index z * countX + x), bilinear
  // between samples; a tuft stands where a draw in 0..1 falls below it. Empty or of another
  // size: everywhere. Keeps grass off tracks, roads and water.
  std::shared_ptr<const std::vector<float>> detailMask;
  // Whether the ground drawn from this heightfield hides what lies behind it: opaque, whole
  // over the heightfield's footprint (no holes, no cracks between its detail levels) and
  // nowhere more than drawnBelow m under it (a coarse level may lie lower). The renderer then
  // skips what this ground hides from a camera above it. The terrain's node must not move it.
  bool hidesBehind = false;
  float drawnBelow = 0;  // m

  const char* typeName() const override { return "Terrain"; }
  void dump(nlohmann::json& out) const override;
};

}  // namespace platform
