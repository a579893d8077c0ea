#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "platform/core/engine.h"
#include "platform/core/heightfield.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain.h"

using namespace platform;

namespace {

// A camera at (0, 2, -10) looking along +z, a sun, and `trees` static trees in a row
// along +z sharing two materials, plus a red box on the camera's axis.
struct RenderFixture : ::testing::Test {
  Engine engine;
  NullRenderer renderer{engine};
  int trees = 50;

  void build() {
    engine.services().renderer = &renderer;
    engine.addSubsystem(&renderer);
    engine.scenes().registerScene(0, "t", [this](Scene& s) {
      Node& cam = s.createRoot("cam");
      cam.tag = "MainCamera";
      cam.setPosition({0, 2, -10});
      cam.addComponent<Camera>();
      Node& sun = s.createRoot("sun");
      sun.setEulerAngles({50, 30, 0});
      sun.addComponent<Light>();
      s.createRoot("look").addComponent<RenderSettings>();
      auto bark = std::make_shared<Material>(shaders::Standard, Color(0.4f, 0.3f, 0.2f));
      auto leaves = std::make_shared<Material>(shaders::Standard, Color(0.2f, 0.5f, 0.2f));
      auto trunk = Mesh::cylinder(0.2f, 2), crown = Mesh::cone(1, 3);
      for (int i = 0; i < trees; ++i) {
        Node& t = s.createRoot("tree" + std::to_string(i));
        t.setPosition({float(i % 2 ? 6 : -6), 0, float(i) * 4});
        auto& a = t.addComponent<MeshRenderer>(trunk, bark);
        a.isStatic = true;
        Node& c = t.addChild("crown");
        c.setLocalPosition({0, 2.5f, 0});
        c.addComponent<MeshRenderer>(crown, leaves).isStatic = true;
      }
      Node& box = s.createRoot("box");
      box.setPosition({0, 2, 5});
      box.addComponent<MeshRenderer>(Mesh::box(), std::make_shared<Material>(shaders::Standard, Color(1, 0, 0)));
      Node& behind = s.createRoot("behind");
      behind.setPosition({0, 2, -30});
      behind.addComponent<MeshRenderer>(Mesh::box(), std::make_shared<Material>());
    });
    ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  }
};

}  // namespace

TEST_F(RenderFixture, StaticRenderersSharingAMaterialMergeIntoRegionBatches) {
  trees = 200;  // a row 800 m long
  build();
  engine.frame(1.0 / 60);
  const RenderStats& s = renderer.stats();
  const RenderFrame& f = renderer.lastFrame();
  // The row is cut into regions so that culling can drop what is out of view, yet each
  // region is one draw per material: far fewer batches than the 400 renderers.
  EXPECT_GT(s.staticBatches, 2);
  EXPECT_LE(s.staticBatches, 60);
  EXPECT_EQ(s.items, s.staticBatches + 2);  // the batches, the red box and the box behind
  // Every triangle of every tree is in exactly one batch.
  const size_t perTree = Mesh::cylinder(0.2f, 2)->triangleCount() + Mesh::cone(1, 3)->triangleCount();
  size_t batched = 0;
  std::set<const Material*> materials;
  for (const DrawItem& it : f.items)
    if (it.model == Mat4{} && it.mesh->triangleCount() != Mesh::box()->triangleCount()) {
      batched += it.mesh->triangleCount();
      materials.insert(it.material);
    }
  EXPECT_EQ(batched, 200 * perTree);
  EXPECT_EQ(materials.size(), 2u);  // bark and leaves
  // Shadow casters + visible items + the sky: far below the per-level budget of 300.
  EXPECT_LE(s.drawCalls, 60);
  EXPECT_GT(s.drawCalls, 0);
  ASSERT_EQ(f.views.size(), 1u);
  EXPECT_TRUE(f.hasSun);
  EXPECT_FALSE(f.shadowCasters.empty());
}

// From the middle of the row, looking along it: the regions behind go, and every tree the
// view sees is inside a drawn batch of its material.
TEST_F(RenderFixture, RegionCullingKeepsEveryTreeInView) {
  trees = 200;
  build();
  Node* cam = engine.scenes().activeScene()->find("cam");
  ASSERT_NE(cam, nullptr);
  cam->setPosition({0, 2, 400});
  engine.frame(1.0 / 60);
  const RenderFrame& f = renderer.lastFrame();
  ASSERT_EQ(f.views.size(), 1u);
  size_t drawn = 0, total = 0;
  for (uint32_t i = 0; i < f.items.size(); ++i) total += f.items[i].mesh->triangleCount();
  for (uint32_t i : f.views[0].visible) drawn += f.items[i].mesh->triangleCount();
  EXPECT_LT(drawn, total * 3 / 4);  // half the row is behind the camera
  const Material* leaves = nullptr;
  for (const DrawItem& it : f.items)
    if (it.model == Mat4{} && it.material->color().g > 0.45f) leaves = it.material;
  ASSERT_NE(leaves, nullptr);
  const Mat4 vp = f.views[0].viewProjection;
  for (int t = 0; t < 200; ++t) {
    const Vec3 crown{float(t % 2 ? 6 : -6), 2.5f, float(t) * 4};
    const Vec4 clip = vp * Vec4{crown.x, crown.y, crown.z, 1};
    const bool inView = clip.w > 0 && std::fabs(clip.x) < clip.w && std::fabs(clip.y) < clip.w && clip.z < clip.w;
    if (!inView) continue;
    bool covered = false;
    for (uint32_t i : f.views[0].visible) {
      const Bounds& b = f.items[i].worldBounds;
      if (f.items[i].material == leaves && crown.x >= b.min.x && crown.x <= b.max.x && crown.z >= b.min.z &&
          crown.z <= b.max.z)
        covered = true;
    }
    EXPECT_TRUE(covered) << "tree " << t << " is in view but not drawn";
  }
}

// Thick fog hides what is far: the far plane comes in to where the fog is opaque, and what
// lies wholly beyond it is not drawn.
TEST_F(RenderFixture, FogBringsTheFarPlaneIn) {
  trees = 200;
  build();
  auto* look = engine.scenes().activeScene()->find("look")->getComponent<RenderSettings>();
  struct Case {
    bool fog;
    float density;
    float far;  // m, expected
  } cases[] = {{false, 0.01f, 1000}, {true, 0.01f, 200}, {true, 0.005f, 400}, {true, 0.0001f, 1000}};
  for (const Case& c : cases) {
    look->fog = c.fog;
    look->fogDensity = c.density;
    engine.frame(1.0 / 60);
    const RenderFrame& f = renderer.lastFrame();
    ASSERT_EQ(f.views.size(), 1u);
    EXPECT_NEAR(f.views[0].farPlane, c.far, 0.5f) << c.fog << " " << c.density;
    // The camera stands at z = -10 looking along +z; the row ends at z = 796.
    const float reach = c.far - 10;
    float farthest = 0;
    for (uint32_t i : f.views[0].visible) farthest = std::max(farthest, f.items[i].worldBounds.min.z);
    EXPECT_LT(farthest, reach + 0.01f) << "a region beyond the fog is drawn";
    if (reach < 790) {
      EXPECT_GT(farthest, reach - 70) << "a region before the fog is dropped";
    }
  }
}

