// The bicycle on the test track drawn at 144 frames per second over 50 Hz physics steps:
// the controller asks for interpolated drawing, so the frame and the chase view advance by
// about the same distance every frame while it rides, rather than holding for two frames
// and jumping on the third.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "riding/ride_fixture.h"
#include "scenes/test_track.h"

namespace {

using namespace platform;

TEST(BicycleDrawing, RidesWithoutJudderAt144FramesPerSecond) {
  ridetest::RideWorld world;
  struct Drawing : NullRenderer {
    explicit Drawing(Engine& e) : NullRenderer(e) {
      e.services().renderer = this;
      e.addSubsystem(this);
    }
    ~Drawing() override { engine_.removeSubsystem(this); }
  } renderer{world.engine};
  auto probe = Mesh::box({0.2f, 0.5f, 1.3f});
  world.load([&](Scene& s) {
    scenes::buildTestTrack(s);
    // The test track's bicycle has no visuals: a box on its frame, and a camera on the
    // chase view, stand in for them.
    Node* bike = s.find("rigid_bike");
    ASSERT_NE(bike, nullptr);
    bike->find("frame")->addComponent<MeshRenderer>(probe, std::make_shared<Material>());
    Node* chase = bike->find("chase_camera");
    chase->tag = "MainCamera";
    chase->addComponent<Camera>();
  });
  Node* frame = world.engine.find("rigid_bike/frame");
  ASSERT_NE(frame, nullptr);

  world.setKey(Key::Alpha2, true);  // pedal, held from here on
  world.seconds(3);

  auto drawnFrame = [&] {
    for (const DrawItem& it : renderer.lastFrame().items)
      if (it.mesh == probe.get()) return it.model.transformPoint({});
    ADD_FAILURE() << "the bicycle's frame was not drawn";
    return Vec3{};
  };
  constexpr double kFrame = 1.0 / 144;  // s
  std::vector<Vec3> drawn, eye, simulated;
  for (int i = 0; i < 144; ++i) {
    world.engine.frame(kFrame);
    drawn.push_back(drawnFrame());
    eye.push_back(renderer.lastFrame().views.at(0).eye);
    simulated.push_back(frame->position());
  }

  float speed = distance(simulated.back(), simulated.front()) / float(kFrame * 143);  // m/s
  ASSERT_GT(speed, 3) << "the bicycle should be riding";
  const float perFrame = speed * float(kFrame);
  int stills = 0;
  for (size_t i = 1; i < drawn.size(); ++i) {
    // Frame to frame the drawn steps differ by far less than a step's worth (2.9 frames).
    EXPECT_NEAR(distance(drawn[i], drawn[i - 1]), perFrame, 0.15f * perFrame) << "frame " << i;
    EXPECT_NEAR(distance(eye[i], eye[i - 1]), perFrame, 0.15f * perFrame) << "frame " << i;
    // Drawn at most one step behind the simulation.
    EXPECT_LT(distance(drawn[i], simulated[i]), speed * 0.02f * 1.2f + 0.01f) << "frame " << i;
    if (simulated[i] == simulated[i - 1]) ++stills;
  }
  EXPECT_GT(stills, 80);  // the simulated pose moves only on frames that ran a step
}

}  // namespace
