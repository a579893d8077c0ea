#pragma once
// What the level choosers show of each level: a map of the level made from the level itself
// (its ground, dirt, forest, start, checkpoints and finish, from the same plan, ground and
// planting that build the level), and its price.
//
// The maps depend only on the level table, so one set serves the whole run: each is drawn the
// first time a chooser needs it and kept. A chooser carries a LevelPreviewPainter, which keeps
// the map of the level shown and of its two neighbours drawn, so that the menu starts without
// drawing all 21.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/image.h"

namespace platform {
class Material;
}  // namespace platform

namespace level {
class LevelStanding;
}  // namespace level

namespace scenes {

struct LevelRow;

// The two shapes of map the choosers show: the menu's plate (3.0 m x 1.8 m) and the finish
// panel's picture (320 x 110 units), each drawn in its own shape rather than stretched.
enum class PreviewShape { Plate, Panel };
struct PreviewSize {
  int width, height;  // px
};
inline constexpr PreviewSize kPlateSize{256, 154}, kPanelSize{320, 110};
inline constexpr PreviewSize sizeOf(PreviewShape shape) {
  return shape == PreviewShape::Plate ? kPlateSize : kPanelSize;
}

// A level's map and where it put the riding line.
struct LevelMap {
  platform::Image image;                    // RGBA8, rows top to bottom
  std::vector<platform::Vec2> line;         // px: the centre line from the start to the finish gate
  platform::Vec2 start, finish;             // px: the start and finish marks
  std::vector<platform::Vec2> checkpoints;  // px, in riding order
};

// Draws the map of a row: ground hill-shaded and tinted by the weather, the dirt as a ribbon
// with a darker edge, trees as dots, the start (blue), checkpoints (orange ticks) and the
// finish (a chequered flag); the start is on the left, the finish on the right, the track
// turned and scaled to fill the picture (stretched across by up to 2.5 x where it is long and
// narrow, so that its bends read).
LevelMap drawLevelMap(const LevelRow& row, PreviewSize size = kPlateSize);

// The run's map of level index `index` (0 to 20, clamped) in `shape`: empty until
// makeLevelPreview draws it.
const std::shared_ptr<platform::Image>& levelPreview(int index, PreviewShape shape = PreviewShape::Plate);
// Draws the run's map of level `index` in `shape` unless it is drawn already; true when it drew.
bool makeLevelPreview(int index, PreviewShape shape = PreviewShape::Plate);

// One preview material per level (index 0 to 20): unlit, white, its "_MainTex" the run's
// plate map of the level (drawn by a LevelPreviewPainter before it is first shown).
std::vector<std::shared_ptr<platform::Material>> levelPreviewMaterials();
// The panel maps as pictures for UI images (the level-end chooser).
std::vector<std::shared_ptr<const platform::Image>> levelPreviewImages();
// The price of each level (index 0 to 20); the first level costs nothing.
std::vector<int> levelPrices();
// Gives a standing display every level's two targets, from the level table.
void setLevelTargets(level::LevelStanding& standing);

// Keeps the maps of the level a chooser shows and of its neighbours drawn: at its start and
// every frame (before drawing) it asks `shown` for the level index; the shown map is drawn at
// once when missing, a missing neighbour's on a later frame (one map a frame, 15 to 30 ms
// each), so an arrow finds the next map ready. A run that draws nothing (headless) draws no
// maps.
class LevelPreviewPainter : public platform::Behaviour {
 public:
  std::function<int()> shown;  // the level index the chooser shows
  PreviewShape shape = PreviewShape::Plate;

  void start() override { paint(); }
  void update() override { paint(); }
  const char* typeName() const override { return "LevelPreviewPainter"; }

 private:
  void paint();
};

}  // namespace scenes
