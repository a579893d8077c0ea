/*
 * Checks two scene behaviours by running a real engine frame by frame: the water's scrolling wave
 * matrices with its mode messages, and rain that follows a bicycle. WaterScene builds and loads
 * its scene in the constructor; a test then changes the material or the time scale and advances
 * the game clock with runTo, since changes take effect only as frames run. Results are read back
 * from the material's matrices, from the messages ModeListener recorded, or from node positions.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "world/water_wave_scroll.h"
#include "world/yagmur_takip.h"

using namespace platform;

namespace {

// Counts the water-mode messages its object hears.
class ModeListener : public Behaviour {
 public:
  // Arguments in order of arrival, repeats included, so a mode sent twice shows up as an extra
  // entry.
  std::vector<std::string> modes;
  void receiveMessage(const std::string& message, const std::string& argument) override {
    if (message == "ExternalSetMode") modes.push_back(argument);
  }
  const char* typeName() const override { return "ModeListener"; }
};

struct WaterScene {
  Engine engine;
  // The builder captures speed and scale by value because the engine keeps it after this
  // constructor has returned.
  WaterScene(Vec4 speed, float scale) {
    engine.scenes().registerScene(0, "water", [=](Scene& s) {
      Node& water = s.createRoot("water");
      auto mat = makeWaterMaterial();
      mat->setVector("WaveSpeed", speed);
      mat->setFloat("_WaveScale", scale);
      water.addComponent<MeshRenderer>(Mesh::plane(10, 10), mat);
      water.addComponent<world::WaterWaveScroll>();
      Node& cam = water.addChild("cam");
      cam.addComponent<Camera>();
      // The tests expect one entry per mode change here, so a message goes once to the object, not
      // once for each of its cameras.
      cam.addComponent<Camera>();  // a second camera on the same object
      cam.addComponent<ModeListener>();
      water.addChild("plainCam").addComponent<Camera>();  // no receiver: skipped
      water.addChild("notACamera").addComponent<ModeListener>();
    });
    engine.scenes().loadSceneNow(0);
  }
  // Runs frames of `dt` real seconds until the game clock reaches `clock`.
  void runTo(double clock, double dt = 0.25) {
    while (engine.time().gameClock() + 1e-9 < clock) engine.frame(dt);
  }
  Material& material() { return *engine.find("water")->getComponent<MeshRenderer>()->material(); }
  ModeListener& listener(const char* n) {
    return *engine.find(std::string("water/") + n)->getComponent<ModeListener>();
  }
};

// Taking the array by reference makes the compiler insist on 16 elements. Elements 12 and 13 are
// the scroll offset, as the matrices are column-major.
void expectMatrix(const Mat4& got, const float (&want)[16], const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want[i], 1e-4f) << what << " element " << i;
}

}  // namespace

// With t = clock / 40, the first matrix scales x and y by 1 / scale and moves by speed.xy * t; the
// second scales by 0.45 / scale, with 0.45 on z, and moves by speed.zw * t. In the second case t
// is 0.5 and the scale 4, giving 0.25 and 0.1125, with offsets 19 * 0.5 = 9.5 and -16 * 0.5 = -8.
// In the third, 40 s of clock take 100 s of real time, which would wrongly give an offset of 5
// instead of 2.
TEST(WaterWaveScroll, MatricesFollowTheClockSpeedAndScale) {
  struct Case {
    double clock;
    float timeScale;
    Vec4 speed;
    float scale;
    float wave1[16], wave2[16];  // column-major
  } cases[] = {
      // t = 40 s / 40 = 1.
      {40,
       1,
       {1, 2, 3, 4},
       0.5f,
       {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 1, 2, 0, 1},
       {0.9f, 0, 0, 0, 0, 0.9f, 0, 0, 0, 0, 0.45f, 0, 3, 4, 0, 1}},
      // t = 0.5; negative speeds scroll the other way.
      {20,
       1,
       {19, 9, -16, -7},
       4,
       {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 9.5f, 4.5f, 0, 1},
       {0.1125f, 0, 0, 0, 0, 0.1125f, 0, 0, 0, 0, 0.45f, 0, -8, -3.5f, 0, 1}},
      // Slow motion: the game clock, not real time, drives the waves (40 s of clock at 0.4).
      {40,
       0.4f,
       {2, 0, 0, -2},
       1,
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1},
       {0.45f, 0, 0, 0, 0, 0.45f, 0, 0, 0, 0, 0.45f, 0, 0, -2, 0, 1}},
  };
  for (const Case& c : cases) {
    WaterScene w(c.speed, c.scale);
    w.engine.time().setTimeScale(c.timeScale);
    w.runTo(c.clock);
    // Stops here if the clock missed its target, since the expected offsets hold only for that
    // exact time.
    ASSERT_NEAR(w.engine.time().gameClock(), c.clock, 1e-6);
    std::string what = "clock " + std::to_string(c.clock);
    expectMatrix(w.material().getMatrix("_WaveMatrix"), c.wave1, what + " _WaveMatrix");
    expectMatrix(w.material().getMatrix("_WaveMatrix2"), c.wave2, what + " _WaveMatrix2");
  }
}

TEST(WaterWaveScroll, WritesItsOwnMaterialNotTheSharedOne) {
  WaterScene w({1, 1, 1, 1}, 1);
  auto* r = w.engine.find("water")->getComponent<MeshRenderer>();
  // Holds on to the original material: once the renderer has its own, sharedMaterial() returns
  // that one, as the last check shows.
  auto shared = r->sharedMaterial();
  Mat4 before = shared->getMatrix("_WaveMatrix");
  w.runTo(10);
  EXPECT_TRUE(r->hasOwnMaterial());
  EXPECT_EQ(shared->getMatrix("_WaveMatrix"), before);
  EXPECT_NE(r->sharedMaterial()->getMatrix("_WaveMatrix"), before);
}

TEST(WaterWaveScroll, ZeroScaleKeepsTheLastMatrices) {
  WaterScene w({1, 1, 1, 1}, 2);
  w.runTo(4);
  Mat4 last = w.material().getMatrix("_WaveMatrix");
  // The matrices depend on 1 / scale, which has no finite value at zero. The frames up to 8 s must
  // therefore leave the values from 4 s in place, without even moving the offset.
  w.material().setFloat("_WaveScale", 0);
  w.runTo(8);
  EXPECT_EQ(w.material().getMatrix("_WaveMatrix"), last);
  for (float v : w.material().getMatrix("_WaveMatrix2").m) EXPECT_TRUE(std::isfinite(v));
}

TEST(WaterWaveScroll, ExternalSetModeOnlyWhenTheModeChanges) {
  WaterScene w({0, 0, 0, 0}, 1);
  w.runTo(1);
  ModeListener& cam = w.listener("cam");
  // No tag reads as empty, which matches the empty start value: nothing sent.
  EXPECT_TRUE(cam.modes.empty());
  w.material().setTag("WATERMODE", "Refractive");
  w.runTo(2);
  EXPECT_EQ(cam.modes, std::vector<std::string>{"Refractive"});
  w.runTo(4);  // many frames with the same mode
  EXPECT_EQ(cam.modes.size(), 1u);
  w.material().setTag("WATERMODE", "Simple");
  w.runTo(5);
  EXPECT_EQ(cam.modes, (std::vector<std::string>{"Refractive", "Simple"}));
  // The last mode sent is remembered here and compared with the tag to decide whether to send
  // again.
  EXPECT_EQ(w.engine.find("water")->getComponent<world::WaterWaveScroll>()->oldWaterMode, "Simple");
  // Objects without a camera hear nothing.
  EXPECT_TRUE(w.listener("notACamera").modes.empty());
}

TEST(WaterWaveScroll, DoesNothingWithoutARendererOrMaterial) {
  Engine engine;
  engine.scenes().registerScene(0, "bare", [](Scene& s) {
    s.createRoot("a").addComponent<world::WaterWaveScroll>();
    Node& b = s.createRoot("b");
    b.addComponent<MeshRenderer>(Mesh::plane(), nullptr);
    b.addComponent<world::WaterWaveScroll>();
  });
  engine.scenes().loadSceneNow(0);
  // Getting through these frames is most of the test; the check after them makes sure no material
  // was created for the empty renderer.
  for (int i = 0; i < 5; ++i) engine.frame(0.1);
  EXPECT_EQ(engine.find("b")->getComponent<MeshRenderer>()->sharedMaterial(), nullptr);
}

TEST(yagmurTakip, StaysTenMetresAboveTheBicycleAfterItMoves) {
  // The bicycle moves in update; the rain follows in the late pass of the same frame.
  class Mover : public Behaviour {
   public:
    // A fixed step per call, whatever the frame time, so after frame i the bicycle has moved
    // exactly i steps.
    void update() override { node().translate({1, -0.5f, 2}, Space::World); }
    const char* typeName() const override { return "Mover"; }
  };
  Engine engine;
  engine.scenes().registerScene(0, "rain", [](Scene& s) {
    Node& bike = s.createRoot("bike");
    bike.setPosition({3, 4, 5});
    bike.addComponent<Mover>();
    Node& rain = s.createRoot("rain");
    rain.addComponent<world::yagmurTakip>().RigidBikes = &bike;
    s.createRoot("idle").addComponent<world::yagmurTakip>();  // no bicycle: stays put
  });
  engine.scenes().loadSceneNow(0);
  for (int i = 1; i <= 3; ++i) {
    engine.frame(1.0 / 60);
    Vec3 p = engine.find("rain")->position();
    // After the first frame the bicycle is at (4, 3.5, 7) and the rain at (4, 13.5, 7). Rain that
    // read the position before the bicycle's update would trail by a step, with x still at 3.
    EXPECT_NEAR(p.x, 3.0f + float(i), 1e-4f);
    EXPECT_NEAR(p.y, 14.0f - 0.5f * float(i), 1e-4f);
    EXPECT_NEAR(p.z, 5.0f + 2.0f * float(i), 1e-4f);
  }
  EXPECT_EQ(engine.find("idle")->position(), Vec3{});
}
