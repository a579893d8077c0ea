// Draws small scenes with the OpenGL backend in an offscreen window (Mesa's software
// renderer when there is no GPU) and checks facts about the pixels.

#include <gtest/gtest.h>

#include "support/offscreen_window.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/window/sdl_window.h"

using namespace platform;

namespace {

constexpr int kW = 320, kH = 200;
const Color kSky{0.2f, 0.4f, 0.8f, 1};

struct Rgb {
  int r, g, b;
};

class GlFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = testsupport::openOffscreenWindow(kW, kH, skipReason_).release(); }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << skipReason_;
    engine_.screen().width = kW;
    engine_.screen().height = kH;
    renderer_ = std::make_unique<GlRenderer>(engine_, *window_);
    ASSERT_TRUE(renderer_->ok()) << renderer_->error();
    engine_.services().renderer = renderer_.get();
    engine_.addSubsystem(renderer_.get());
  }
  void TearDown() override {
    if (renderer_) engine_.removeSubsystem(renderer_.get());
  }

  // A camera at the origin looking along +z, a uniform sky, no fog; `extra` adds content.
  void load(std::function<void(Scene&)> extra) {
    engine_.scenes().registerScene(0, "t", [extra](Scene& s) {
      Node& cam = s.createRoot("cam");
      cam.tag = "MainCamera";
      cam.addComponent<Camera>().fieldOfView = 60;
      auto& rs = s.createRoot("look").addComponent<RenderSettings>();
      rs.skyTopColor = rs.skyHorizonColor = rs.skyGroundColor = kSky;
      rs.fog = false;
      extra(s);
    });
    ASSERT_TRUE(engine_.scenes().loadSceneNow(0));
  }
  Image frame(int frames = 2) {
    for (int i = 0; i < frames; ++i) engine_.frame(1.0 / 60);
    Image img;
    EXPECT_TRUE(renderer_->readFrame(img));
    return img;
  }
  // A sun of `color` turned by `angles` that casts no shadow map.
  static void addShadowlessSun(Scene& s, Vec3 angles, Color color) {
    Node& sun = s.createRoot("sun");
    sun.setEulerAngles(angles);
    auto& l = sun.addComponent<Light>();
    l.color = color;
    l.shadows = false;
  }
  static Rgb at(const Image& img, int x, int y) {
    const uint8_t* p = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  static void expectNear(Rgb got, Color want, int tol, const char* what) {
    EXPECT_NEAR(got.r, int(want.r * 255 + 0.5f), tol) << what;
    EXPECT_NEAR(got.g, int(want.g * 255 + 0.5f), tol) << what;
    EXPECT_NEAR(got.b, int(want.b * 255 + 0.5f), tol) << what;
  }

  Engine engine_;
  std::unique_ptr<GlRenderer> renderer_;
  static SdlWindow* window_;
  static std::string skipReason_;
};
SdlWindow* GlFixture::window_ = nullptr;
std::string GlFixture::skipReason_;

}  // namespace

TEST_F(GlFixture, SkyAtTheTopAndARedBoxInTheMiddle) {
  load([](Scene& s) {
    Node& box = s.createRoot("box");
    box.setPosition({0, 0, 5});
    box.addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), std::make_shared<Material>(shaders::Unlit, Color(1, 0, 0)));
  });
  for (int q = 0; q <= 2; ++q) {
    renderer_->setQualityLevel(q);
    Image img = frame();
    ASSERT_EQ(img.width, kW);
    ASSERT_EQ(img.height, kH);
    expectNear(at(img, kW / 2, 2), kSky, 3, "sky at the top");
    expectNear(at(img, 3, kH - 3), kSky, 3, "sky in a corner");
    expectNear(at(img, kW / 2, kH / 2), Color(1, 0, 0), 3, "box in the middle");
    // A 1 m box 5 m away at 60° covers about 0.2 of the height either side of the centre:
    // 20 px up is still box, 40 px up is sky.
    expectNear(at(img, kW / 2, kH / 2 - 15), Color(1, 0, 0), 3, "box above the centre");
    expectNear(at(img, kW / 2, kH / 2 - 40), kSky, 3, "sky above the box");
    EXPECT_GT(renderer_->drawCalls(), 0);
  }
}

