// Draws a 3D text in each of the nine interface languages (and the same texts as UI texts)
// with the OpenGL backend offscreen, then checks the pixels: the frame is not blank, every
// glyph's quad holds text-coloured pixels, nothing text-coloured lies outside the texts,
// and a grey label is drawn grey. The frames are saved as PNGs beside the test for a look.

#include <gtest/gtest.h>

#include "support/offscreen_window.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/png_writer.h"
#include "platform/render/render_settings.h"
#include "platform/text/font_system.h"
#include "platform/text/text3d.h"
#include "platform/text/text3d_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gui.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "platform/window/sdl_window.h"

namespace platform {
namespace {

constexpr int kW = 960, kH = 720;
const Color kBackground{0.08f, 0.08f, 0.16f, 1};

struct Language {
  const char* name;
  const char* text;
  const char* tag;
};
// "Settings" (and a few letters of each alphabet) in the nine languages.
const Language kLanguages[] = {
    {"Turkish", "Ayarlar İğüşöç", "tr"}, {"English", "Settings", "en"},         {"French", "Paramètres", "fr"},
    {"German", "Einstellungen", "de"},   {"Arabic", "الإعدادات", "ar"},         {"Spanish", "Configuración", "es"},
    {"Chinese", "设置 你好", "zh-Hans"}, {"Portuguese", "Configurações", "pt"}, {"Russian", "Настройки", "ru"},
};

FontSystem& sharedFonts() {
  static FontSystem f;
  return f;
}

// Screen-space quad of a glyph: x0, y0, x1, y1 in pixels.
using Box = Vec4;

class NineLanguages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = testsupport::openOffscreenWindow(kW, kH, skip_).release(); }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << skip_;
    engine_.screen().width = kW;
    engine_.screen().height = kH;
    renderer_ = std::make_unique<GlRenderer>(engine_, *window_);
    ASSERT_TRUE(renderer_->ok()) << renderer_->error();
    ASSERT_TRUE(fonts().ok());
    // Text and UI fill the renderer's list, so they come before it.
    texts_ = std::make_unique<Text3DSystem>(engine_, fonts());
    texts_->setOutput(&renderer_->drawList());
    gui_ = std::make_unique<Gui>(fonts());
    ui_ = std::make_unique<UiSystem>(engine_, fonts(), nullptr, gui_.get());
    ui_->setOutput(&renderer_->drawList());
    engine_.services().renderer = renderer_.get();
    engine_.services().gui = gui_.get();
    engine_.addSubsystem(texts_.get());
    engine_.addSubsystem(ui_.get());
    engine_.addSubsystem(renderer_.get());
  }
  void TearDown() override {
    if (!renderer_) return;
    engine_.removeSubsystem(renderer_.get());
    engine_.removeSubsystem(ui_.get());
    engine_.removeSubsystem(texts_.get());
  }
  static FontSystem& fonts() { return sharedFonts(); }
  void load(std::function<void(Scene&)> content) {
    engine_.scenes().registerScene(0, "t", [content](Scene& s) {
      Node& cam = s.createRoot("cam");
      cam.tag = "MainCamera";
      auto& c = cam.addComponent<Camera>();
      c.fieldOfView = 60;
      c.clearMode = ClearMode::SolidColor;
      c.clearColor = kBackground;
      auto& rs = s.createRoot("look").addComponent<RenderSettings>();
      rs.skyTopColor = rs.skyHorizonColor = rs.skyGroundColor = kBackground;
      rs.fog = false;
      content(s);
    });
    ASSERT_TRUE(engine_.scenes().loadSceneNow(0));
  }
  Image frame(const char* png) {
    for (int i = 0; i < 2; ++i) engine_.frame(1.0 / 60);
    Image img;
    EXPECT_TRUE(renderer_->readFrame(img));
    std::string error;
    EXPECT_TRUE(writePng(png, img, error)) << error;
    return img;
  }
  // How much brighter than the background a pixel is (0..255, the largest channel).
  static int lift(const Image& img, int x, int y) {
    const uint8_t* p = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
    const int bg = int(kBackground.b * 255);
    return std::max({int(p[0]), int(p[1]), int(p[2]) - bg});
  }
  // Checks the glyph quads (screen pixels) of one text against the frame.
  struct Found {
    int glyphsWithInk = 0, glyphs = 0;
    int brightest = 0;
  };
  static Found inspect(const Image& img, const std::vector<Box>& quads) {
    Found f;
    for (const Box& q : quads) {
      ++f.glyphs;
      int best = 0;
      for (int y = std::max(0, int(q.y)); y < std::min(img.height, int(q.w) + 1); ++y)
        for (int x = std::max(0, int(q.x)); x < std::min(img.width, int(q.z) + 1); ++x)
          best = std::max(best, lift(img, x, y));
      f.glyphsWithInk += best > 100;
      f.brightest = std::max(f.brightest, best);
    }
    return f;
  }
  // Text-coloured pixels outside every quad (grown by `margin` pixels).
  static int strayPixels(const Image& img, const std::vector<Box>& all, int margin) {
    int stray = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        if (lift(img, x, y) < 80) continue;
        bool inside = std::any_of(all.begin(), all.end(), [&](const Box& q) {
          return x >= q.x - margin && x <= q.z + margin && y >= q.y - margin && y <= q.w + margin;
        });
        stray += !inside;
      }
    return stray;
  }
  static int litPixels(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += lift(img, x, y) > 80;
    return n;
  }

  Engine engine_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<Text3DSystem> texts_;
  std::unique_ptr<Gui> gui_;
  std::unique_ptr<UiSystem> ui_;
  static SdlWindow* window_;
  static std::string skip_;
};
SdlWindow* NineLanguages::window_ = nullptr;
std::string NineLanguages::skip_;

