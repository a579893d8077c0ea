#pragma once
// The scene kit: what a level is built from. A builder describes its track as control points,
// derives its terrain from a height function that carves the track in, places gates, signs,
// jumps and rocks by distance along the track and lateral offset from it, scatters a forest
// that keeps off the dirt, and picks the weather as one value. A level, in outline:
//
//   using namespace scenes::kit;
//   const WeatherLook& look = weatherLook(Weather::Rain);
//   applyLook(scene, look);                                      // "RenderSettings", "Sun"
//   Track track({.points = {{{0, 100, 0}, 5}, {{10, 88, 100}, 5, 12}, {{0, 70, 200}, 4.5f}}});
//   auto heights = sampleTerrain({.minX = -80, .minZ = -40, .maxX = 90, .maxZ = 240, .cell = 2,
//       .height = [&](float x, float z) { return carve(track, x, z, 100 - 0.15f * z + 3 * valueNoise(x / 30, z / 30));
//       }});
//   buildTerrain(scene, heights, look.palette, &track);          // "Terrain", tagged "Terrain"
//   buildTrack(scene, track, look.palette);                      // "track" (TrackPath), "TrackSurface"
//   Scatter forest(*heights, &track, /*seed=*/21);
//   gate(scene, track, "FinishGate", track.length() - 30, "FINISH", {}, &forest);
//   forest.addRock(track.place(120, 3.5f).at, {0.6f, 0.4f, 0.5f}, 30);
//   forest.treesAlong(1500, 8, 60);
//   forest.build(scene, look.palette);                           // "Trunks", "Pines", "Leafy", "Rocks"
//
// Units are metres and degrees; lateral offsets are positive to the right of the riding
// direction; distances run along the centre line from its first point. Everything is
// deterministic: the same description gives the same scene.

#include "scenes/kit/ground.h"
#include "scenes/kit/look.h"
#include "scenes/kit/noise.h"
#include "scenes/kit/props.h"
#include "scenes/kit/scatter.h"
#include "scenes/kit/track.h"
#include "scenes/kit/track_path.h"