// Without a sun: the sky runs from the horizon's colour up to the top's; a floor takes the
// hemisphere's ambient light (the sky top's share for a face turned up); fog thins a surface
// by exp(-(density * distance)^2).
TEST_F(GlFixture, SkyGradientAmbientAndFogFollowTheLook) {
  const Color top{0.1f, 0.3f, 0.9f, 1}, horizon{0.8f, 0.85f, 0.9f, 1}, ambient{0.5f, 0.4f, 0.3f, 1};
  load([&](Scene& s) {
    auto& rs = *s.find("look")->getComponent<RenderSettings>();
    rs.skyTopColor = top;
    rs.skyHorizonColor = horizon;
    rs.ambientColor = ambient;
    rs.fogColor = Color(1, 0, 0);
    rs.fogDensity = 0.01f;
    auto matte = std::make_shared<Material>(shaders::Standard, Color::white());
    matte->setFloat("_Glossiness", 0);
    Node& floor = s.createRoot("floor");  // 1 m below the eye, left of the centre
    floor.setPosition({-1.5f, -1, 3});
    floor.addComponent<MeshRenderer>(Mesh::plane(2, 2), matte);
    Node& wall = s.createRoot("wall");  // 100 m ahead
    wall.setPosition({0, 0, 100});
    wall.addComponent<MeshRenderer>(Mesh::box({20, 20, 1}), std::make_shared<Material>(shaders::Unlit, Color(0, 1, 0)));
  });
  renderer_->setQualityLevel(0);
  Image img = frame();
  // The ray through the middle of the top row, with a vertical field of view of 60°.
  const float y = (1 - 1.0f / kH) * std::tan(30 * kDeg2Rad);
  const float t = std::pow(y / std::sqrt(1 + y * y), 0.6f);
  const Color sky{horizon.r + (top.r - horizon.r) * t, horizon.g + (top.g - horizon.g) * t,
                  horizon.b + (top.b - horizon.b) * t, 1};
  expectNear(at(img, kW / 2, 0), sky, 2, "the sky at the top");
  const float m = std::max(top.r, top.g);
  const Color turnedUp{ambient.r * (0.65f + 0.35f * top.r / m), ambient.g * (0.65f + 0.35f * top.g / m),
                       ambient.b * (0.65f + 0.35f * top.b / m), 1};
  expectNear(at(img, 73, 158), turnedUp, 2, "the floor in ambient light");
  expectNear(at(img, kW / 2, kH / 2), Color(0, 1, 0), 2, "the wall without fog");

  engine_.find("look")->getComponent<RenderSettings>()->fog = true;
  img = frame();
  const float f = std::exp(-1.0f);  // (0.01 / m * 100 m)^2 = 1
  expectNear(at(img, kW / 2, kH / 2), Color(1 - f, f, 0), 2, "the wall through 100 m of fog");
  expectNear(at(img, kW / 2, 0), sky, 2, "fog stays low on the sky");
}

TEST_F(GlFixture, TheSunLightsFacesTowardItAndShadowsFallWithQuality) {
  load([](Scene& s) {
    Node& sun = s.createRoot("sun");
    sun.setEulerAngles({90, 0, 0});  // straight down
    auto& l = sun.addComponent<Light>();
    l.color = Color(1, 1, 1);
    auto grey = std::make_shared<Material>(shaders::Standard, Color(0.6f, 0.6f, 0.6f));
    grey->setFloat("_Glossiness", 0);
    Node& ground = s.createRoot("ground");
    ground.setPosition({0, -2, 8});
    ground.addComponent<MeshRenderer>(Mesh::plane(40, 40), grey);
    Node& roof = s.createRoot("roof");  // a floating slab above the ground, out of view
    roof.setPosition({0, 3, 8});
    roof.addComponent<MeshRenderer>(Mesh::box({6, 0.2f, 6}), grey);
    s.find("look")->getComponent<RenderSettings>()->ambientColor = Color(0.2f, 0.2f, 0.2f);
  });
  Node* cam = engine_.find("cam");
  cam->setEulerAngles({14, 0, 0});  // the centre ray meets the ground at z = 8, under the slab
  renderer_->setQualityLevel(0);
  Image flat = frame();
  renderer_->setQualityLevel(1);
  Image shadowed = frame();
  // Where the ray through the centre meets the ground: under the slab.
  Rgb lit = at(flat, kW / 2, kH / 2), dark = at(shadowed, kW / 2, kH / 2);
  EXPECT_GT(lit.r, 140) << "the sun lights the ground";
  EXPECT_LT(dark.r, lit.r / 2) << "the slab's shadow darkens it at quality 1";
  EXPECT_GT(dark.r, 10) << "ambient light still reaches the shade";
}

