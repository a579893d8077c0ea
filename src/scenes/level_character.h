#pragma once
// What sets one level apart from the others on the same builder: the stretch a player
// remembers it by (LevelStretch, in the level table's rows), the shape it gives the line and
// the ground, what stands beside it (a bridge's deck, a lake, a tunnel of pines, a garden of
// rocks on the dirt), the make of its dirt and the landmarks seen from the line.
//
// Jumps are step-downs: a kicker lifts the rider `size` m on a ramp that steepens to some 17
// degrees over the line; beyond its lip the landing follows the flight of a rider leaving at
// 54 km/h, falling away to 2.2 m under it over 18 m, and eases into the line again, which runs
// on lower from there. A slower rider touches down sooner on the landing's flatter top, a
// faster one later on its steeper part: about a second of air at 45 km/h. A drop-off is a
// ledge: the line falls away at 0.32 m a metre beyond it, then eases out.

#include <cstdint>
#include <vector>

#include "scenes/kit/fwd.h"
#include "scenes/kit/look.h"

namespace platform {
class Heightfield;
class Scene;
}  // namespace platform

namespace scenes {

struct LevelPlan;
struct LevelRow;

// Height over the line (m) `u` m into a jump (kicker true) or a drop-off of lip height `size`;
// beyond `jumpLength` the value it ends on. jumpDrop is that end value (negative: lower).
float jumpProfile(float u, float size, bool kicker);
float jumpLength(float size, bool kicker);
inline float jumpDrop(float size, bool kicker) { return jumpProfile(1e6f, size, kicker); }

// The dirt's colours for the level's make of dirt over the weather's own.
kit::Palette surfacePalette(const kit::Palette& weather, const LevelRow& row);

// The ground the level's stretch reshapes at (x, z): `ground` the valley there, `line` the
// centre line's height at that z, `along`/`lateral` the place against the line. Returns the
// ground; sets `carve` false where the dirt is not to be laid in (under a bridge).
float stretchGround(const LevelPlan& plan, float x, float z, float along, float lateral, float line, float ground,
                    bool& carve);

// Reserves what the stretch and the landmarks need of the forest's ground (a lake, a ridge's
// open sides, the windows to the landmarks) and plants a tunnel's pines; before the forest.
void reserveStretch(const kit::Track& track, const LevelPlan& plan, const LevelRow& row, kit::Scatter& scatter);
// Builds what the stretch puts beside and on the line (a bridge, a lake's water, rocks on the
// dirt) and the level's landmarks, after reserveStretch.
void buildStretch(platform::Scene& scene, const kit::Track& track, const LevelPlan& plan, const LevelRow& row,
                  const platform::Heightfield& ground, const kit::Palette& palette, kit::Scatter& scatter);

}  // namespace scenes