TEST_F(NineLanguages, ThreeDTextsDrawEveryGlyphWhereItsLayoutPutsIt) {
  std::vector<Text3D*> texts;
  load([&](Scene& s) {
    // A 3 × 3 grid on a plane 10 m ahead, each text centred on its cell.
    for (int i = 0; i < 9; ++i) {
      Node& n = s.createRoot(kLanguages[i].name);
      n.setPosition({float(i % 3 - 1) * 3.8f, float(1 - i / 3) * 3.4f, 10});
      auto& t = n.addComponent<Text3D>();
      t.text = kLanguages[i].text;
      t.language = kLanguages[i].tag;
      t.characterSize = 0.3f;
      t.anchor = TextAnchor::MiddleCenter;
      t.alignment = HAlign::Center;
      t.color = Color::white();
      texts.push_back(&t);
    }
  });
  // A toggle label as the settings show an unselected one: grey.
  texts[6]->color = Color::gray();
  Image img = frame("text3d_nine_languages.png");
  ASSERT_EQ(img.width, kW);

  const Camera* cam = Camera::main(engine_);
  ASSERT_NE(cam, nullptr);
  std::vector<Box> all, spans;
  for (int i = 0; i < 9; ++i) {
    Text3D& t = *texts[size_t(i)];
    auto layout = t.layout(fonts());
    ASSERT_EQ(layout->missing, 0) << kLanguages[i].name;
    const Mat4 m = t.node().localToWorld();
    const float k = t.unitsPerPixel();
    std::vector<Box> quads;
    for (const auto& g : layout->glyphs) {
      if (g.slot.page < 0) continue;
      Vec3 a = cam->worldToScreenPoint(m.transformPoint({g.x0 * k, -g.y0 * k, 0}), kW, kH);
      Vec3 b = cam->worldToScreenPoint(m.transformPoint({g.x1 * k, -g.y1 * k, 0}), kW, kH);
      quads.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    ASSERT_FALSE(quads.empty());
    // The text's span on screen: a reasonable size, centred across its node's origin
    // (anchor middle centre), apart from the other texts.
    Box span = quads[0];
    for (auto& q : quads)
      span = {std::min(span.x, q.x), std::min(span.y, q.y), std::max(span.z, q.z), std::max(span.w, q.w)};
    const Vec3 origin = cam->worldToScreenPoint(t.node().position(), kW, kH);
    EXPECT_GT(span.z - span.x, 80) << kLanguages[i].name;
    EXPECT_NEAR((span.x + span.z) / 2, origin.x, 3) << kLanguages[i].name;
    EXPECT_LT(span.y, origin.y) << kLanguages[i].name;
    EXPECT_GT(span.w, origin.y) << kLanguages[i].name;
    for (const Box& other : spans)
      EXPECT_TRUE(span.z < other.x || other.z < span.x || span.w < other.y || other.w < span.y) << kLanguages[i].name;
    spans.push_back(span);
    Found f = inspect(img, quads);
    EXPECT_EQ(f.glyphsWithInk, f.glyphs) << kLanguages[i].name << ": every glyph quad holds ink";
    if (i == 6) {
      EXPECT_NEAR(f.brightest, 128, 12) << "the grey label is grey";
    } else {
      EXPECT_GT(f.brightest, 230) << kLanguages[i].name << " is white";
    }
    all.insert(all.end(), quads.begin(), quads.end());
  }
  EXPECT_GT(litPixels(img), 3000) << "the frame is not blank";
  EXPECT_EQ(strayPixels(img, all, 2), 0) << "no text pixels outside the glyph quads";

  // Right to left: the first letter of the Arabic word is drawn at the right end.
  auto ar = texts[4]->layout(fonts());
  const LaidGlyph* first = &ar->glyphs[0];
  for (auto& g : ar->glyphs)
    if (g.cluster < first->cluster || (g.cluster == first->cluster && g.slot.page >= 0)) first = &g;
  EXPECT_GT(first->x0, (ar->left + ar->width * 0.6f)) << "first letter on the right";
}

TEST_F(NineLanguages, UiTextsAndAGuiLabelDrawInTheirRects) {
  std::vector<UIText*> texts;
  load([&](Scene& s) {
    Node& c = s.createRoot("Canvas");
    c.addComponent<Canvas>().referenceResolution = {kW, kH};
    for (int i = 0; i < 9; ++i) {
      Node& n = c.addChild(kLanguages[i].name);
      auto& rt = n.addComponent<RectTransform>();
      rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
      rt.anchoredPosition = {20, 60 + 70.0f * float(i)};
      rt.sizeDelta = {kW - 40, 60};
      auto& t = n.addComponent<UIText>();
      t.text = std::string(kLanguages[i].name) + ": " + kLanguages[i].text;
      t.language = kLanguages[i].tag;
      t.fontSize = 36;
      t.color = Color::white();
      // Right-to-left text sits at the right, as the language reads.
      t.alignment = i == 4 ? TextAnchor::MiddleRight : TextAnchor::MiddleLeft;
      texts.push_back(&t);
    }
  });
  Image img = frame("ui_nine_languages.png");
  std::vector<Box> all;
  for (int i = 0; i < 9; ++i) {
    const TextLayout* l = texts[size_t(i)]->lastLayout();
    ASSERT_NE(l, nullptr);
    const Rect r = texts[size_t(i)]->node().getComponent<RectTransform>()->rect();
    std::vector<Box> quads;
    for (auto& g : l->glyphs)
      if (g.slot.page >= 0) quads.push_back({r.x + g.x0, r.y + g.y0, r.x + g.x1, r.y + g.y1});
    Found f = inspect(img, quads);
    EXPECT_EQ(f.glyphsWithInk, f.glyphs) << kLanguages[i].name;
    all.insert(all.end(), quads.begin(), quads.end());
  }
  EXPECT_EQ(strayPixels(img, all, 2), 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Text3DRaster, FollowsTheSizeOnScreenInFixedSteps) {
  struct Case {
    float screenEm;
    int raster;
  };
  const Case cases[] = {{0, Text3D::kDefaultRasterSize}, {5, 12}, {12, 12}, {12.5f, 16}, {33, 40}, {300, 256}};
  for (const auto& c : cases) EXPECT_EQ(Text3D::rasterFor(c.screenEm), c.raster) << c.screenEm;

  // Two equal texts seen by the main camera: the near one is rasterised larger; one with a
  // raster size of its own keeps it.
  Engine engine;
  FontSystem& fonts = sharedFonts();
  Text3DSystem system(engine, fonts);
  Text3D *nearText = nullptr, *farText = nullptr, *fixed = nullptr;
  engine.scenes().registerScene(0, "t", [&](Scene& s) {
    Node& cam = s.createRoot("cam");
    cam.tag = "MainCamera";
    cam.addComponent<Camera>().fieldOfView = 60;
    auto make = [&](float z) {
      Node& n = s.createRoot("t");
      n.setPosition({0, 0, z});
      auto& t = n.addComponent<Text3D>();
      t.text = "Downhill!";
      t.characterSize = 0.15f;
      return &t;
    };
    nearText = make(2);
    farText = make(40);
    fixed = make(40);
    fixed->rasterSize = 100;
  });
  engine.scenes().loadSceneNow(0);
  system.appendTo(system.own());
  EXPECT_GT(nearText->effectiveRasterSize(), farText->effectiveRasterSize());
  EXPECT_EQ(farText->effectiveRasterSize(), 12);
  EXPECT_EQ(fixed->effectiveRasterSize(), 100);
  // Whatever the raster, the text keeps its size in the world.
  auto span = [&](Text3D* t) { return t->layout(fonts)->width * t->unitsPerPixel(); };
  EXPECT_NEAR(span(nearText), span(farText), span(farText) * 0.03f);
}

}  // namespace
}  // namespace platform