TEST_F(GlFixture, OverlayBatchesDrawOverTheScene) {
  load([](Scene&) {});
  DrawBatch& b = renderer_->drawList().add();
  b.addQuad(0, 0, 20, 10, 0, 0, 1, 1, packColor(Color(1, 1, 1, 1)));
  engine_.frame(1.0 / 60);
  Image img;
  ASSERT_TRUE(renderer_->readFrame(img));
  expectNear(at(img, 5, 5), Color(1, 1, 1), 2, "the quad at the top left");
  expectNear(at(img, 30, 5), kSky, 3, "the sky beside it");
}

// World batches (3D texts) of different matrices, drawn in one draw, each where its own
// matrix puts it.
TEST_F(GlFixture, WorldBatchesOfTwoMatricesShowWhereTheirMatricesPutThem) {
  load([](Scene&) {});
  engine_.frame(1.0 / 60);
  const int alone = renderer_->drawCalls();
  for (float x : {-1.0f, 1.0f}) {
    DrawBatch& b = renderer_->drawList().add();
    b.world = true;
    b.model = Mat4::trs({x, 0, 5}, {}, Vec3::one());
    b.addQuad(-0.3f, -0.3f, 0.3f, 0.3f, 0, 0, 1, 1, packColor(x < 0 ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1)));
  }
  engine_.frame(1.0 / 60);
  Image img;
  ASSERT_TRUE(renderer_->readFrame(img));
  EXPECT_EQ(renderer_->drawCalls(), alone + 1);
  // x = -1 and +1 at 5 m with 60° up and 1.6 across as up: 0.22 of the half-width either side.
  expectNear(at(img, 125, kH / 2), Color(1, 0, 0), 3, "the left batch");
  expectNear(at(img, 195, kH / 2), Color(0, 1, 0), 3, "the right batch");
  expectNear(at(img, kW / 2, kH / 2), kSky, 3, "the sky between them");
}

// An unlit material's "_MainTex" over the mesh's uvs (u left to right, v from the top row),
// uploaded again when the picture changes.
TEST_F(GlFixture, AnUnlitMaterialDrawsItsMainTextureAndFollowsItsChanges) {
  Image picture;
  picture.width = 2;
  picture.height = 1;
  picture.pixels = {255, 0, 0, 255, 0, 0, 255, 255};  // red | blue
  picture.version = 1;
  auto material = std::make_shared<Material>(shaders::Unlit, Color::white());
  material->setTexture("_MainTex", &picture);
  load([&](Scene& s) {
    auto quad = std::make_shared<Mesh>();
    quad->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    quad->normals.assign(4, {0, 0, -1});
    quad->uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    quad->indices = {0, 1, 2, 0, 2, 3};
    Node& n = s.createRoot("picture");
    n.setPosition({0, 0, 3});
    n.addComponent<MeshRenderer>(quad, material);
  });
  // Well inside each texel's half, away from the blend between them.
  const int left = kW / 2 - 30, right = kW / 2 + 30;
  Image img = frame();
  expectNear(at(img, left, kH / 2), Color(1, 0, 0), 3, "the left texel");
  expectNear(at(img, right, kH / 2), Color(0, 0, 1), 3, "the right texel");
  expectNear(at(img, kW / 2, 3), kSky, 3, "sky above the quad");
  picture.pixels = {0, 255, 0, 255, 255, 255, 0, 255};  // green | yellow
  ++picture.version;
  img = frame();
  expectNear(at(img, left, kH / 2), Color(0, 1, 0), 3, "the left texel, changed");
  expectNear(at(img, right, kH / 2), Color(1, 1, 0), 3, "the right texel, changed");
  // The material's colour tints the picture.
  material->setColor({0.5f, 0.5f, 0.5f, 1});
  img = frame();
  expectNear(at(img, left, kH / 2), Color(0, 0.5f, 0), 3, "tinted");
}