TEST_F(RenderFixture, CullsWhatIsBehindTheCamera) {
  build();
  engine.frame(1.0 / 60);
  const RenderFrame& f = renderer.lastFrame();
  ASSERT_EQ(f.views.size(), 1u);
  bool sawBehind = false, sawBox = false;
  for (uint32_t i : f.views[0].visible) {
    float z = f.items[i].worldBounds.center().z;
    if (z < -20) sawBehind = true;
    if (std::abs(z - 5) < 0.01f) sawBox = true;
  }
  EXPECT_TRUE(sawBox);
  EXPECT_FALSE(sawBehind);
}

// A static renderer with two stand-ins is drawn at exactly one level wherever it stands:
// the full mesh near, the far one from farDistance, the farthest from farthestDistance (m
// from the camera to the square that holds it), each with its material; a coarse stand-in
// casts a shadow, a card does not.
TEST(DetailLevels, EachPlaceIsDrawnAtOneLevelByDistance) {
  const auto nearMesh = Mesh::sphere(1, 8, 6), farMesh = Mesh::sphere(1, 6, 4), farthestMesh = Mesh::sphere(1, 4, 2);
  const auto own = std::make_shared<Material>(), card = std::make_shared<Material>(shaders::Card);
  struct Case {
    float z;  // m along the camera's view; the camera stands at z = -10
    const Mesh* drawn;
    const Material* material;
    bool casts;
  } cases[] = {{50, nearMesh.get(), own.get(), true},
               {200, farMesh.get(), own.get(), true},
               {450, farthestMesh.get(), card.get(), false},
               {700, farthestMesh.get(), card.get(), false}};
  for (const Case& c : cases) {
    Engine engine;
    NullRenderer renderer{engine};
    engine.services().renderer = &renderer;
    engine.addSubsystem(&renderer);
    engine.scenes().registerScene(0, "t", [&](Scene& s) {
      Node& cam = s.createRoot("cam");
      cam.setPosition({0, 2, -10});
      cam.addComponent<Camera>().farClipPlane = 2000;
      auto& look = s.createRoot("look").addComponent<RenderSettings>();
      look.fog = false;
      Node& n = s.createRoot("thing");
      n.setPosition({0, 0, c.z});
      auto& r = n.addComponent<MeshRenderer>(nearMesh, own);
      r.isStatic = true;
      r.farMesh = farMesh;
      r.farDistance = 100;
      r.farthestMesh = farthestMesh;
      r.farthestDistance = 300;
      r.farthestMaterial = card;
    });
    ASSERT_TRUE(engine.scenes().loadSceneNow(0));
    engine.frame(1.0 / 60);
    const RenderFrame& f = renderer.lastFrame();
    ASSERT_EQ(f.views.size(), 1u);
    ASSERT_EQ(f.views[0].visible.size(), 1u) << "at z = " << c.z;
    const DrawItem& drawn = f.items[f.views[0].visible[0]];
    EXPECT_EQ(drawn.mesh->triangleCount(), c.drawn->triangleCount()) << "at z = " << c.z;
    EXPECT_EQ(drawn.material, c.material) << "at z = " << c.z;
    EXPECT_EQ(drawn.castShadows, c.casts) << "at z = " << c.z;
  }
}

// A ground with two stand-ins, seen from high above: each 16 m square is drawn at the level
// its own distance calls for, so the full mesh reaches only a square past farDistance (not a
// whole region of the batches); no crack opens where levels meet, and two levels overlap only
// along those borders.
TEST(DetailLevels, GroundChoosesItsLevelSquareBySquareWithoutCracks) {
  constexpr float kSize = 400, kFar = 60, kFarthest = 140;
  auto sunk = [](std::shared_ptr<Mesh> m, float by) {
    for (Vec3& p : m->positions) p.y -= by;
    return m;
  };
  const auto nearMesh = Mesh::plane(kSize, kSize, 160), farMesh = sunk(Mesh::plane(kSize, kSize, 80), 0.15f),
             farthestMesh = sunk(Mesh::plane(kSize, kSize, 40), 0.4f);
  Engine engine;
  NullRenderer renderer{engine};
  engine.services().renderer = &renderer;
  engine.addSubsystem(&renderer);
  const Vec3 eye{3, 400, 5};
  engine.scenes().registerScene(0, "t", [&](Scene& s) {
    Node& cam = s.createRoot("cam");
    cam.setPosition(eye);
    cam.setEulerAngles({90, 0, 0});  // straight down: the whole ground is in view
    auto& c = cam.addComponent<Camera>();
    c.fieldOfView = 90;
    c.farClipPlane = 2000;
    s.createRoot("look").addComponent<RenderSettings>().fog = false;
    auto& r = s.createRoot("ground").addComponent<MeshRenderer>(nearMesh, std::make_shared<Material>());
    r.isStatic = true;
    r.farMesh = farMesh;
    r.farDistance = kFar;
    r.farthestMesh = farthestMesh;
    r.farthestDistance = kFarthest;
  });
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  engine.frame(1.0 / 60);
  const RenderFrame& f = renderer.lastFrame();
  ASSERT_EQ(f.views.size(), 1u);
  const ViewData& v = f.views[0];

  // Which levels cover each 1 m sample of the ground.
  constexpr int kN = int(kSize);
  std::vector<uint8_t> covered(size_t(kN) * kN, 0);
  auto level = [&](const DrawItem& it) { return it.drawFrom <= 0 ? 0 : it.drawFrom < kFarthest ? 1 : 2; };
  auto mark = [&](const Mesh& m, size_t t, int lv) {
    const Vec3 a = m.positions[m.indices[t * 3]], b = m.positions[m.indices[t * 3 + 1]],
               c = m.positions[m.indices[t * 3 + 2]];
    auto edge = [](Vec3 p, Vec3 q, float x, float z) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
    const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}) + kSize / 2))),
              x1 = std::min(kN - 1, int(std::ceil(std::max({a.x, b.x, c.x}) + kSize / 2))),
              z0 = std::max(0, int(std::floor(std::min({a.z, b.z, c.z}) + kSize / 2))),
              z1 = std::min(kN - 1, int(std::ceil(std::max({a.z, b.z, c.z}) + kSize / 2)));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const float px = float(x) + 0.5f - kSize / 2, pz = float(z) + 0.5f - kSize / 2;
        const float e0 = edge(a, b, px, pz), e1 = edge(b, c, px, pz), e2 = edge(c, a, px, pz);
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
          covered[size_t(z) * kN + size_t(x)] |= uint8_t(1 << lv);
      }
  };
  for (uint32_t i : v.visible) {
    const DrawItem& it = f.items[i];
    const size_t triangles = it.mesh->triangleCount();
    if (v.parts.whole(i)) {
      for (size_t t = 0; t < triangles; ++t) mark(*it.mesh, t, level(it));
      continue;
    }
    for (uint32_t k = 0; k < v.parts.count[i]; ++k) {
      const DrawRanges::Range& r = v.parts.ranges[v.parts.first[i] + k];
      for (uint32_t t = r.firstIndex / 3; t < (r.firstIndex + r.indexCount) / 3; ++t) mark(*it.mesh, t, level(it));
    }
  }

  // The level that the distance from the eye to the 16 m square holding (x, z) calls for.
  auto expectedAt = [&](float x, float z) {
    const float sx = std::floor(x / MeshSpan::kSquare) * MeshSpan::kSquare,
                sz = std::floor(z / MeshSpan::kSquare) * MeshSpan::kSquare;
    const float dx = std::clamp(eye.x, sx, sx + MeshSpan::kSquare) - eye.x,
                dz = std::clamp(eye.z, sz, sz + MeshSpan::kSquare) - eye.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    return d < kFar ? 0 : d < kFarthest ? 1 : 2;
  };
  int cracks = 0, wrong = 0, doubled = 0, doubledInside = 0;
  float nearReach = 0;
  for (int z = 0; z < kN; ++z)
    for (int x = 0; x < kN; ++x) {
      const float px = float(x) + 0.5f - kSize / 2, pz = float(z) + 0.5f - kSize / 2;
      const uint8_t m = covered[size_t(z) * kN + size_t(x)];
      const int expected = expectedAt(px, pz);
      cracks += m == 0;
      wrong += !(m & (1 << expected));
      if (m & 1) nearReach = std::max(nearReach, std::hypot(px - eye.x, pz - eye.z));
      if (m == 0 || (m & (m - 1)) == 0) continue;
      ++doubled;
      // Two levels draw here: a square of another level must lie within one coarse
      // triangle (the farthest stand-in's cells are 10 m) of the sample.
      bool border = false;
      for (float ox = -15; ox <= 15; ox += 5)
        for (float oz = -15; oz <= 15; oz += 5) border |= expectedAt(px + ox, pz + oz) != expected;
      doubledInside += !border;
    }
  EXPECT_EQ(cracks, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(doubled, 0) << "levels meet without covering each other up to the border";
  EXPECT_EQ(doubledInside, 0) << "levels overlap away from their borders";
  EXPECT_LT(nearReach, kFar + MeshSpan::kSquare * std::sqrt(2.0f) + 3);
  EXPECT_GT(nearReach, kFar);
}

