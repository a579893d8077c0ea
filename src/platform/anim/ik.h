#pragma once
// The IK solvers of the animation system, on bone nodes in world space.

#include "platform/core/math.h"

namespace platform {

class Node;

// Two-bone limb (shoulder `upper`, elbow `lower`, hand `end`): moves the end towards
// `target` by `positionWeight` and turns it towards `targetRotation` by `rotationWeight`.
// The middle joint bends in the plane of the limb as posed, or towards `hint` by
// `hintWeight`. A target out of reach straightens the limb towards it. Bones keep their
// lengths; only the rotations of the three nodes change.
void solveTwoBone(Node& upper, Node& lower, Node& end, Vec3 target, Quat targetRotation, float positionWeight,
                  float rotationWeight, Vec3 hint, float hintWeight);

// Turns `head` (its +z is the face) towards `point` by `weight`, at most `maxDegrees` from
// where the pose had it; the neck takes `neckShare` of the turn so the head does not swivel
// on a stiff neck.
void lookAt(Node* neck, Node& head, Vec3 point, float weight, float maxDegrees = 70, float neckShare = 0.3f);

}  // namespace platform
