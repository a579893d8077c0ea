#pragma once
// Scenes that show the rider's poses from the side on a flat, open field (for screenshots
// and checks from the command line), one per pose:
//   rider-pedal   seated, pedalling gently at about 20 km/h
//   rider-lean    steering right at speed: the rider leans into the curve
//   rider-stand   pedalling hard: out of the saddle, chest low (moveAlong 1)
//   rider-rest    standing still: one foot down on the ground
//   rider-crash   at 40 km/h the bicycle crashes; the ragdoll is thrown over the bars and
//                 the camera follows it to where it lies

#include "platform/core/scene.h"

namespace scenes {

enum class RiderPose { Pedal, Lean, Stand, Rest, Crash };

void buildRiderPoses(platform::Scene& scene, RiderPose pose);

}  // namespace scenes
