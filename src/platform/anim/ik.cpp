#include "platform/anim/ik.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"

namespace platform {

void solveTwoBone(Node& upper, Node& lower, Node& end, Vec3 target, Quat targetRotation, float positionWeight,
                  float rotationWeight, Vec3 hint, float hintWeight) {
  positionWeight = mathf::clamp01(positionWeight);
  rotationWeight = mathf::clamp01(rotationWeight);
  if (positionWeight > 0) {
    const Vec3 a = upper.position(), b = lower.position(), c = end.position();
    const Vec3 goal = mathf::lerp(c, target, positionWeight);
    const float lenA = (b - a).length(), lenB = (c - b).length();
    const Vec3 toGoal = goal - a;
    const float dist = toGoal.length();
    if (lenA > 1e-5f && lenB > 1e-5f && dist > 1e-5f) {
      const Vec3 axis = toGoal / dist;
      // The bend direction: the middle joint's offset from the shoulder-hand line as posed,
      // pulled towards the hint.
      Vec3 bend = b - a - axis * dot(b - a, axis);
      if (hintWeight > 0) {
        Vec3 h = hint - a - axis * dot(hint - a, axis);
        if (h.lengthSquared() > 1e-10f)
          bend = mathf::lerp(bend.lengthSquared() > 1e-10f ? bend.normalized() : h.normalized(), h.normalized(),
                             hintWeight);
      }
      if (bend.lengthSquared() < 1e-10f) {
        // A straight limb has no plane of its own: bend it about the shoulder's x axis.
        bend = cross(axis, upper.right());
        if (bend.lengthSquared() < 1e-10f) bend = cross(axis, Vec3::forward());
      }
      bend = bend.normalized();
      // Law of cosines, the reach kept a hair short of straight so the elbow stays defined.
      const float reach = std::clamp(dist, std::fabs(lenA - lenB) + 1e-4f, (lenA + lenB) * 0.9999f);
      const float cosA = std::clamp((lenA * lenA + reach * reach - lenB * lenB) / (2 * lenA * reach), -1.0f, 1.0f);
      const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
      const Vec3 elbow = a + axis * (lenA * cosA) + bend * (lenA * sinA);
      upper.setRotation(Quat::fromToRotation(b - a, elbow - a) * upper.rotation());
      const Vec3 c2 = end.position();
      lower.setRotation(Quat::fromToRotation(c2 - elbow, goal - elbow) * lower.rotation());
    }
  }
  if (rotationWeight > 0) end.setRotation(slerp(end.rotation(), targetRotation, rotationWeight));
}

void lookAt(Node* neck, Node& head, Vec3 point, float weight, float maxDegrees, float neckShare) {
  weight = mathf::clamp01(weight);
  if (weight <= 0) return;
  const Vec3 to = point - head.position();
  if (to.lengthSquared() < 1e-8f) return;
  const Vec3 face = head.forward();
  Quat turn = Quat::fromToRotation(face, to);
  // Limit the turn to what a neck does, then take the weighted part of it.
  const float full = angle(Quat::identity(), turn);
  float share = weight;
  if (full > maxDegrees) share *= maxDegrees / full;
  turn = slerp(Quat::identity(), turn, share);
  if (neck && neckShare > 0) {
    const Quat part = slerp(Quat::identity(), turn, neckShare);
    neck->setRotation(part * neck->rotation());
    turn = Quat::fromToRotation(head.forward(), turn * face);
  }
  head.setRotation(turn * head.rotation());
}

}  // namespace platform
