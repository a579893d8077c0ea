#pragma once
// The riding view: a camera that follows the bicycle from behind and above. Late in every
// frame it stands `distance` m behind the bicycle along a smoothed heading and `height` m
// above a smoothed height of the bicycle, and looks at a point `lookAhead` m ahead of it.
// Only the heading and the height are smoothed (exponentially, by elapsed time, so the same
// at 30 and at 144 frames per second): along the track the view keeps its distance at any
// speed, while turns swing it round and bumps lift it gently. It follows the bicycle as
// drawn (between physics steps), never rolls with it, and stays `groundClearance` m above
// whatever lies under it.
//
// The camera node may be a child of the bicycle (the template's "chase_camera", so that the
// bicycle's spawn re-activates it as cameraAgain): the pose is then written so that the
// bicycle's drawing interpolation, which carries its children along, lands the view exactly
// where it was meant to be.

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {
class Node;
class PhysicsWorld;
}

namespace scenes {

// Something the view must not enter that has no collider: a tree's crown, as an upright
// cylinder (world, m).
struct ViewOccluder {
  float x = 0, z = 0;         // centre
  float radius = 0;           // horizontal
  float bottom = 0, top = 0;  // heights
};

// Layers a view looks through: the bicycle and rider, the ragdoll, and "Ignore Raycast".
uint32_t viewLookThroughMask();

// Where a view from `eye` of `from` must stand so that nothing lies between them: in front of
// the first collider the line meets (`mask` its layers; `margin` m short of it) and outside
// every occluder it passes through; never nearer than `nearest` m to `from`.
platform::Vec3 clearView(const platform::PhysicsWorld* physics, const std::vector<ViewOccluder>& occluders,
                         platform::Vec3 from, platform::Vec3 eye, uint32_t mask, float margin, float nearest = 0.5f);
// How far along the line from `from` (unit `dir`, `length` m) it first enters an occluder;
// `length` when it meets none.
float firstOccluder(const std::vector<ViewOccluder>& occluders, platform::Vec3 from, platform::Vec3 dir, float length);

class ChaseCamera : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> target;  // the bicycle body
  float distance = 4.6f;             // m behind the bicycle, 1..20
  float height = 2.3f;               // m above the bicycle's origin, 0..10
  float lookAhead = 3.0f;            // m ahead of the bicycle the view aims at, 0..20
  float lookHeight = 0.8f;           // m above the bicycle's origin the view aims at, 0..5
  float headingRate = 4;             // 1/s: the heading closes 1 - e^(-rate t) of its gap, 0.1..50
  float heightRate = 6;              // 1/s: the same for the height followed, 0.1..50
  float groundClearance = 0.9f;      // m kept between the camera and the ground below it, 0..5
  float snapDistance = 25;           // m: a target farther than this (a respawn) is jumped to
  float baseFieldOfView = 62;        // degrees at rest, 20..120
  float fieldOfViewPerKmh = 0.12f;   // degrees wider per km/h up to 60 km/h, 0..1
  float obstacleMargin = 0.35f;      // m kept in front of a trunk, rock or post in the way, 0..2
  // Crowns and the like that the view keeps out of, and never looks through at the rider, by
  // pulling in towards the rider.
  std::vector<ViewOccluder> occluders;

  // The view this frame (world), after smoothing and the ground check.
  platform::Vec3 eye() const { return eye_; }
  platform::Vec3 aim() const { return aim_; }

  // Moves the view to where it wants to be at once (scene start, respawns).
  void snap();

  void start() override;
  void lateUpdate() override;
  const char* typeName() const override { return "ChaseCamera"; }

 private:
  void targetPose(platform::Vec3& position, platform::Quat& rotation) const;
  void follow(float dt);
  float groundBelow(platform::Vec3 p, bool& found) const;
  void apply();
  // Pulls eye_ in towards `from` until nothing collides or hangs between them.
  void keepClear(platform::Vec3 from);
  platform::Vec3 eye_{}, aim_{};
  platform::Vec3 heading_{0, 0, 1};  // smoothed, horizontal, unit
  float baseY_ = 0;                  // smoothed height of the bicycle, m
  platform::Vec3 last_{};            // the bicycle's last position seen (respawn check)
  bool placed_ = false;
};

}  // namespace scenes
