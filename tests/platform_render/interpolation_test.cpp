// Bodies with `interpolate` set are drawn between their last two physics steps: at 144
// frames per second over 50 Hz steps, a body gliding at constant speed must advance the
// same distance every frame instead of standing still for two frames and jumping the third.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"

using namespace platform;

namespace {

constexpr double kFrame = 1.0 / 144;  // s
constexpr float kSpeed = 3;           // m/s along +x

struct Glide : ::testing::Test {
  PhysicsWorld world;  // outlives the engine
  Engine engine;
  NullRenderer renderer{engine};
  std::shared_ptr<Mesh> smoothMesh = Mesh::box(), plainMesh = Mesh::box();

  ~Glide() override { engine.shutdown(); }

  // Two weightless boxes gliding along +x, one interpolated and carrying the main camera.
  void build() {
    engine.services().physics = &world;
    engine.services().renderer = &renderer;
    engine.addSubsystem(&world);
    engine.addSubsystem(&renderer);
    engine.scenes().registerScene(0, "glide", [this](Scene& s) {
      auto glider = [&](const char* name, Vec3 at, std::shared_ptr<Mesh> mesh, bool interpolate) -> Node& {
        Node& n = s.createRoot(name);
        n.setPosition(at);
        n.addComponent<BoxCollider>();
        auto& rb = n.addComponent<RigidBody>();
        rb.useGravity = false;
        rb.angularDrag = 0;
        rb.interpolate = interpolate;
        Node& visual = n.addChild("visual");
        visual.setLocalPosition({0, 0.5f, 0});
        visual.addComponent<MeshRenderer>(mesh, std::make_shared<Material>());
        return n;
      };
      Node& smooth = glider("smooth", {0, 0, 10}, smoothMesh, true);
      glider("plain", {0, 3, 10}, plainMesh, false);
      Node& cam = smooth.addChild("cam");
      cam.tag = "MainCamera";
      cam.setLocalPosition({0, 1, -8});
      cam.addComponent<Camera>();
    });
    ASSERT_TRUE(engine.scenes().loadSceneNow(0));
    engine.frame(0.02);  // builds the bodies
    for (const char* name : {"smooth", "plain"})
      engine.find(name)->getComponent<RigidBody>()->setVelocity({kSpeed, 0, 0});
    engine.frame(0.02);
  }

  Vec3 drawnAt(const std::shared_ptr<Mesh>& mesh) const {
    for (const DrawItem& it : renderer.lastFrame().items)
      if (it.mesh == mesh.get()) return it.model.transformPoint({});
    ADD_FAILURE() << "mesh not drawn";
    return {};
  }
};

}  // namespace

TEST_F(Glide, InterpolatedBodiesAdvanceEvenlyEveryFrame) {
  build();
  const float perFrame = kSpeed * float(kFrame);  // m
  std::vector<float> drawn, eye, node;
  for (int i = 0; i < 144; ++i) {
    engine.frame(kFrame);
    drawn.push_back(drawnAt(smoothMesh).x);
    eye.push_back(renderer.lastFrame().views.at(0).eye.x);
    float simulated = engine.find("smooth/visual")->position().x;
    node.push_back(simulated);
    // Never ahead of the simulation, never more than one step behind it.
    EXPECT_LE(drawn.back(), simulated + 1e-4f);
    EXPECT_GE(drawn.back(), simulated - kSpeed * 0.02f - 1e-4f);
  }
  int stills = 0;
  for (size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_NEAR(drawn[i] - drawn[i - 1], perFrame, 0.05f * perFrame) << "frame " << i;
    EXPECT_NEAR(eye[i] - eye[i - 1], perFrame, 0.05f * perFrame) << "frame " << i;
    if (node[i] == node[i - 1]) ++stills;
  }
  // The simulated pose itself only moves on the frames that ran a step (50 of 144).
  EXPECT_GT(stills, 80);
}

TEST_F(Glide, BodiesWithoutInterpolationAreDrawnWhereTheyAre) {
  build();
  for (int i = 0; i < 20; ++i) {
    engine.frame(kFrame);
    Vec3 drawn = drawnAt(plainMesh), at = engine.find("plain/visual")->position();
    EXPECT_EQ(drawn, at) << "frame " << i;
  }
}