TEST_F(GlFixture, ScreenshotIsAPngOfTheDrawableSize) {
  load([](Scene&) {});
  engine_.frame(1.0 / 60);
  auto path = std::filesystem::temp_directory_path() / "trelvan_render_test_shot.png";
  std::filesystem::remove(path);
  std::string error;
  ASSERT_TRUE(renderer_->screenshot(path.string(), error)) << error;
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  ASSERT_EQ(in.gcount(), 24);
  const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  EXPECT_EQ(std::memcmp(head, sig, 8), 0);
  EXPECT_EQ(std::memcmp(head + 12, "IHDR", 4), 0);
  auto be32 = [&](int o) { return (head[o] << 24) | (head[o + 1] << 16) | (head[o + 2] << 8) | head[o + 3]; };
  EXPECT_EQ(be32(16), kW);
  EXPECT_EQ(be32(20), kH);
  std::filesystem::remove(path);
  EXPECT_FALSE(renderer_->screenshot("/nonexistent-dir/x.png", error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// A far stand-in of camera-facing cards (a forest beyond its switch distance) shows: each
// corner stands on the card's axis and is pushed sideways by its uv.x in the vertex shader.
TEST_F(GlFixture, FarCardsFaceTheCameraAndShow) {
  const Color leaves{0.1f, 0.6f, 0.1f};
  load([&](Scene& s) {
    auto card = std::make_shared<Mesh>();
    const Vec2 outline[] = {{-10, 0}, {10, 0}, {10, 20}, {-10, 20}};  // m, x across, y up
    for (const Vec2& p : outline) {
      card->positions.push_back({0, p.y - 10, 0});
      card->uvs.push_back({p.x, 0});
      card->normals.push_back({0, 0, 1});
      card->colors.push_back(Color::white());
    }
    card->indices = {0, 1, 2, 0,
                     2, 3};  // the outline's order: its front faces the camera  // clockwise seen from the camera, as
                             // the forest's cards
    auto cards = std::make_shared<Material>(shaders::Card, leaves);
    Node& tree = s.createRoot("tree");
    tree.setPosition({0, 0, 200});
    auto& r = tree.addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), std::make_shared<Material>(shaders::Unlit));
    r.isStatic = true;
    r.farMesh = card;
    r.farDistance = 20;
    r.farMaterial = cards;
  });
  Image img = frame();
  const Rgb centre = at(img, kW / 2, kH / 2);
  EXPECT_LT(centre.r, 100) << "sky where the card should be";
  EXPECT_GT(centre.g, centre.b) << "sky where the card should be";
  // Seen from the side, it still faces the camera.
  engine_.scenes().activeScene()->find("cam")->setPosition({150, 0, 200 - 150});
  engine_.scenes().activeScene()->find("cam")->setEulerAngles({0, -45, 0});
  img = frame();
  const Rgb side = at(img, kW / 2, kH / 2);
  EXPECT_GT(side.g, side.b) << "sky where the card seen from the side should be";
}

// Small moving parts of plain paints are drawn merged, their vertices moved on the CPU and
// painted with their materials' colours and glossiness: turned, scaled and lit by a
// shadowing sun they must look as they do drawn one by one (merging off) and,
// scaled evenly, as the same parts made static (batched: another path for both passes; a
// batch's normals are unit per vertex, so uneven scales shade a little differently there).
TEST_F(GlFixture, MergedMovingPartsLookAsDrawnOneByOne) {
  enum class Parts { Apart, Static, Merged };
  auto scene = [](Parts how, bool even) {
    return [how, even](Scene& s) {
      Node& sun = s.createRoot("sun");
      sun.setEulerAngles({60, 30, 0});
      sun.addComponent<Light>().color = Color(1, 1, 1);
      auto ground = std::make_shared<Material>(shaders::Standard, Color(0.5f, 0.6f, 0.5f));
      Node& g = s.createRoot("ground");
      g.setPosition({0, -1.2f, 6});
      g.addComponent<MeshRenderer>(Mesh::plane(20, 20), ground);
      // Two plain paints, glossy red and matte blue: merged, each part keeps its own.
      auto paint = std::make_shared<Material>(shaders::Standard, Color(0.9f, 0.3f, 0.2f));
      paint->setFloat("_Glossiness", 0.6f);
      auto matte = std::make_shared<Material>(shaders::Standard, Color(0.2f, 0.3f, 0.8f));
      matte->setFloat("_Glossiness", 0.05f);
      Node& rider = s.createRoot("rider");
      rider.setPosition({0, 0, 5});
      rider.setEulerAngles({0, 25, 0});
      for (int i = 0; i < 6; ++i) {
        Node& p = rider.addChild("part" + std::to_string(i));
        p.setLocalPosition({0.5f * float(i % 3) - 0.5f, 0.6f * float(i / 3) - 0.3f, 0});
        p.setLocalEulerAngles({15.0f * float(i), 30.0f * float(i), 10});
        const float k = 0.3f + 0.05f * float(i);
        p.setLocalScale(even ? Vec3{k, k, k} : Vec3{k, 2 * k, 0.2f});
        p.addComponent<MeshRenderer>(i % 2 ? Mesh::sphere(0.5f, 12, 8) : Mesh::box(), i < 4 ? paint : matte).isStatic =
            how == Parts::Static;
      }
    };
  };
  renderer_->setQualityLevel(1);
  auto draw = [&](Parts how, bool even, int& draws) {
    renderer_->setPartMerging(how != Parts::Apart);
    load(scene(how, even));
    Image img = frame();
    draws = renderer_->drawCalls();
    return img;
  };
  auto worstDifference = [](const Image& a, const Image& b) {
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
      worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
  };
  for (bool even : {false, true}) {
    SCOPED_TRACE(even ? "even scales" : "uneven scales");
    int apartDraws = 0, staticDraws = 0, mergedDraws = 0;
    const Image apart = draw(Parts::Apart, even, apartDraws), merged = draw(Parts::Merged, even, mergedDraws);
    EXPECT_EQ(mergedDraws, apartDraws - 10);  // the six parts in one draw, in the view and the shadow pass
    int red = 0;
    for (size_t i = 0; i < merged.pixels.size(); i += 4) red += merged.pixels[i] > merged.pixels[i + 1] + 60;
    EXPECT_GT(red, 500) << "the red parts are in the picture";
    EXPECT_LE(worstDifference(apart, merged), 2);
    if (even) {
      EXPECT_LE(worstDifference(draw(Parts::Static, even, staticDraws), merged), 2);
    }
  }
}

// The sun's highlight on a glossy floor, seen where it mirrors the sun: from quality 1 on.
TEST_F(GlFixture, GlossySurfacesShineFromQualityOne) {
  load([](Scene& s) {
    addShadowlessSun(s, {45, 180, 0}, Color(1, 1, 1));  // low ahead, shining towards the camera
    auto glossy = std::make_shared<Material>(shaders::Standard, Color(0.3f, 0.3f, 0.3f));
    glossy->setFloat("_Glossiness", 0.8f);
    Node& floor = s.createRoot("floor");
    floor.addComponent<MeshRenderer>(Mesh::plane(20, 20, 8), glossy);
  });
  Node* cam = engine_.find("cam");
  cam->setPosition({0, 4, -4});
  cam->setEulerAngles({45, 0, 0});  // the centre ray meets the floor at the origin
  int shine[3];
  for (int q = 0; q <= 2; ++q) {
    renderer_->setQualityLevel(q);
    shine[q] = at(frame(), kW / 2, kH / 2).g;
  }
  EXPECT_GT(shine[1], shine[0] + 60) << "the highlight at quality 1";
  EXPECT_GT(shine[2], shine[0] + 60) << "and at quality 2";
}

// Each draw loops over only the lamps that reach it, packed from the first: three tiles
// drawn one by one (the left lit by the red lamp, the middle by the blue one, the right by
// the green one) must look as the same tiles batched (the middle and the right one batch,
// lit by both their lamps), with each lamp's colour where it stands.
TEST_F(GlFixture, EachDrawIsLitByTheLampsThatReachIt) {
  struct Lamp {
    Vec3 at;
    Color color;
    float range;
  };
  const Lamp lamps[] = {
      {{-22, 1.5f, 12}, {1, 0.2f, 0.1f}, 7}, {{22, 1.5f, 12}, {0.1f, 1, 0.2f}, 7}, {{5, 1.5f, 24}, {0.2f, 0.3f, 1}, 5}};
  auto scene = [&](bool isStatic) {
    return [&, isStatic](Scene& s) {
      Node& cam = *s.find("cam");
      cam.setPosition({0, 16, -8});
      cam.setEulerAngles({50, 0, 0});
      auto grey = std::make_shared<Material>(shaders::Standard, Color(0.5f, 0.5f, 0.5f));
      grey->setFloat("_Glossiness", 0.4f);
      for (float x : {-22.0f, 0.0f, 22.0f}) {
        Node& tile = s.createRoot("tile");
        tile.setPosition({x, 0, 16});
        tile.addComponent<MeshRenderer>(Mesh::plane(20, 32, 16), grey).isStatic = isStatic;
      }
      for (const Lamp& l : lamps) {
        Node& n = s.createRoot("lamp");
        n.setPosition(l.at);
        auto& light = n.addComponent<Light>();
        light.type = LightType::Point;
        light.color = l.color;
        light.intensity = 2;
        light.range = l.range;
      }
    };
  };
  renderer_->setQualityLevel(2);  // the lamps' highlights too
  load(scene(false));
  const Image apart = frame();
  load(scene(true));
  const Image batched = frame();
  ASSERT_EQ(apart.pixels.size(), batched.pixels.size());
  int worst = 0;
  for (size_t i = 0; i < apart.pixels.size(); ++i)
    worst = std::max(worst, std::abs(int(apart.pixels[i]) - int(batched.pixels[i])));
  EXPECT_LE(worst, 1);
  auto pixelOf = [&](Vec3 p) {
    const Mat4& vp = renderer_->lastFrame().views.front().viewProjection;
    const Vec4 c = vp * Vec4(p.x, p.y, p.z, 1);
    return at(apart, int((c.x / c.w * 0.5f + 0.5f) * kW), int((0.5f - c.y / c.w * 0.5f) * kH));
  };
  const Rgb red = pixelOf({-22, 0, 12}), green = pixelOf({22, 0, 12}), blue = pixelOf({5, 0, 24}),
            none = pixelOf({0, 0, 10}), noneEither = pixelOf({-8, 0, 24});
  EXPECT_GT(red.r, red.g + 40);
  EXPECT_GT(green.g, green.r + 40);
  EXPECT_GT(blue.b, none.b + 40);
  EXPECT_LT(std::abs(none.r - noneEither.r) + std::abs(none.g - noneEither.g) + std::abs(none.b - noneEither.b), 4)
      << "a lamp lights what it does not reach";
  EXPECT_LT(none.r + none.g + none.b + 60, red.r + red.g + red.b);
}

// Quality 0 works the light and the fog out at the corners, quality 1 all but the sun's,
// quality 2 all of it on each pixel: on a finely divided, matte and shadowless scene the
// three look the same (but for quality 2's smoothed edges), with a texture, a lamp's pool,
// the sun's slope and 60 m of fog.
TEST_F(GlFixture, LightWorkedOutAtTheCornersLooksAsWorkedOutOnEachPixel) {
  Image checks;
  checks.width = checks.height = 2;
  checks.pixels = {255, 255, 255, 255, 90, 90, 90, 255, 90, 90, 90, 255, 255, 255, 255, 255};
  checks.version = 1;
  load([&](Scene& s) {
    auto& rs = *s.find("look")->getComponent<RenderSettings>();
    rs.ambientColor = Color(0.25f, 0.25f, 0.3f);
    rs.fog = true;
    rs.fogColor = Color(0.7f, 0.75f, 0.8f);
    rs.fogDensity = 0.012f;
    Node& cam = *s.find("cam");
    cam.setPosition({0, 6, -4});
    cam.setEulerAngles({25, 0, 0});
    addShadowlessSun(s, {40, 30, 0}, Color(1, 0.95f, 0.85f));
    auto matte = std::make_shared<Material>(shaders::Standard, Color(0.6f, 0.55f, 0.5f));
    matte->setFloat("_Glossiness", 0);
    Node& ground = s.createRoot("ground");
    ground.setPosition({0, 0, 40});
    ground.addComponent<MeshRenderer>(Mesh::plane(80, 80, 160), matte);
    auto painted = std::make_shared<Material>(shaders::Standard, Color(0.9f, 0.5f, 0.3f));
    painted->setFloat("_Glossiness", 0);
    painted->setTexture("_MainTex", &checks);
    Node& hill = s.createRoot("hill");  // a slope turned to the sun, textured
    hill.setPosition({-6, 2, 20});
    hill.setEulerAngles({0, 0, -30});
    hill.addComponent<MeshRenderer>(Mesh::plane(8, 8, 32), painted);
    Node& lamp = s.createRoot("lamp");
    lamp.setPosition({5, 2, 14});
    auto& light = lamp.addComponent<Light>();
    light.type = LightType::Point;
    light.color = Color(1, 0.6f, 0.2f);
    light.intensity = 2;
    light.range = 9;
  });
  renderer_->setQualityLevel(2);
  const Image perPixel = frame();
  Image cheaper[2];
  for (int q = 0; q < 2; ++q) {
    SCOPED_TRACE("quality " + std::to_string(q));
    renderer_->setQualityLevel(q);
    cheaper[q] = frame();
    ASSERT_EQ(perPixel.pixels.size(), cheaper[q].pixels.size());
    // Away from the edges, where quality 2 smooths what the others do not.
    double sum = 0;
    size_t off = 0, compared = 0;
    for (int y = 1; y + 1 < kH; ++y)
      for (int x = 1; x + 1 < kW; ++x) {
        const Rgb p = at(perPixel, x, y);
        bool edge = false;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const Rgb n = at(perPixel, x + dx, y + dy);
          edge = edge || std::max({std::abs(p.r - n.r), std::abs(p.g - n.g), std::abs(p.b - n.b)}) > 16;
        }
        if (edge) continue;
        const Rgb c = at(cheaper[q], x, y);
        for (int d : {std::abs(p.r - c.r), std::abs(p.g - c.g), std::abs(p.b - c.b)}) {
          sum += d;
          off += d > 4;
          ++compared;
        }
      }
    EXPECT_GT(compared, size_t(kW * kH * 3 * 9 / 10));
    EXPECT_LT(sum / double(compared), 0.3);
    EXPECT_LT(double(off) / double(compared), 0.001) << off << " of " << compared << " channels off by more than 4";
  }
  // Both show the lamp's pool and the fog, not just the same plain colour.
  auto pixelOf = [&](const Image& img, Vec3 p) {
    const Mat4& vp = renderer_->lastFrame().views.front().viewProjection;
    const Vec4 c = vp * Vec4(p.x, p.y, p.z, 1);
    return at(img, int((c.x / c.w * 0.5f + 0.5f) * kW), int((0.5f - c.y / c.w * 0.5f) * kH));
  };
  for (const Image* img : std::initializer_list<const Image*>{&perPixel, &cheaper[0], &cheaper[1]}) {
    const Rgb pool = pixelOf(*img, {5, 0, 14}), beside = pixelOf(*img, {-2, 0, 14}), far = pixelOf(*img, {0, 0, 75});
    EXPECT_GT(pool.r, beside.r + 40) << "the lamp lights its pool";
    EXPECT_GT(far.b, beside.b + 30) << "the fog greys the distance";
  }
}

