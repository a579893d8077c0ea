// The 3D text component: its dump, its world batch in the node's frame, and re-layout
// only when the text or the style changes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/text/font_system.h"
#include "platform/text/text3d.h"
#include "platform/text/text3d_system.h"

namespace platform {
namespace {

FontSystem& fonts() {
  static FontSystem f;
  return f;
}

struct Text3DScene : ::testing::Test {
  Engine engine;
  Text3D* label = nullptr;
  Text3DScene() {
    engine.scenes().registerScene(0, "t", [this](Scene& s) {
      Node& n = s.createRoot("label");
      n.setPosition({1, 2, 3});
      n.setEulerAngles({0, 90, 0});
      label = &n.addComponent<Text3D>();
      label->text = "Ses";
      label->rasterSize = 32;
      label->characterSize = 0.5f;
      label->fontSize = 20;
      label->anchor = TextAnchor::MiddleCenter;
    });
    engine.scenes().loadSceneNow(0);
  }
};

TEST_F(Text3DScene, DumpReportsTextAndColour) {
  label->color = Color::gray();
  nlohmann::json out;
  label->dump(out);
  EXPECT_EQ(out["text"], "Ses");
  EXPECT_EQ(out["color"], nlohmann::json({0.5, 0.5, 0.5, 1.0}));
}

TEST_F(Text3DScene, EmitsOneWorldBatchInTheNodesFrameCentredOnItsOrigin) {
  Text3DSystem system(engine, fonts());
  system.render();
  ASSERT_EQ(system.own().batches().size(), 1u);
  const DrawBatch& b = system.own().batches()[0];
  EXPECT_TRUE(b.world);
  EXPECT_EQ(b.model, label->node().localToWorld());
  EXPECT_EQ(b.vertices.size(), 3u * 4u);
  EXPECT_EQ(b.vertices[0].rgba, packColor(Color::white()));
  // Local units: the em is characterSize × fontSize / 10 = 1 unit; the ink is centred
  // horizontally on the origin and spans about the em's cap height vertically.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (auto& v : b.vertices)
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  EXPECT_NEAR((x0 + x1) / 2, 0, 0.05f);
  EXPECT_GT(x1 - x0, 1.2f);
  EXPECT_LT(x1 - x0, 2.4f);
  EXPECT_GT(y1 - y0, 0.6f);
  EXPECT_LT(y1 - y0, 1.0f);
  EXPECT_LT(y0, 0);
  EXPECT_GT(y1, 0);
  // Hidden, nothing is drawn.
  label->node().setActive(false);
  system.render();
  EXPECT_TRUE(system.own().batches().empty());
}

TEST_F(Text3DScene, LayoutIsKeptUntilTextOrStyleChange) {
  auto a = label->layout(fonts());
  EXPECT_EQ(label->layout(fonts()).get(), a.get());
  label->color = Color::gray();  // colour is not layout
  EXPECT_EQ(label->layout(fonts()).get(), a.get());
  label->text = "Müzik";
  auto b = label->layout(fonts());
  EXPECT_NE(b.get(), a.get());
  label->anchor = TextAnchor::UpperLeft;
  EXPECT_NE(label->layout(fonts()).get(), b.get());
}

}  // namespace
}  // namespace platform