#include "world/fps_display.h"

namespace platform {
namespace {

TEST_F(NineLanguages, FrameTimeLabelDrawsDarkBlueOverACanvasPanel) {
  load([&](Scene& s) {
    Node& c = s.createRoot("Canvas");
    c.addComponent<Canvas>();
    Node& strip = c.addChild("strip");  // a light panel under the label's corner
    strip.addComponent<RectTransform>().place({0, 0}, {0, 0}, {1280, 200});
    strip.getComponent<RectTransform>()->pivot = {0, 0};
    strip.addComponent<Panel>().color = Color(0.9f, 0.9f, 0.9f, 1);
    s.createRoot("fps").addComponent<world::FPSDisplay>();
  });
  Image img = frame("fps_display.png");
  // 720-pixel screen: 144-pixel dark blue digits from the top left, over the panel.
  int blue = 0, maxX = 0, maxY = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &img.pixels[(size_t(y) * kW + size_t(x)) * 4];
      if (p[0] < 40 && p[1] < 40 && p[2] > 90 && p[2] < 160) ++blue, maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
  EXPECT_GT(blue, 2000);
  EXPECT_GT(maxY, 100) << "glyphs far taller than the 14-pixel rect";
  EXPECT_GT(maxX, 400);
}

}  // namespace
}  // namespace platform