// A lamp is handed to the backend only while its reach meets the view: one that lights
// nothing on screen would still cost every lamp-lit pixel a turn of the lamp loop.
TEST_F(RenderFixture, OnlyLampsReachingTheViewLight) {
  build();
  auto* look = engine.scenes().activeScene()->find("look")->getComponent<RenderSettings>();
  look->fog = true;
  look->fogDensity = 0.01f;  // far plane 200 m
  struct Case {
    const char* name;
    Vec3 at;  // the camera stands at (0, 2, -10) looking along +z
    float range;
    bool lights;
  } cases[] = {
      {"ahead", {0, 2, 20}, 10, true},
      {"behind the camera", {0, 2, -40}, 10, false},
      {"behind, reaching past the camera", {0, 2, -25}, 20, true},
      {"beyond the far plane", {0, 2, 250}, 20, false},
      {"beyond the far plane, reaching in", {0, 2, 205}, 20, true},
      {"far to the side", {200, 2, 20}, 15, false},
  };
  Scene& s = *engine.scenes().activeScene();
  for (const Case& c : cases) {
    Node& n = s.createRoot(c.name);
    n.setPosition(c.at);
    auto& lamp = n.addComponent<Light>();
    lamp.type = LightType::Point;
    lamp.range = c.range;
    engine.frame(1.0 / 60);
    const RenderFrame& f = renderer.lastFrame();
    EXPECT_EQ(f.lamps.size(), c.lights ? 1u : 0u) << c.name;
    n.setActive(false);
  }
}

TEST_F(RenderFixture, QualityLevelsChangeShadowsAndDetails) {
  build();
  struct Case {
    int set, expect;
    bool shadows;
  } cases[] = {{0, 0, false}, {1, 1, true}, {2, 2, true}, {-3, 0, false}, {7, 2, true}};
  for (const Case& c : cases) {
    renderer.setQualityLevel(c.set);
    EXPECT_EQ(renderer.qualityLevel(), c.expect);
    engine.frame(1.0 / 60);
    EXPECT_EQ(!renderer.lastFrame().shadowCasters.empty(), c.shadows) << "quality " << c.set;
  }
}

TEST_F(RenderFixture, DrawListIsDrawnOnceAndCleared) {
  build();
  engine.frame(1.0 / 60);
  int sceneOnly = renderer.drawCalls();
  DrawBatch& b = renderer.drawList().add();
  b.addQuad(0, 0, 10, 10, 0, 0, 1, 1, 0xffffffffu);
  renderer.drawList().add();  // empty batches draw nothing
  engine.frame(1.0 / 60);
  EXPECT_EQ(renderer.drawCalls(), sceneOnly + 1);
  EXPECT_TRUE(renderer.drawList().batches().empty());
}

TEST_F(RenderFixture, PickFindsTheNearestObjectUnderThePointer) {
  build();
  engine.frame(1.0 / 60);
  int w = engine.screen().width, h = engine.screen().height;
  Node* hit = renderer.pick(float(w) / 2, float(h) / 2);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, "box");
  // The sky above the trees hits nothing.
  EXPECT_EQ(renderer.pick(float(w) / 2, 1), nullptr);
  // Hidden objects cannot be tapped.
  engine.find("box")->setActive(false);
  Node* through = renderer.pick(float(w) / 2, float(h) / 2);
  EXPECT_TRUE(through == nullptr || through->name != "box");
}