// Drawn on the renderer's own thread, a frame looks as drawn on the calling one, while the
// scene edits its picture and colours, moves its parts and frees what was drawn, each time
// right after handing a frame over (while that frame may still be being drawn).
TEST_F(GlFixture, DrawingOnItsOwnThreadLooksTheSameWhileTheSceneChanges) {
  auto ride = [&](bool threaded) {
    engine_.removeSubsystem(renderer_.get());
    renderer_ = std::make_unique<GlRenderer>(engine_, *window_);
    EXPECT_TRUE(renderer_->ok()) << renderer_->error();
    if (threaded) {
      EXPECT_TRUE(renderer_->drawOnThread());
    }
    engine_.services().renderer = renderer_.get();
    engine_.addSubsystem(renderer_.get());
    renderer_->setQualityLevel(1);
    auto picture = std::make_unique<Image>();
    picture->width = 2;
    picture->height = 1;
    picture->pixels = {255, 0, 0, 255, 0, 0, 255, 255};  // red | blue
    picture->version = 1;
    auto material = std::make_shared<Material>(shaders::Unlit, Color::white());
    material->setTexture("_MainTex", picture.get());
    auto paint = std::make_shared<Material>(shaders::Standard, Color(0.9f, 0.3f, 0.2f));
    Node* quadNode = nullptr;
    Node* rider = nullptr;
    load([&](Scene& s) {
      Node& sun = s.createRoot("sun");
      sun.setEulerAngles({60, 30, 0});
      sun.addComponent<Light>().color = Color(1, 1, 1);
      Node& g = s.createRoot("ground");
      g.setPosition({0, -1.2f, 6});
      g.addComponent<MeshRenderer>(Mesh::plane(20, 20), std::make_shared<Material>(shaders::Standard, Color(0.5f, 0.6f, 0.5f)))
          .isStatic = true;
      auto quad = std::make_shared<Mesh>();
      quad->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
      quad->normals.assign(4, {0, 0, -1});
      quad->uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      quad->indices = {0, 1, 2, 0, 2, 3};
      quadNode = &s.createRoot("picture");
      quadNode->setPosition({-0.8f, 0.2f, 4});
      quadNode->addComponent<MeshRenderer>(quad, material);
      rider = &s.createRoot("rider");
      rider->setPosition({1.2f, 0, 5});
      for (int i = 0; i < 3; ++i) {
        Node& p = rider->addChild("part" + std::to_string(i));
        p.setLocalPosition({0, 0.5f * float(i) - 0.5f, 0});
        p.setLocalScale({0.4f, 0.4f, 0.4f});
        p.addComponent<MeshRenderer>(i % 2 ? Mesh::sphere(0.5f, 12, 8) : Mesh::box(), paint);
      }
    });
    std::vector<Image> shots;
    auto shoot = [&] {
      Image img;
      EXPECT_TRUE(renderer_->readFrame(img));
      shots.push_back(std::move(img));
    };
    engine_.frame(1.0 / 60);
    engine_.frame(1.0 / 60);
    // Edited right after a frame is handed over: that frame shows the scene as it was.
    picture->pixels = {0, 255, 0, 255, 255, 255, 0, 255};  // green | yellow
    ++picture->version;
    material->setColor({0.5f, 0.5f, 0.5f, 1});
    paint->setColor({0.2f, 0.3f, 0.8f, 1});
    rider->setEulerAngles({0, 40, 0});
    shoot();
    engine_.frame(1.0 / 60);
    engine_.frame(1.0 / 60);
    shoot();
    // Freed right after a frame that draws them is handed over.
    engine_.destroy(*quadNode);
    engine_.frame(1.0 / 60);
    material->setTexture("_MainTex", nullptr);
    picture.reset();
    material.reset();
    engine_.frame(1.0 / 60);
    shoot();
    return shots;
  };
  const std::vector<Image> here = ride(false), there = ride(true);
  ASSERT_EQ(here.size(), 3u);
  ASSERT_EQ(there.size(), 3u);
  for (size_t k = 0; k < here.size(); ++k) {
    SCOPED_TRACE("picture " + std::to_string(k));
    ASSERT_EQ(here[k].pixels.size(), there[k].pixels.size());
    size_t differ = 0;
    for (size_t i = 0; i < here[k].pixels.size(); ++i) differ += here[k].pixels[i] != there[k].pixels[i];
    EXPECT_EQ(differ, 0u);
  }
  // The pictures show the edits: the quad's left texel red, then a darker green, then gone.
  const int qx = kW / 2 - 52, qy = kH / 2 - 12;
  EXPECT_GT(at(here[0], qx, qy).r, 200);
  EXPECT_NEAR(at(here[1], qx, qy).g, 128, 4);
  EXPECT_LT(at(here[1], qx, qy).r, 60);
  EXPECT_FALSE(at(here[2], qx, qy).g > 200 && at(here[2], qx, qy).r < 60) << "the quad is gone";
}

