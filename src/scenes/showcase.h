#pragma once
// The showcase scene ("--scene showcase"): a sunny mountainside with a track, a forest, a
// lake, the bicycle, a UI panel and a sign with a 3D text in each of the nine interface
// languages. It exercises every part of drawing at once and serves the render benchmark.

#include "platform/core/scene.h"

namespace scenes {

struct ShowcaseOptions {
  int trees = 200;     // 0..2000
  bool texts = true;   // the nine 3D texts
  bool ui = true;      // the UI panel
  bool night = false;  // dark ambient, a lamp beside the track
};

void buildShowcase(platform::Scene& scene, const ShowcaseOptions& options);
inline void buildShowcase(platform::Scene& scene) { buildShowcase(scene, ShowcaseOptions{}); }
inline void buildShowcaseNight(platform::Scene& scene) {
  ShowcaseOptions o;
  o.night = true;
  buildShowcase(scene, o);
}

}  // namespace scenes