// Grass tufts grow where the terrain's detail mask lets them: a flat 40 m square whose west
// half (x < 0) is masked off.
TEST(TerrainDetails, TuftsGrowOnlyWhereTheMaskAllows) {
  auto hf = std::make_shared<Heightfield>();
  hf->countX = hf->countZ = 21;
  hf->sizeX = hf->sizeZ = 40;
  hf->origin = {-20, 0, -20};
  hf->heights.assign(21 * 21, 0);
  struct Case {
    const char* what;
    bool masked;
  } cases[] = {{"no mask", false}, {"west half masked", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine;
    NullRenderer renderer{engine};
    engine.services().renderer = &renderer;
    engine.addSubsystem(&renderer);
    renderer.setQualityLevel(2);
    engine.scenes().registerScene(0, "t", [&](Scene& s) {
      Node& cam = s.createRoot("cam");
      cam.tag = "MainCamera";
      cam.setPosition({0, 10, -30});
      cam.addComponent<Camera>();
      auto& t = s.createRoot("ground").addComponent<Terrain>();
      t.heightfield = hf;
      if (c.masked) {
        auto mask = std::make_shared<std::vector<float>>(hf->heights.size(), 1.0f);
        for (int iz = 0; iz < 21; ++iz)
          for (int ix = 0; ix < 10; ++ix) (*mask)[size_t(iz * 21 + ix)] = 0;  // x = -20..-2
        t.detailMask = mask;
      }
    });
    engine.scenes().loadSceneNow(0);
    engine.frame(1.0 / 60);
    int west = 0, east = 0;
    for (const DrawItem& item : renderer.lastFrame().items)
      for (const Vec3& p : item.mesh->positions) (p.x < -2.5f ? west : east)++;
    EXPECT_GT(east, 1000);
    if (c.masked)
      EXPECT_EQ(west, 0);
    else
      EXPECT_GT(west, 1000);
    engine.removeSubsystem(&renderer);
  }
}

TEST(CameraMath, ScreenRaysAndProjectionAgree) {
  Engine engine;
  engine.scenes().registerScene(0, "t", [](Scene& s) {
    Node& n = s.createRoot("cam");
    n.setPosition({1, 2, 3});
    n.setEulerAngles({10, 40, 0});
    n.addComponent<Camera>().fieldOfView = 50;
  });
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  Camera* cam = engine.find("cam")->getComponent<Camera>();
  const float w = 800, h = 600;
  for (Vec2 px : {Vec2{400, 300}, Vec2{0, 0}, Vec2{799, 10}, Vec2{123, 456}}) {
    Ray r = cam->screenPointToRay(px.x, px.y, w, h);
    EXPECT_NEAR(r.direction.length(), 1.0f, 1e-5f);
    Vec3 p = cam->worldToScreenPoint(r.origin + r.direction * 25, w, h);
    EXPECT_NEAR(p.x, px.x, 0.05f);
    EXPECT_NEAR(p.y, px.y, 0.05f);
    // The projection matrix puts the same point at the same place.
    Vec4 clip = cam->projectionMatrix(w / h) * [&] {
      Vec3 v = cam->viewMatrix().transformPoint(r.origin + r.direction * 25);
      return Vec4{v.x, v.y, v.z, 1};
    }();
    EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * w, px.x, 0.05f);
    EXPECT_NEAR((1 - clip.y / clip.w) * 0.5f * h, px.y, 0.05f);
  }
  // Bad scene values fall back to usable ones.
  cam->fieldOfView = -5;
  cam->nearClipPlane = 0;
  cam->farClipPlane = -1;
  EXPECT_GE(cam->safeFov(), 1.0f);
  EXPECT_GT(cam->safeNear(), 0.0f);
  EXPECT_GT(cam->safeFar(), cam->safeNear());
}

// The renderer keeps what it found in the tree between frames; every change of the tree,
// of a renderer's switch or of a mesh's vertices must show in the next frame.
TEST_F(RenderFixture, TheNextFrameShowsEveryChangeOfTheScene) {
  build();
  engine.frame(1.0 / 60);
  auto itemAt = [&](float z) {
    for (const DrawItem& it : renderer.lastFrame().items)
      if (std::abs(it.worldBounds.center().z - z) < 0.01f && it.worldBounds.center().x == 0) return true;
    return false;
  };
  auto boxMaterial = std::make_shared<Material>(shaders::Standard, Color(0, 0, 1));
  Node* added = nullptr;
  struct Step {
    const char* what;
    std::function<void()> change;
    float z;  // where the changed object's item is (or would be)
    bool drawn;
  };
  const Step steps[] = {
      {"a new root with a renderer",
       [&] {
         added = &engine.scenes().activeScene()->createRoot("new");
         added->setPosition({0, 2, 20});
         added->addComponent<MeshRenderer>(Mesh::box(), boxMaterial);
       },
       20, true},
      {"deactivated", [&] { added->setActive(false); }, 20, false},
      {"active again", [&] { added->setActive(true); }, 20, true},
      {"renderer disabled", [&] { added->getComponent<MeshRenderer>()->setEnabled(false); }, 20, false},
      {"renderer enabled", [&] { added->getComponent<MeshRenderer>()->setEnabled(true); }, 20, true},
      {"moved",
       [&] {
         added->setPosition({0, 2, 24});
       },
       24, true},
      {"mesh edited (version bumped)",
       [&] {
         Mesh& m = *added->getComponent<MeshRenderer>()->mesh;
         for (Vec3& p : m.positions) p.z += 3;
         ++m.version;
       },
       27, true},
      {"a child with a renderer under a hidden parent",
       [&] {
         added->setActive(false);
         added->addChild("kid").addComponent<MeshRenderer>(Mesh::box(), boxMaterial);
       },
       24, false},
      {"the parent active again", [&] { added->setActive(true); }, 24, true},
      {"destroyed", [&] { engine.destroy(*added); }, 27, false},
  };
  for (const Step& s : steps) {
    s.change();
    engine.frame(1.0 / 60);
    EXPECT_EQ(itemAt(s.z), s.drawn) << s.what;
  }
  // A static renderer added after the first frame joins the batches.
  const int batches = renderer.stats().staticBatches;
  Node& stone = engine.scenes().activeScene()->createRoot("stone");
  auto& mr = stone.addComponent<MeshRenderer>(Mesh::box(), boxMaterial);
  mr.isStatic = true;
  engine.frame(1.0 / 60);
  EXPECT_EQ(renderer.stats().staticBatches, batches + 1);
}

// Opaque items are grouped by material and mesh in the order they first appear in the tree,
// never by address: where two surfaces meet at one depth the first drawn shows, and the
// picture must not change with where the heap placed their materials.
TEST(RenderOrder, OpaqueGroupsFollowTheTreeNotTheHeap) {
  Engine engine;
  NullRenderer renderer{engine};
  engine.addSubsystem(&renderer);
  // Made in the opposite order to their use, so that their addresses run the other way.
  std::vector<std::shared_ptr<Material>> materials;
  // Textured, so that the moving boxes are not merged (a plain paint's are, painted).
  Image texture;
  texture.width = texture.height = 1;
  texture.pixels = {255, 255, 255, 255};
  for (int i = 0; i < 6; ++i) {
    materials.push_back(std::make_shared<Material>(shaders::Standard, Color(0.1f * i, 0, 0)));
    materials.back()->setTexture("_MainTex", &texture);
  }
  engine.scenes().registerScene(0, "t", [&](Scene& s) {
    Node& cam = s.createRoot("cam");
    cam.tag = "MainCamera";
    cam.addComponent<Camera>();
    auto box = Mesh::box();
    for (int i = 0; i < 6; ++i) {
      Node& n = s.createRoot("box" + std::to_string(i));
      n.setPosition({float(i) - 2.5f, 0, 10});
      n.addComponent<MeshRenderer>(box, materials[size_t(5 - i)]);
    }
  });
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  engine.frame(1.0 / 60);
  const RenderFrame& f = renderer.lastFrame();
  ASSERT_EQ(f.views.size(), 1u);
  std::vector<const Material*> order;
  for (uint32_t i : f.views[0].visible) order.push_back(f.items[i].material);
  const std::vector<const Material*> tree = {materials[5].get(), materials[4].get(), materials[3].get(),
                                             materials[2].get(), materials[1].get(), materials[0].get()};
  EXPECT_EQ(order, tree);
}

