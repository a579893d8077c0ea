#pragma once
// The test track ("test-track"): a 12 % slope of about 900 m with a gentle right-hand curve and
// a bump, one terrain tagged "Terrain", the bicycle, "gameScenario" with the input hub, the
// start, one checkpoint and a FINISH gate some way before the line's end. The track's centre line is published as a
// TrackPath on the node "track" for the autopilot and the ride report.

#include "scenes/kit/track_path.h"

namespace platform {
class Scene;
}

namespace scenes {

// Where the test track's ride starts and how it runs.
struct TestTrackLayout {
  float grade = 0.12f;        // fall per metre along the line
  float startStraight = 350;  // m, first straight from the start
  float curveRadius = 200;    // m, right-hand curve
  float curveDegrees = 40;    // heading change of the curve
  float endStraight = 400;    // m after the curve
  float runUp = 20;           // m of line behind the start
  float bumpAt = 250;         // m from the start: centre of the bump
  float bumpHeight = 0.4f;    // m
  float bumpLength = 12;      // m, cosine hump
  float checkpointAt = 450;   // m from the start: checkpoint 1
  float runOut = 40;          // m of line beyond the FINISH gate, to stop in
};

// Height of the ground on the centre line `distance` m from the start (negative: behind it).
float testTrackHeight(const TestTrackLayout& layout, float distance);

// Distance of the FINISH gate from the start along the centre line, m.
float testTrackFinish(const TestTrackLayout& layout);

// Builds the track; the FINISH gate is the node "FinishGate", square to the line at
// testTrackFinish.
void buildTestTrack(platform::Scene& scene);

}  // namespace scenes
