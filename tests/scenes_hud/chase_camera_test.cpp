// The riding view keeps out of what stands behind the rider: in front of a trunk, rock or post
// that collides, and out of a tree's crown that does not.

#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "riding/ride_fixture.h"
#include "scenes/chase_camera.h"

namespace {

using platform::Node;
using platform::Vec3;

struct View {
  scenes::ChaseCamera* cam = nullptr;
};

// Flat ground, a rider facing +z at the origin and its view; `behind` adds what stands where
// the view wants to be (about 4.6 m behind and 2.3 m above the rider).
View build(ridetest::RideWorld& w, int behind) {
  View v;
  w.load([&](platform::Scene& scene) {
    Node& ground = scene.createRoot("Terrain");
    ground.tag = "Terrain";
    ground.setPosition({0, -0.5f, 0});
    ground.addComponent<platform::BoxCollider>().size = {200, 1, 200};
    Node& rider = scene.createRoot("rider");
    rider.setPosition({0, 0.4f, 0});
    if (behind == 1) {
      Node& trunk = scene.createRoot("trunk");
      trunk.setPosition({0, 2, -3});
      auto& c = trunk.addComponent<platform::CapsuleCollider>();
      c.radius = 0.3f;
      c.height = 6;
    }
    Node& camera = scene.createRoot("camera");
    camera.addComponent<platform::Camera>();
    v.cam = &camera.addComponent<scenes::ChaseCamera>();
    v.cam->target = &rider;
    if (behind == 2) v.cam->occluders.push_back({0, -4.6f, 1.7f, 1.0f, 8.0f});
  });
  w.frames(3);
  return v;
}

TEST(ChaseCameraView, PullsInFrontOfATrunkAndOutOfACrown) {
  const struct {
    int behind;
    float nearestZ, farthestZ;  // where the eye may stand along z
    const char* what;
  } cases[] = {{0, -4.7f, -4.5f, "nothing: the full distance"},
               {1, -3 + 0.3f, 0, "a trunk at 3 m: in front of it"},
               {2, -4.6f + 1.7f, 0, "a crown round the view's place: out of it"}};
  for (const auto& c : cases) {
    ridetest::RideWorld w;
    View v = build(w, c.behind);
    const Vec3 eye = v.cam->eye();
    EXPECT_GE(eye.z, c.nearestZ) << c.what;
    EXPECT_LE(eye.z, c.farthestZ) << c.what;
    EXPECT_GT(eye.y, 0.4f) << c.what;
  }
}

}  // namespace