// Opaque items go near to far (in bands of a few metres), whatever the tree's order: a far
// box made first is drawn after a near one, so the depth test spares its hidden pixels.
TEST(RenderOrder, OpaqueItemsRunNearToFar) {
  Engine engine;
  NullRenderer renderer{engine};
  engine.addSubsystem(&renderer);
  const float depths[] = {200, 90, 40, 12};  // m ahead of the camera, in tree order
  engine.scenes().registerScene(0, "t", [&](Scene& s) {
    Node& cam = s.createRoot("cam");
    cam.tag = "MainCamera";
    cam.addComponent<Camera>();
    for (float z : depths) {
      Node& n = s.createRoot("box");
      n.setPosition({0, 0, z});
      n.addComponent<MeshRenderer>(Mesh::box(), std::make_shared<Material>(shaders::Standard, Color::white()));
    }
  });
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  engine.frame(1.0 / 60);
  const RenderFrame& f = renderer.lastFrame();
  ASSERT_EQ(f.views.size(), 1u);
  std::vector<float> order;
  for (uint32_t i : f.views[0].visible) order.push_back(f.items[i].worldBounds.center().z);
  EXPECT_EQ(order, (std::vector<float>{12, 40, 90, 200}));
}

namespace {

// A camera at the origin looking along +z with a sun at `sunAngles`, and the moving
// renderers the test builds.
struct PartsScene {
  Engine engine;
  NullRenderer renderer{engine};
  Vec3 sunAngles{50, 0, 0};

  void build(std::function<void(Scene&)> parts) {
    engine.services().renderer = &renderer;
    engine.addSubsystem(&renderer);
    engine.scenes().registerScene(0, "t", [this, parts](Scene& s) {
      Node& cam = s.createRoot("cam");
      cam.tag = "MainCamera";
      cam.addComponent<Camera>();
      Node& sun = s.createRoot("sun");
      sun.setEulerAngles(sunAngles);
      sun.addComponent<Light>();
      s.createRoot("look").addComponent<RenderSettings>();
      parts(s);
    });
    ASSERT_TRUE(engine.scenes().loadSceneNow(0));
    engine.frame(1.0 / 60);
  }
  ~PartsScene() { engine.removeSubsystem(&renderer); }

  // The items the first view draws.
  std::vector<const DrawItem*> drawn() const {
    std::vector<const DrawItem*> out;
    const RenderFrame& f = renderer.lastFrame();
    for (uint32_t i : f.views.at(0).visible) out.push_back(&f.items[i]);
    return out;
  }
};

}  // namespace

// A rider-like object: small moving parts close together are drawn with one draw for all
// their plain paints (painted) and one per textured material, and one shadow draw; what
// lies farther than a group's reach, what is transparent, turns to the eye or is large
// keeps its own draw. Nothing is lost: the drawn triangles are the parts' own, each part's
// item still carries its pose.
TEST(MovingParts, SmallMovingPartsDrawMergedPerMaterial) {
  PartsScene run;
  auto cloth = std::make_shared<Material>(shaders::Standard, Color(0, 0, 1));
  auto trim = std::make_shared<Material>(shaders::Standard, Color(1, 1, 0));
  Image print;
  print.width = print.height = 1;
  print.pixels = {255, 200, 150, 255};
  auto skin = std::make_shared<Material>(shaders::Standard, Color(1, 0.8f, 0.6f));
  skin->setTexture("_MainTex", &print);
  auto glass = std::make_shared<Material>(shaders::Standard, Color(1, 1, 1, 0.5f));
  auto card = std::make_shared<Material>(shaders::Card);
  auto box = Mesh::box({0.3f, 0.3f, 0.3f});
  auto big = Mesh::sphere(0.5f, 64, 48);  // over 2048 vertices
  ASSERT_GT(big->vertexCount(), 2048u);
  run.build([&](Scene& s) {
    Node& rider = s.createRoot("rider");
    rider.setPosition({0, 0, 6});
    for (int i = 0; i < 6; ++i) {
      Node& p = rider.addChild("part" + std::to_string(i));
      p.setLocalPosition({0.3f * float(i % 3), 0.4f * float(i / 3), 0});
      p.setLocalEulerAngles({10.0f * float(i), 20, 0});
      p.addComponent<MeshRenderer>(box, i < 2 ? cloth : i < 4 ? trim : skin);
    }
    rider.addChild("visor").addComponent<MeshRenderer>(box, glass);
    rider.addChild("card").addComponent<MeshRenderer>(box, card);
    rider.addChild("head").addComponent<MeshRenderer>(big, skin);
    Node& far = s.createRoot("far");  // 20 m on: beyond a group's reach
    far.setPosition({0, 0, 26});
    far.addComponent<MeshRenderer>(box, cloth);
  });
  const RenderFrame& f = run.renderer.lastFrame();
  int merged = 0, single = 0;
  size_t drawnTriangles = 0;
  for (const DrawItem* it : run.drawn()) {
    (it->merged >= 0 ? merged : single)++;
    drawnTriangles += f.triangles(*it);
    if (it->merged >= 0) {
      EXPECT_EQ(it->model, Mat4{});
      const MergedParts& m = f.merged[size_t(it->merged)];
      if (m.painted)
        for (uint32_t part : m.parts)
          EXPECT_TRUE(f.items[part].material == cloth.get() || f.items[part].material == trim.get());
      else
        EXPECT_EQ(it->material, skin.get());
    }
  }
  EXPECT_EQ(merged, 2);  // the four cloth and trim parts painted, the two skin parts
  EXPECT_EQ(single, 4);  // the visor, the card, the head and the far box
  EXPECT_EQ(drawnTriangles, 9 * box->triangleCount() + big->triangleCount());
  // The shadow pass: the six parts in one draw (their material does not matter there), the
  // card, the head and the far box their own; the visor casts none.
  int shadowMerged = 0;
  size_t shadowTriangles = 0;
  for (uint32_t i : f.shadowCasters) {
    shadowMerged += f.items[i].merged >= 0;
    shadowTriangles += f.triangles(f.items[i]);
  }
  EXPECT_EQ(shadowMerged, 1);
  EXPECT_EQ(f.shadowCasters.size(), 4u);
  EXPECT_EQ(shadowTriangles, 8 * box->triangleCount() + big->triangleCount());
  // Each part's own item keeps its pose for whoever reads the frame.
  const Node* part5 = run.engine.find("rider/part5");
  bool found = false;
  for (const DrawItem& it : f.items)
    if (it.viewMerged && it.model == part5->localToWorld()) found = true;
  EXPECT_TRUE(found);
  // The draw count is what the merged frame issues: 6 items, 4 shadow draws, the sky.
  EXPECT_EQ(run.renderer.drawCalls(), 6 + 4 + 1);
}

