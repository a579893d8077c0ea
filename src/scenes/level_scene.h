#pragma once
// The single-player levels (scenes 1 to 21) from their rows of the level table, and the online
// race track (scene 22), all made by one builder on the scene kit.
//
// A level's track falls through its terrain as a rhythm of calm straights, curves with berms
// (S-bends more often as the levels go on), jumps over humps with a landing beyond, rock
// gardens at the dirt's edges and fences on the outside of the tighter curves. Checkpoints
// stand every 20 to 30 s of riding, each a gate with a `checkpoint` trigger whose node is the
// spawn point; the finish gate carries `finish`. Scene contract kept for the behaviours:
//
//   gameScenario   controlHub, keyboardControls (child 0 the exhausted sound), and the
//                  level's pause-panel actions `resettt`
//   rigid_bike     the bicycle (KelboTest) with `sesControl` and its sounds; child
//                  "crashSensor" the crash detector `carpAlgila`
//   start, checkpoint1..N   spawn points (cheacPoints); checkpoint k carries `checkpoint`
//   FinishGate     the gate; "finish" the finish trigger with `finish`
//   RidingCanvas   tagged "canvas": `gerisay` and the riding screen (see level_hud.h)
//   track          the centre line (TrackPath) for the autopilot
//
// The race track has two riders: "local_rider" (the race sender; its first child is the
// bicycle) and "remote_rider", tagged "iki", whose first child "remote_bike" the race messages
// place (kinematic, smoothed between messages, with the opponent's name above it); the finish
// line also sends the finish message; the canvas carries the match-over and opponent-finished
// panels at children 14 and 15 and the lead display; `Basla` is false on its countdown.

#include <cstdint>
#include <memory>
#include <vector>

#include "scenes/kit/ground.h"
#include "scenes/kit/scatter.h"
#include "scenes/kit/track.h"

namespace platform {
class Scene;
struct Heightfield;
}  // namespace platform

namespace scenes {

struct LevelRow;

// What the track of a level is made of, in metres along its centre line from the line's first
// point (the start stands `runUp` m along it).
struct LevelFeature {
  enum class Kind {
    Jump,        // a hump `size` m high
    RockGarden,  // rocks at the dirt's edges
    Fence,       // on the outside of a tight curve
    Kicker,      // a step-down jump, its lip `size` m up (level_character.h)
    Drop,        // a ledge `size` m down into a landing
    Bridge,      // a deck over a gorge (no dirt); `mark` the gorge's middle, world z
    Lake,        // water beside the line on `side`; `mark` its level, m
    Ridge,       // the ground falling away either side
    Tunnel,      // pines shoulder to shoulder either side
    TrackRocks,  // rocks on the dirt, ridden over
  };
  Kind kind;
  float from, to;  // m along the line
  float side = 0;  // fences, rock gardens and lakes: -1 left, 1 right, 0 both
  float size = 0;  // jumps, kickers and drops, m
  float mark = 0;
};

struct LevelPlan {
  kit::TrackShape shape;
  float runUp = 20;                // m of line behind the start
  float finishAt = 0;              // m along the line: the finish gate
  std::vector<float> checkpoints;  // m along the line, in riding order
  std::vector<LevelFeature> features;
};

// The track of a row: deterministic in the row's seed, length and difficulty.
LevelPlan planLevel(const LevelRow& row);

// The dirt of a plan: left out where a bridge's deck carries the ride.
kit::SurfaceStyle levelSurface(const LevelPlan& plan);

// The ground of a level: the valley its track runs down with the dirt carved in, sampled
// every `cell` m (0.5..16; the level's own terrain uses 2.5) over the track's extent and
// `reach` m beyond it across (x) and 0.6 times that along (z); with its plan, shaped by the
// level's stretch (a gorge, a lake, a ridge).
kit::TerrainShape levelGroundShape(const kit::Track& track, uint32_t seed, float cell = 2.5f, float reach = 75,
                                   const LevelPlan* plan = nullptr);
// The ground sampled.
std::shared_ptr<platform::Heightfield> levelGround(const kit::Track& track, uint32_t seed, float cell = 2.5f,
                                                   float reach = 75, const LevelPlan* plan = nullptr);
// The zones of a level's scatter that stay open for the view from the start.
void keepStartViewClear(kit::Scatter& scatter, const kit::Track& track, const LevelPlan& plan);
// A level's rocks beside the dirt and its forest, planted into `scatter` once its zones are
// reserved; `scatter` stands on the level's ground.
void plantLevelForest(kit::Scatter& scatter, const kit::Track& track, const LevelRow& row);
// The trees the level plants (their x, z; y is 0), without sampling its ground. The gates',
// lamps' and fences' footprints are not reserved here: next to them the level leaves out a
// few trees that this list keeps.
std::vector<kit::Scatter::Tree> levelTrees(const kit::Track& track, const LevelPlan& plan, const LevelRow& row);

// Builds level index `index` (0..20) as scene index + 1.
void buildLevel(platform::Scene& scene, int index);
// Builds the online race track.
void buildRaceTrack(platform::Scene& scene);

}  // namespace scenes
