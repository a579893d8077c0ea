// Taps on 3D objects through the whole input path: a pointer pressed in the input pump,
// the tap picker casting from the main camera into the physics world, onTap on the node.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input_pump.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/tap_picker.h"

using namespace platform;

namespace {

// Counts taps into a log shared by the scene.
struct TapLog : Behaviour {
  std::vector<std::string>* log = nullptr;
  void onTap() override { log->push_back(node().name); }
  const char* typeName() const override { return "TapLog"; }
};

// What to put in front of the camera: a 1 m cube at `position`.
struct Thing {
  std::string name;
  Vec3 position;
  bool collider = true;
  bool trigger = false;
  bool renderer = true;
  int layer = layers::Default;
};

// A camera at (0, 0, -10) looking along +z over a 1280x720 screen; the pointer presses
// the screen centre unless a case says otherwise.
class TapScene {
 public:
  explicit TapScene(bool withPhysics) {
    if (withPhysics) {
      world = std::make_unique<PhysicsWorld>();
      engine.services().physics = world.get();
      engine.addSubsystem(world.get());
    }
    engine.services().input = &input;
    engine.services().renderer = &renderer;
    engine.addSubsystem(&pump);
    engine.addSubsystem(&renderer);
    pump.addFeeder([this](Input& in) {
      // One touch per point, pressed and lifted within the frame; `held` stays down.
      for (size_t i = 0; i < presses.size(); ++i) {
        in.pointerDown(int(i) + 1, presses[i]);
        in.pointerUp(int(i) + 1, presses[i]);
      }
      presses.clear();
      if (hold) in.pointerDown(0, *hold);
      hold.reset();
    });
    pump.addFeeder([this](Input& in) { tapped += picker(in); });
  }
  ~TapScene() { engine.shutdown(); }  // bodies leave the world before it goes

  void build(const std::vector<Thing>& things, float farPlane = 1000) {
    engine.scenes().registerScene(0, "taps", [&, farPlane](Scene& s) {
      Node& cam = s.createRoot("cam");
      cam.tag = "MainCamera";
      cam.setPosition({0, 0, -10});
      cam.addComponent<Camera>().farClipPlane = farPlane;
      for (const Thing& t : things) {
        Node& n = s.createRoot(t.name);
        n.setPosition(t.position);
        n.layer = t.layer;
        if (t.collider) n.addComponent<BoxCollider>().isTrigger = t.trigger;
        if (t.renderer) n.addComponent<MeshRenderer>(Mesh::box(), std::make_shared<Material>());
        n.addComponent<TapLog>().log = &log;
      }
    });
    ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  }
  // One 60 Hz frame with a press and release at each point.
  void frame(std::vector<Vec2> points) {
    presses = std::move(points);
    engine.frame(1.0 / 60);
  }

  std::unique_ptr<PhysicsWorld> world;  // outlives the engine
  Input input;
  Engine engine;
  NullRenderer renderer{engine};
  InputPump pump{engine, input};
  TapPicker picker{engine, renderer};
  std::vector<Vec2> presses;
  std::optional<Vec2> hold;  // pressed next frame and then held
  std::vector<std::string> log;
  int tapped = 0;
};

const Vec2 kCentre{640, 360};

}  // namespace

TEST(TapPicker, PressesReachTheNearestColliderUnderThePointer) {
  struct Case {
    const char* what;
    std::vector<Thing> things;
    std::vector<std::string> expect;
    float farPlane = 1000;
  } cases[] = {
      {"a box with a collider", {{"box", {0, 0, 0}}}, {"box"}},
      {"a box hidden behind another, made first", {{"back", {0, 0, 5}}, {"front", {0, 0, 0}}}, {"front"}},
      {"a box hidden behind another, made last", {{"front", {0, 0, 0}}, {"back", {0, 0, 5}}}, {"front"}},
      {"a box beside the pointer (a miss)", {{"aside", {3, 0, 0}}}, {}},
      {"a trigger volume in front of a box", {{"zone", {0, 0, -2}, true, true, false}, {"box", {0, 0, 0}}}, {"zone"}},
      {"an IgnoreRaycast box in front",
       {{"ghost", {0, 0, -2}, true, false, true, layers::IgnoreRaycast}, {"box", {0, 0, 0}}},
       {"box"}},
      {"a drawn box without a collider in front", {{"picture", {0, 0, -2}, false}, {"box", {0, 0, 0}}}, {"box"}},
      {"a box beyond the camera's far plane", {{"far", {0, 0, 0}}}, {}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TapScene t(true);
    t.build(c.things, c.farPlane);
    t.frame({kCentre});  // the first frame: colliders not stepped yet are hit too
    EXPECT_EQ(t.log, c.expect);
    EXPECT_EQ(t.tapped, int(c.expect.size()));
  }
}

TEST(TapPicker, OnlyPressesTap) {
  TapScene t(true);
  t.build({{"box", {0, 0, 0}}, {"left", {-3, 0, 0}}});
  t.frame({});
  EXPECT_TRUE(t.log.empty());
  // Holding a pointer down over an object is one tap, not one per frame.
  t.hold = kCentre;
  for (int i = 0; i < 3; ++i) t.engine.frame(1.0 / 60);
  EXPECT_EQ(t.log, std::vector<std::string>{"box"});
  // Two pointers pressed in the same frame each tap what is under them.
  t.log.clear();
  Vec3 left = t.engine.find("cam")->getComponent<Camera>()->worldToScreenPoint({-3, 0, 0}, 1280, 720);
  t.frame({kCentre, {left.x, left.y}});
  EXPECT_EQ(t.log, (std::vector<std::string>{"box", "left"}));
}

TEST(TapPicker, WithoutPhysicsTheRenderersBoundsArePicked) {
  TapScene t(false);
  t.build({{"back", {0, 0, 5}, false}, {"front", {0, 0, 0}, false}, {"aside", {3, 0, 0}, false}});
  t.frame({kCentre});
  EXPECT_EQ(t.log, std::vector<std::string>{"front"});
  t.engine.find("front")->setActive(false);
  t.frame({kCentre, {640, 5}});
  EXPECT_EQ(t.log, (std::vector<std::string>{"front", "back"}));
}
