#pragma once
// The scene kit: what a level is built from. A builder describes its track as control points
// (position, dirt width, banking for berms), derives its terrain from a height function that
// carves the track in, places gates, signs, jumps, rock gardens, fences and bridges by distance
// along the track and lateral offset from it, scatters a forest that keeps off the dirt, and
// picks the weather as one value. A level, in outline:
//
//   using namespace scenes::kit;
//   const WeatherLook& look = weatherLook(Weather::Rain);
//   applyLook(scene, look);                                        // "RenderSettings", "Sun"
//   Track track({.points = {{{0, 100, 0}, 5}, {{30, 88, 100}, 5, 14}, {{0, 70, 200}, 4.5f}}});
//   auto heights = sampleTerrain({.minX = -80, .minZ = -40, .maxX = 110, .maxZ = 240, .cell = 2,
//       .height = [&](float x, float z) {
//         return carve(track, x, z, 100 - 0.15f * z + 3 * valueNoise(x / 30, z / 30, 4)); }});
//   buildTerrain(scene, heights, look.palette, &track);            // "Terrain", tagged "Terrain"
//   buildTrack(scene, track, look.palette, {.gaps = {{150, 170}}});  // "track", "TrackSurface"
//   Scatter forest(*heights, &track, /*seed=*/21);
//   gate(scene, track, "FinishGate", track.length() - 30, "FINISH", {}, &forest);
//   kicker(scene, track, "Jump1", 60, 4, 0.8f, look.palette);       // ground: a jump
//   bridge(scene, track, "Bridge1", 150, 170, heights.get(), &forest);
//   fence(scene, track, "Fence1", 80, 140, -4.5f, heights.get(), 2.5f, &forest);
//   // at night, before the forest so that it keeps clear of the lamps:
//   //   lampsAlong(scene, track, "Lamp", 20, track.length(), 25, 3.8f, true, heights.get(), &forest);
//   // a finish line's behaviour goes on gate(..., {.trigger = true})'s child "volume".
//   forest.rockGarden(40, 100, 115, 0.1f, 0.25f);                  // ground: ridden over
//   forest.addRock(track.place(120, 4).at, {0.6f, 0.4f, 0.5f}, 30); // an obstacle
//   forest.rocksAlong(150, 3.5f, 8, 0.25f, 0.8f);
//   forest.treesAlong(1500, 8, 60);
//   forest.build(scene, look.palette);                             // "Trunks", "Pines", "Leafy", "Rocks"
//
// Units are metres and degrees; lateral offsets are positive to the right of the riding
// direction; distances run along the centre line from its first point. What is ridden on
// (terrain, dirt, ramps, decks, rock gardens) is tagged "Terrain"; what is run into (trunks,
// rocks beside the track, posts, rails) is not, so hitting it at speed is a crash. Everything
// is deterministic: the same description gives the same scene.

#include "scenes/kit/ground.h"
#include "scenes/kit/look.h"
#include "scenes/kit/noise.h"
#include "scenes/kit/obstacles.h"
#include "scenes/kit/props.h"
#include "scenes/kit/scatter.h"
#include "scenes/kit/track.h"
#include "scenes/kit/track_path.h"
