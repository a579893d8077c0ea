// The showcase's language sign as the main camera sees it in a 1280x720 frame: all nine
// texts in the frame, in front of the camera, each with an em of at least 20 pixels so
// that every script (Arabic joins, Chinese strokes) can be read off a screenshot.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/text/text3d.h"
#include "riding/ride_fixture.h"
#include "scenes/showcase.h"

namespace {

using namespace platform;

TEST(ShowcaseSign, NineLanguagesLargeEnoughToReadInTheFrame) {
  for (bool night : {false, true}) {
    SCOPED_TRACE(night ? "night" : "day");
    // The parked bicycle's controller wakes with the game's services: preferences, physics.
    ridetest::RideWorld world;
    world.load([night](Scene& s) {
      scenes::ShowcaseOptions o;
      o.night = night;
      scenes::buildShowcase(s, o);
    });
    const Engine& engine = world.engine;
    const Camera* cam = Camera::main(engine);
    ASSERT_NE(cam, nullptr);
    const float w = 1280, h = 720;
    const float pixelsPerRadian = (h / 2) / std::tan(cam->safeFov() * kDeg2Rad / 2);
    Node* sign = engine.find("Sign");
    ASSERT_NE(sign, nullptr);
    std::set<std::string> languages;
    for (const auto& child : sign->children()) {
      const Text3D* text = child->getComponent<Text3D>();
      if (!text) continue;
      languages.insert(text->language);
      SCOPED_TRACE(text->language);
      Vec3 at = cam->worldToScreenPoint(child->position(), w, h);  // pixels, depth in m
      ASSERT_GT(at.z, cam->safeNear());
      EXPECT_GT(at.x, 0);
      EXPECT_LT(at.x, w);
      EXPECT_GT(at.y, 0);
      EXPECT_LT(at.y, h);
      EXPECT_GE(text->worldEm() / at.z * pixelsPerRadian, 20.0f);
      // Facing the camera: the text's reading side (-z) points back at the eye.
      EXPECT_LT(dot(child->forward(), cam->node().position() - child->position()), 0);
    }
    EXPECT_EQ(languages, (std::set<std::string>{"ar", "de", "en", "es", "fr", "pt", "ru", "tr", "zh"}));
  }
}

}  // namespace
