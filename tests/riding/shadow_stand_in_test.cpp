// The rider's and the bicycle's shadows come from coarse shadow-only stand-ins that move with
// the parts: seen along the sun, the stand-ins cover what the detailed parts cover, riding,
// standing, and as the ragdoll after a crash, and the detailed parts cast nothing themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "field_fixture.h"
#include "platform/render/mesh_renderer.h"
#include "support/silhouettes.h"

namespace {

using platform::MeshRenderer;
using platform::Node;
using platform::Vec3;
using ridetest::Field;
using testsupport::Silhouettes;

TEST(ShadowStandIns, CoverWhatTheDetailedPartsCoverRidingStandingAndAfterACrash) {
  struct Sun {
    const char* what;
    Vec3 light;  // the direction the light travels
  } suns[] = {{"overhead", {0.05f, -1, 0.02f}},
              {"high, from the right and ahead", {-0.5f, -0.8f, -0.3f}},
              {"low, from behind on the left", {0.6f, -0.35f, 0.7f}},
              {"low, from the side", {-1, -0.3f, 0.05f}}};
  struct Moment {
    const char* what;
    bool ragdoll;
    std::function<void(Field&)> reach;
  } moments[] = {
      {"at rest, a foot down", false, [](Field& f) { f.world.seconds(1); }},
      {"pedalling", false,
       [](Field& f) {
         f.hub->Vertical = 1;
         f.world.seconds(2.3);
         EXPECT_GT(f.bike->position().length(), 3) << "riding";
       }},
      {"the ragdoll tumbling", true,
       [](Field& f) {
         f.world.frames(5);
         f.crashAt(40);
         f.world.seconds(0.4);
       }},
      {"the ragdoll lying", true,
       [](Field& f) {
         f.world.frames(5);
         f.crashAt(40);
         f.world.seconds(4);
       }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    Field f;
    m.reach(f);
    const Node* body = m.ragdoll ? f.dolls() : f.bike;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(f.riderShown(), !m.ragdoll);
    // The nodes whose parts have a stand-in: bones, wheels, frame, crank, bar, fork.
    std::vector<const Node*> parts;
    std::function<void(const Node&)> find = [&](const Node& n) {
      if (!n.activeInHierarchy()) return;
      if (const Node* s = n.find("shadow"); s && s->parent() == &n) parts.push_back(&n);
      for (const auto& c : n.children()) find(*c);
    };
    find(*body);
    if (m.ragdoll) find(*f.bike);  // the bicycle lies on without its rider
    EXPECT_GE(parts.size(), size_t(m.ragdoll ? 16 + 6 : 22));
    for (const Sun& s : suns) {
      SCOPED_TRACE(s.what);
      // The whole body at half a shadow texel of quality 1 (finer than one of quality 2).
      Silhouettes whole(s.light, 0.035f);
      whole.add(*body);
      if (m.ragdoll) whole.add(*f.bike);
      // Only the stand-ins cast: a detailed part that casts again costs the shadow pass
      // thousands of triangles that draw nothing a texel shows.
      EXPECT_EQ(whole.detailedCasting, 0u);
      EXPECT_EQ(whole.standInsCasting, whole.standInCount);
      EXPECT_GT(whole.detailed.size(), 300u);
      EXPECT_GT(whole.overlap(), 0.8);
      // Part by part at 1 cm: each stand-in sits on its own part, as wide and as long.
      for (const Node* p : parts) {
        Silhouettes one(s.light, 0.01f);
        one.addPart(*p);
        // The wheels' spokes and the bar's stem and crowns have none, being under a texel.
        EXPECT_GT(one.overlap(), 0.55) << p->name;
        EXPECT_GT(one.areaRatio(), 0.65) << p->name;
        EXPECT_LT(one.areaRatio(), 1.5) << p->name;
        EXPECT_LT(one.apart(), 0.03f) << p->name;
      }
    }
  }
}

}  // namespace