// Frames not kept go straight into the window, without the copy from an offscreen target:
// the window then shows what the kept frame holds, pixel for pixel, at each plain quality,
// and there is no kept frame to read.
TEST_F(GlFixture, AFrameDrawnStraightIntoTheWindowLooksAsAKeptOne) {
  load([](Scene& s) {
    Node& sun = s.createRoot("sun");
    sun.setEulerAngles({50, 30, 0});
    sun.addComponent<Light>().color = Color(1, 1, 1);
    Node& g = s.createRoot("ground");
    g.setPosition({0, -1, 6});
    g.addComponent<MeshRenderer>(Mesh::plane(20, 20), std::make_shared<Material>(shaders::Standard, Color(0.5f, 0.6f, 0.5f)));
    Node& box = s.createRoot("box");
    box.setPosition({0.5f, 0, 5});
    box.setEulerAngles({0, 30, 0});
    box.addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), std::make_shared<Material>(shaders::Standard, Color(0.9f, 0.2f, 0.2f)));
  });
  auto draw = [&] {
    renderer_->drawList().add().addQuad(4, 4, 40, 20, 0, 0, 1, 1, packColor(Color(1, 1, 1, 0.5f)));
    engine_.frame(1.0 / 60);
  };
  auto readWindow = [] {
    std::vector<uint8_t> px(size_t(kW) * size_t(kH) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  for (int q : {0, 1}) {
    SCOPED_TRACE("quality " + std::to_string(q));
    renderer_->setQualityLevel(q);
    renderer_->keepFrames(true);
    draw();
    draw();
    Image kept;
    ASSERT_TRUE(renderer_->readFrame(kept));
    const std::vector<uint8_t> shownKept = readWindow();
    renderer_->keepFrames(false);
    draw();
    draw();
    Image none;
    EXPECT_FALSE(renderer_->readFrame(none));
    const std::vector<uint8_t> shownStraight = readWindow();
    // The window's rows run bottom to top, the kept frame's top to bottom.
    size_t differ = 0, straightDiffer = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c) {
          const size_t w = (size_t(kH - 1 - y) * size_t(kW) + size_t(x)) * 4 + size_t(c);
          differ += shownKept[w] != kept.pixels[(size_t(y) * size_t(kW) + size_t(x)) * 4 + size_t(c)];
          straightDiffer += shownStraight[w] != shownKept[w];
        }
    EXPECT_EQ(differ, 0u) << "the window shows the kept frame";
    EXPECT_EQ(straightDiffer, 0u) << "drawn straight in, the window shows the same";
    expectNear(at(kept, kW / 2 + 20, kH / 2), Color(0.9f, 0.2f, 0.2f), 120, "the box");
  }
}
