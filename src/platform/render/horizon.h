#pragma once
// What the ground hides: the horizon of a terrain's heightfield around an eye above it, for
// skipping what lies wholly behind a ridge before it is drawn.

#include <vector>

#include "platform/core/bounds.h"
#include "platform/core/heightfield.h"
#include "platform/core/math.h"

namespace platform {

// The lowest heights of a heightfield over square cells of kBase << level samples a side,
// aligned on sample 0, each taken over every sample on or inside the cell's border. A surface
// that interpolates the samples, all of them or every second or fourth (the ground's detail
// levels), lies nowhere over a cell below the cell's lowest height.
struct HeightMinima {
  static constexpr int kBase = 4;
  struct Level {
    int nx = 0, nz = 0;
    std::vector<float> low;  // nz * nx heights above the heightfield's origin, index z * nx + x
  };
  std::vector<Level> levels;  // level 0 first; the last has at most 2 x 2 cells

  void build(const Heightfield& hf);
};

// The horizon of a heightfield ground seen from an eye above it. For each direction around
// the eye (kColumns equal steps of a pseudo-angle over the full turn, its seam behind the
// camera) and each band of horizontal distance (kBand m), the highest elevation, as rise over
// run, of points known to lie under the drawn ground no farther than the band's start. The
// sight line from the eye to a point lower than that, and as far or farther, passes under
// the ground before it gets there: the ground rises from under the eye to above the line.
class GroundHorizon {
 public:
  static constexpr int kColumns = 512;
  static constexpr float kBand = 16;    // m
  static constexpr int kMaxBands = 80;  // 1280 m
  // A cell serves as it is once it lies this many times its side away; nearer, its quarters do.
  static constexpr float kCellsAway = 12;

  // Makes the horizon of ground `hf` (placed at its origin; `lows` its minima) for `eye`, out
  // to `reach` m, in the directions a view with `viewProjection` can see. `drawnBelow`: how far
  // under the heightfield the drawn ground may lie anywhere; `clearance`: how high above the
  // ground the eye must be (more than the near plane's distance). Hides nothing when the eye
  // is outside the ground's footprint or not that high above it.
  void build(const Heightfield& hf, const HeightMinima& lows, float drawnBelow, Vec3 eye, const Mat4& viewProjection,
             float reach, float clearance);
  void clear() { bands_ = 0; }
  bool active() const { return bands_ > 0; }
  // Whether the ground hides every point of `box` from the eye.
  bool hides(const Bounds& box) const;

 private:
  struct Frame {
    float fx = 0, fz = 1;  // the view's forward across the ground, unit
    // Pseudo-angle of a direction across the ground, 0..4, increasing counter-clockwise
    // from straight behind the camera.
    float angle(float dx, float dz) const;
  };
  Frame frame_;
  Vec3 eye_{};
  int bands_ = 0;
  std::vector<float> horizon_;  // bands_ * kColumns elevations, index band * kColumns + column
  std::vector<float> highest_;  // per band: its highest elevation in sight
  struct Cell {
    int level, x, z;
  };
  std::vector<Cell> stack_;  // cells still to walk while building, kept to reuse its memory
};

}  // namespace platform