// The shadow pass skips casters whose shadow cannot reach the view: a box behind the camera
// throws its shadow forward into the view when the sun is behind it too, and away from the
// view when the sun is ahead.
TEST(ShadowCasters, CastersWhoseShadowMissesTheViewAreNotDrawnIntoTheMap) {
  struct Case {
    const char* what;
    float sunYaw;  // degrees: 0 shines along +z (from behind the camera), 180 towards it
    bool cast;
  } cases[] = {{"sun behind the camera", 0, true}, {"sun ahead of the camera", 180, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartsScene run;
    run.sunAngles = {30, c.sunYaw, 0};
    run.build([](Scene& s) {
      Node& box = s.createRoot("box");
      box.setPosition({0, 3, -6});  // behind the camera, inside the shadow map's square
      box.addComponent<MeshRenderer>(Mesh::box(), std::make_shared<Material>(shaders::Standard));
    });
    const RenderFrame& f = run.renderer.lastFrame();
    EXPECT_TRUE(f.views.at(0).visible.empty());
    EXPECT_EQ(f.shadowCasters.size(), c.cast ? 1u : 0u);
  }
}

// Text and UI batches: a run of batches with one matrix and at most one texture is one draw,
// plain colour joining a texture's run; a second texture or another matrix starts a draw.
TEST(OverlayRuns, ConsecutiveBatchesShareADrawWhenTextureAndMatrixAllow) {
  Image atlas, other;
  atlas.width = atlas.height = other.width = other.height = 4;
  atlas.channels = other.channels = 1;
  atlas.pixels.assign(16, 255);
  other.pixels.assign(16, 255);
  struct Case {
    const char* what;
    std::vector<const Image*> textures;  // per batch, nullptr plain
    int shiftedBatch;                    // this batch has another matrix (-1 none)
    int draws;
  } cases[] = {
      {"plain and text alternate", {nullptr, &atlas, nullptr, &atlas, nullptr}, -1, 1},
      {"two atlases", {&atlas, nullptr, &other, &atlas}, -1, 3},
      {"another matrix", {nullptr, nullptr, nullptr}, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartsScene run;
    run.build([](Scene&) {});
    const int scene = run.renderer.drawCalls();
    for (size_t i = 0; i < c.textures.size(); ++i) {
      DrawBatch& b = run.renderer.drawList().add();
      b.texture = c.textures[i];
      b.addQuad(0, 0, 10, 10, 0, 0, 1, 1, 0xffffffffu);
      if (int(i) == c.shiftedBatch) b.model = Mat4::trs({5, 0, 0}, {}, Vec3::one());
    }
    run.engine.frame(1.0 / 60);
    EXPECT_EQ(run.renderer.drawCalls() - scene, c.draws);
  }
}

// Screen batches that cover none of those drawn between them and an earlier batch of their
// texture join its draw; one that covers a batch in between keeps its place, so that what
// is drawn over stays over.
TEST(OverlayRuns, BatchesBesideTheOthersJoinTheDrawOfTheirTexture) {
  Image disc, icon, atlas;
  for (Image* i : {&disc, &icon, &atlas}) {
    i->width = i->height = 4;
    i->channels = 4;
    i->pixels.assign(64, 255);
  }
  struct Batch {
    const Image* texture;
    float x0, x1;  // from (x0, 0) to (x1, 10)
  };
  struct Case {
    const char* what;
    std::vector<Batch> batches;
    int draws;
  } cases[] = {
      {"three buttons side by side, each a disc, an icon and a label",
       {{&disc, 0, 10},
        {&icon, 0, 10},
        {&atlas, 0, 10},
        {&disc, 20, 30},
        {&icon, 20, 30},
        {&atlas, 20, 30},
        {&disc, 40, 50},
        {&icon, 40, 50},
        {&atlas, 40, 50}},
       3},
      {"a disc beside a label joins the disc before it", {{&disc, 0, 10}, {&atlas, 0, 10}, {&disc, 20, 30}}, 2},
      {"a disc over a wide label stays over it", {{&disc, 0, 10}, {&atlas, 0, 30}, {&disc, 20, 30}}, 3},
      {"touching counts as covering", {{&disc, 0, 10}, {&atlas, 10, 20}, {&disc, 20, 30}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartsScene run;
    run.build([](Scene&) {});
    const int scene = run.renderer.drawCalls();
    for (size_t i = 0; i < c.batches.size(); ++i) {
      DrawBatch& b = run.renderer.drawList().add();
      b.texture = c.batches[i].texture;
      b.order = int(i);
      b.addQuad(c.batches[i].x0, 0, c.batches[i].x1, 10, 0, 0, 1, 1, 0xffffffffu);
    }
    run.engine.frame(1.0 / 60);
    EXPECT_EQ(run.renderer.drawCalls() - scene, c.draws);
  }
}

// A static batch wider than a span is culled span by span: from the middle of a 64 m
// square of ground (four region batches) looking along +z, the two batches in view send
// only the spans the view reaches, and every triangle it sees is in a drawn range. With the
// sun ahead, the shadow pass leaves out the squares beside the camera too: their shadows
// fall behind it.
TEST(BatchSpans, TheViewDrawsTheSpansItSeesOfALargeBatch) {
  PartsScene run;
  run.engine.screen().width = run.engine.screen().height = 100;  // 60° across as up
  run.sunAngles = {50, 180, 0};  // shining towards the camera: shadows fall behind what casts them
  auto ground = Mesh::plane(64, 64, 32);
  run.build([&](Scene& s) {
    Node& g = s.createRoot("ground");
    g.setPosition({0, -1.5f, 0});
    g.addComponent<MeshRenderer>(ground, std::make_shared<Material>(shaders::Standard)).isStatic = true;
  });
  const RenderFrame& f = run.renderer.lastFrame();
  const ViewData& v = f.views.at(0);
  ASSERT_EQ(v.visible.size(), 2u);  // the two squares ahead
  const Mat4& vp = v.viewProjection;
  size_t drawn = 0, whole = 0, shadowDrawn = 0, shadowWhole = 0;
  int seen = 0;
  for (uint32_t item : v.visible) {
    const DrawItem& it = f.items[item];
    ASSERT_NE(it.spans, nullptr);
    drawn += f.triangles(item, v.parts);
    whole += it.mesh->triangleCount();
    auto inRanges = [&](size_t t) {
      if (v.parts.whole(item)) return true;
      for (uint32_t k = 0; k < v.parts.count[item]; ++k) {
        const DrawRanges::Range& r = v.parts.ranges[v.parts.first[item] + k];
        if (t * 3 >= r.firstIndex && t * 3 < r.firstIndex + r.indexCount) return true;
      }
      return false;
    };
    const Mesh& m = *it.mesh;
    for (size_t t = 0; t < m.triangleCount(); ++t) {
      bool visible = false;
      for (int c = 0; c < 3; ++c) {
        const Vec3 p = m.positions[m.indices[t * 3 + size_t(c)]];
        const Vec4 q = vp * Vec4{p.x, p.y, p.z, 1};
        visible |= q.w > 0 && std::abs(q.x) < q.w && std::abs(q.y) < q.w && std::abs(q.z) < q.w;
      }
      if (!visible) continue;
      ++seen;
      EXPECT_TRUE(inRanges(t)) << "triangle " << t;
    }
  }
  EXPECT_GT(seen, 100);
  EXPECT_LE(drawn, whole * 3 / 4);  // each batch's square beside the camera is out of view
  for (uint32_t i : f.shadowCasters) {
    shadowDrawn += f.triangles(i, f.shadowParts);
    shadowWhole += f.items[i].mesh->triangleCount();
  }
  EXPECT_EQ(shadowDrawn, drawn);
  EXPECT_LT(shadowDrawn, shadowWhole);
  // The null backend counts what the passes send.
  EXPECT_EQ(run.renderer.stats().triangles, drawn + shadowDrawn);
}

// A shadow-only renderer (a coarse stand-in for detailed parts that cast no shadow) is drawn
// into the shadow map and nowhere else, and a tap goes through it: a box 6 m ahead of the
// camera that is shadow-only, alone, beside a part it would merge with, or static beside a
// static part of the same material (whose batch must keep it apart), with a plain box 12 m
// ahead on the same line.
TEST(ShadowsOnly, DrawnIntoTheShadowMapOnlyAndNeverPicked) {
  struct Case {
    const char* what;
    bool isStatic, neighbour;
  } cases[] = {{"moving, alone", false, false},
               {"moving, beside a part it merges with", false, true},
               {"static, beside a static part of its material", true, true}};
  const size_t box = Mesh::box()->triangleCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartsScene run;
    run.build([&](Scene& s) {
      auto grey = std::make_shared<Material>(shaders::Standard);
      Node& standIn = s.createRoot("standIn");
      standIn.setPosition({0, 0, 6});
      auto& r = standIn.addComponent<MeshRenderer>(Mesh::box(), grey);
      r.shadowsOnly = true;
      r.isStatic = c.isStatic;
      if (c.neighbour) {
        Node& n = s.createRoot("neighbour");
        n.setPosition({1.2f, 0, 6});
        n.addComponent<MeshRenderer>(Mesh::box(), grey).isStatic = c.isStatic;
      }
      Node& behind = s.createRoot("behind");
      behind.setPosition({0, 0, 12});
      behind.addComponent<MeshRenderer>(Mesh::box(), std::make_shared<Material>(shaders::Standard, Color(1, 0, 0)));
    });
    const RenderFrame& f = run.renderer.lastFrame();
    const size_t others = 1 + (c.neighbour ? 1 : 0);
    size_t viewed = 0, cast = 0;
    for (const ViewData& v : f.views)
      for (uint32_t i : v.visible) viewed += f.triangles(i, v.parts);
    for (uint32_t i : f.shadowCasters) cast += f.triangles(i, f.shadowParts);
    EXPECT_EQ(viewed, others * box);
    EXPECT_EQ(cast, (others + 1) * box);
    const int w = run.engine.screen().width, h = run.engine.screen().height;
    const Node* hit = run.renderer.pick(float(w) / 2, float(h) / 2);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name, "behind");
  }
}

// Static batches rank with the moving renderers by first appearance in the frame's items,
// where the moving ones come first: a batch whose material a moving part uses joins that
// part's group, the others follow in their own order. Five boxes side by side 10 m ahead
// (one depth band), in tree order: static X, moving Y, static Y, moving Z, static W.
TEST(RenderOrder, StaticBatchesJoinTheGroupsOfTheMaterialsMovingPartsShowFirst) {
  PartsScene run;
  std::map<const Material*, char> name;
  std::vector<std::pair<char, bool>> boxes = {{'X', true}, {'Y', false}, {'Y', true}, {'Z', false}, {'W', true}};
  std::map<char, std::shared_ptr<Material>> materials;
  for (const auto& [m, isStatic] : boxes)
    if (!materials.count(m)) {
      materials[m] = std::make_shared<Material>(shaders::Standard, Color::white());
      name[materials[m].get()] = m;
    }
  run.build([&](Scene& s) {
    for (size_t i = 0; i < boxes.size(); ++i) {
      Node& n = s.createRoot("box");
      n.setPosition({float(i) * 1.5f - 3, 0, 10});
      // Big enough (over kMergeVertices) that the moving ones are not merged.
      n.addComponent<MeshRenderer>(Mesh::sphere(0.5f, 64, 48), materials[boxes[i].first]).isStatic = boxes[i].second;
    }
  });
  std::string order;
  for (const DrawItem* it : run.drawn()) order += name.at(it->material);
  EXPECT_EQ(order, "YYZXW");
  // The same after a moving part turns into another material and back.
  Node* moving = nullptr;
  for (const auto& r : run.engine.scenes().activeScene()->roots())
    if (auto* mr = r->getComponent<MeshRenderer>(); mr && !mr->isStatic && mr->sharedMaterial() == materials['Y'])
      moving = r.get();
  ASSERT_NE(moving, nullptr);
  moving->getComponent<MeshRenderer>()->setSharedMaterial(materials['W']);
  run.engine.frame(1.0 / 60);
  order.clear();
  for (const DrawItem* it : run.drawn()) order += name.at(it->material);
  EXPECT_EQ(order, "WWZXY");
}

// The renderer keeps the static part of the frame, its spans' culling and its groups' order
// from frame to frame; what it gathers after the camera has wandered and the scene changed
// must be item for item what a renderer gathering for the first time sees: a ground with
// two stand-ins choosing its level square by square, static trees, moving boxes (one of a
// static material), a sun, and the camera at places where levels and the view's edges cut
// across batches.
TEST(KeptFrame, MatchesAFrameGatheredAfresh) {
  PartsScene run;
  auto bark = std::make_shared<Material>(shaders::Standard, Color(0.4f, 0.3f, 0.2f));
  auto leaves = std::make_shared<Material>(shaders::Standard, Color(0.2f, 0.5f, 0.2f));
  auto groundMaterial = std::make_shared<Material>();
  Node* camera = nullptr;
  std::vector<Node*> movers;
  run.build([&](Scene& s) {
    for (const auto& r : s.roots())
      if (r->getComponent<Camera>()) camera = r.get();
    camera->getComponent<Camera>()->farClipPlane = 2000;
    auto& g = s.createRoot("ground").addComponent<MeshRenderer>(Mesh::plane(600, 600, 150), groundMaterial);
    g.isStatic = true;
    g.farMesh = Mesh::plane(600, 600, 60);
    g.farDistance = 70;
    g.farthestMesh = Mesh::plane(600, 600, 20);
    g.farthestDistance = 180;
    auto trunk = Mesh::cylinder(0.2f, 2), crown = Mesh::cone(1, 3), far = Mesh::cone(1, 3, 4);
    for (int i = 0; i < 60; ++i) {
      Node& t = s.createRoot("tree");
      t.setPosition({float((i * 37) % 500) - 250, 0, float((i * 53) % 500) - 250});
      t.addComponent<MeshRenderer>(trunk, bark).isStatic = true;
      auto& c = t.addChild("crown").addComponent<MeshRenderer>(crown, leaves);
      c.node().setLocalPosition({0, 2.5f, 0});
      c.isStatic = true;
      c.farMesh = far;
      c.farDistance = 90;
    }
    for (int i = 0; i < 4; ++i) {
      Node& b = s.createRoot("mover");
      b.setPosition({float(i) * 3, 1, 8});
      b.addComponent<MeshRenderer>(Mesh::box(), i == 2 ? leaves : std::make_shared<Material>());
      movers.push_back(&b);
    }
  });
  ASSERT_NE(camera, nullptr);
  struct Pose {
    Vec3 at, angles;
  };
  const Pose poses[] = {{{0, 2, -10}, {10, 0, 0}},       {{60, 30, 40}, {35, 200, 0}}, {{-200, 5, 150}, {5, 120, 0}},
                        {{250, 80, -250}, {60, 315, 0}}, {{0, 300, 0}, {90, 0, 0}},    {{10, 3, 90}, {0, 180, 0}}};
  std::function<void()> changes[] = {
      [] {},
      [&] { movers[1]->setActive(false); },  // one item fewer before the static ones
      [&] {
        leaves->setColor({0.2f, 0.5f, 0.2f, 0.5f});
      },  // the crowns turn transparent
      [&] { movers[1]->setActive(true); },
      [&] {
        leaves->setColor({0.2f, 0.5f, 0.2f, 1});
      },
      [&] {
        movers[0]->setPosition({-40, 2, 60});
      },
  };
  for (size_t p = 0; p < std::size(poses); ++p) {
    SCOPED_TRACE("pose " + std::to_string(p));
    changes[p]();
    camera->setPositionAndRotation(poses[p].at, Quat::euler(poses[p].angles));
    run.engine.frame(1.0 / 60);
    NullRenderer fresh{run.engine};
    fresh.render();
    const RenderFrame &a = run.renderer.lastFrame(), &b = fresh.lastFrame();
    ASSERT_EQ(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) {
      const DrawItem &x = a.items[i], &y = b.items[i];
      EXPECT_EQ(x.material, y.material) << "item " << i;
      EXPECT_EQ(a.triangles(x), b.triangles(y)) << "item " << i;
      EXPECT_EQ(x.worldBounds.min, y.worldBounds.min) << "item " << i;
      EXPECT_EQ(x.worldBounds.max, y.worldBounds.max) << "item " << i;
      EXPECT_EQ(x.transparent, y.transparent) << "item " << i;
      EXPECT_EQ(x.drawFrom, y.drawFrom) << "item " << i;
    }
    auto same = [&](const std::vector<uint32_t>& u, const DrawRanges& pu, const std::vector<uint32_t>& w,
                    const DrawRanges& pw, const char* pass) {
      EXPECT_EQ(u, w) << pass;
      for (uint32_t i : u) {
        ASSERT_EQ(pu.whole(i), pw.whole(i)) << pass << " item " << i;
        if (pu.whole(i)) continue;
        ASSERT_EQ(pu.count[i], pw.count[i]) << pass << " item " << i;
        for (uint32_t k = 0; k < pu.count[i]; ++k) {
          EXPECT_EQ(pu.ranges[pu.first[i] + k].firstIndex, pw.ranges[pw.first[i] + k].firstIndex) << pass;
          EXPECT_EQ(pu.ranges[pu.first[i] + k].indexCount, pw.ranges[pw.first[i] + k].indexCount) << pass;
        }
      }
    };
    ASSERT_EQ(a.views.size(), 1u);
    ASSERT_EQ(b.views.size(), 1u);
    EXPECT_GT(a.views[0].visible.size(), 3u);
    same(a.views[0].visible, a.views[0].parts, b.views[0].visible, b.views[0].parts, "view");
    same(a.shadowCasters, a.shadowParts, b.shadowCasters, b.shadowParts, "shadow");
  }
}

// A camera in a valley looking over a ridge 30 m high at z = 50: a box in front of it, one
// low behind it and a tower behind it that rises over it. The low box alone is hidden, and
// only while the ground hides what lies behind it.
TEST(GroundOcclusion, AViewSkipsWhatARidgeHidesAndNothingElse) {
  Engine engine;
  NullRenderer renderer{engine};
  engine.services().renderer = &renderer;
  engine.addSubsystem(&renderer);
  auto hf = std::make_shared<Heightfield>();
  hf->countX = 101;
  hf->countZ = 126;
  hf->sizeX = 200;
  hf->sizeZ = 250;
  hf->origin = {-100, 0, -50};
  for (int z = 0; z < hf->countZ; ++z)
    for (int x = 0; x < hf->countX; ++x) {
      const float d = (hf->origin.z + 2.0f * float(z) - 50) / 10;
      hf->heights.push_back(30 * std::exp(-d * d));
    }
  engine.scenes().registerScene(0, "t", [&](Scene& s) {
    Node& cam = s.createRoot("cam");
    cam.tag = "MainCamera";
    cam.setPosition({0, 3, 0});
    cam.addComponent<Camera>();
    Terrain& ground = s.createRoot("ground").addComponent<Terrain>();
    ground.heightfield = hf;
    ground.hidesBehind = true;
    auto paint = std::make_shared<Material>();
    const struct {
      const char* name;
      Vec3 at, size;
    } boxes[] = {
        {"front", {0, 2, 20}, {2, 2, 2}}, {"low", {0, 2, 100}, {4, 4, 4}}, {"tower", {10, 40, 100}, {4, 80, 4}}};
    for (const auto& b : boxes) {
      Node& n = s.createRoot(b.name);
      n.setPosition(b.at);
      n.setLocalScale(b.size);
      n.addComponent<MeshRenderer>(Mesh::box(), paint);
    }
  });
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  for (bool occlusion : {true, false}) {
    renderer.setGroundOcclusion(occlusion);
    engine.frame(1.0 / 60);
    const RenderFrame& f = renderer.lastFrame();
    std::set<std::pair<float, float>> drawn;  // the boxes' centres, (z, y)
    for (uint32_t i : f.views[0].visible)
      drawn.insert({f.items[i].worldBounds.center().z, f.items[i].worldBounds.center().y});
    std::set<std::pair<float, float>> expected{{20, 2}, {100, 40}};
    if (!occlusion) expected.insert({100, 2});
    EXPECT_EQ(drawn, expected) << "occlusion " << occlusion;
  }
}
