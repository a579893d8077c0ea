// The riding view keeps out of what stands behind the rider: in front of a trunk, rock or post
// that collides, and out of a tree's crown that does not, nor looks through one at the rider;
// on the test track it stays behind the bicycle, above it and clear of the ground.

#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "riding/ride_fixture.h"
#include "scenes/chase_camera.h"
#include "scenes_hud/hud_track.h"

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
    // A crown on the line from the rider to the view's place, which stays outside it.
    if (behind == 3) v.cam->occluders.push_back({0, -2.5f, 0.8f, 1.2f, 8.0f});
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
               {2, -4.6f + 1.7f, 0, "a crown round the view's place: out of it"},
               {3, -2.5f + 0.8f, 0, "a crown between the rider and the view: in front of it"}};
  for (const auto& c : cases) {
    ridetest::RideWorld w;
    View v = build(w, c.behind);
    const Vec3 eye = v.cam->eye();
    EXPECT_GE(eye.z, c.nearestZ) << c.what;
    EXPECT_LE(eye.z, c.farthestZ) << c.what;
    EXPECT_GT(eye.y, 0.4f) << c.what;
  }
}

TEST(ChaseCameraView, FirstOccluderAlongALine) {
  // A crown 1 m round from 2 to 6 m up, 10 m along +z.
  const std::vector<scenes::ViewOccluder> crowns = {{0, 10, 1, 2, 6}};
  const struct {
    Vec3 from, dir;
    float length, first;
    const char* what;
  } cases[] = {{{0, 3, 0}, {0, 0, 1}, 20, 9, "level through it: enters 1 m short of its centre"},
               {{0, 3, 0}, {0, 0, 1}, 8, 8, "ends before it"},
               {{0, 1, 0}, {0, 0, 1}, 20, 20, "passes under it"},
               {{2, 3, 0}, {0, 0, 1}, 20, 20, "passes beside it"},
               {{0, 0, 0},
                Vec3{0, 4, 10}.normalized(),
                20,
                0.9f * Vec3{0, 4, 10}.length(),
                "rising: above its bottom before it, enters through its side"},
               {{0, 8, 10}, {0, -1, 0}, 20, 2, "straight down: enters through its top"},
               {{0, 4, 10}, {0, 0, 1}, 5, 0, "starts inside it"}};
  for (const auto& c : cases)
    EXPECT_NEAR(scenes::firstOccluder(crowns, c.from, c.dir, c.length), c.first, 0.01f) << c.what;
}

// The chase camera over the test track while the bicycle rides away.
TEST(ChaseCameraView, StaysBehindAboveAndClearOfTheGround) {
  hudtest::HudTrack t(0);
  Node* bike = t.world.engine.find("rigid_bike");
  auto* cam = t.world.engine.find("rigid_bike/chase_camera")->getComponent<scenes::ChaseCamera>();
  ASSERT_NE(cam, nullptr);
  t.world.setKey(platform::Key::W, true);
  for (int i = 0; i < 8; ++i) {
    t.world.seconds(0.5);
    const platform::Vec3 fwd = bike->forward();
    const platform::Vec3 back = bike->position() - cam->eye();
    // Behind along the heading by about the set distance, above the bicycle.
    EXPECT_GT(back.x * fwd.x + back.z * fwd.z, cam->distance * 0.8f) << "at " << (i + 1) * 0.5 << " s";
    EXPECT_GT(cam->eye().y - bike->position().y, 1.0f);
    platform::RaycastHit hit;
    ASSERT_TRUE(t.world.physics.raycast(cam->eye() + platform::Vec3{0, 50, 0}, {0, -1, 0}, 100, hit,
                                        ~(1u << platform::layers::Bike)));
    EXPECT_GE(cam->eye().y - hit.point.y, cam->groundClearance - 0.01f);
  }
}

}  // namespace
