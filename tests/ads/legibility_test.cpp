// Every text of the advert screens and the rating dialog, in each interface language ("dil" 1 to 10): every character
// has a glyph and the laid-out text fits its box (no line runs out of its rect, no wrapped block out of its height).

#include <gtest/gtest.h>

#include "ads/advert_texts.h"
#include "ads/house_offers.h"
#include "platform/ads/house_adverts.h"
#include "platform/bridge/custom_rating.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "platform_ui/ui_fixture.h"
#include "playerdata/pref_keys.h"
#include "scenes/adverts.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
namespace keys = playerdata::keys;

void expectLegible(Node& root, const std::string& where) {
  for (UIText* t : root.getComponentsInChildren<UIText>()) {
    SCOPED_TRACE(where + ": \"" + t->text + "\"");
    const TextLayout* l = t->lastLayout();
    ASSERT_NE(l, nullptr) << "drawn";
    EXPECT_EQ(l->missing, 0);
    const Rect box = t->node().getComponent<RectTransform>()->rect();
    EXPECT_LE(l->width, box.width + 0.5f);
    EXPECT_LE(l->height, box.height + 0.5f);
  }
}

TEST(AdvertTexts, EveryScreenIsLegibleInEveryLanguage) {
  for (int dil = 1; dil <= 10; ++dil) {
    SCOPED_TRACE("dil " + std::to_string(dil));
    testsupport::TempDir dir;
    std::string error;
    auto prefs = Prefs::open(dir.path(), error);
    ASSERT_TRUE(prefs) << error;
    prefs->setInt(keys::dil, dil);
    Prefs* p = prefs.get();

    platform::testing::UiWorld w([p](Node& canvas) { canvas.scene()->engine().services().prefs = p; }, 1280, 720);
    HouseAdvertSettings s;
    s.loadDelaySeconds = 0;
    s.closeDelaySeconds = 0;
    const ads::HouseCatalogue stock = scenes::houseCatalogue();
    s.offers = [p, stock] { return ads::houseOffers(*p, stock); };
    s.texts = [p] { return ads::houseTexts(*p); };
    HouseAdverts adverts(w.engine, s);
    w.engine.addSubsystem(&adverts);
    auto rating = std::make_shared<RatingScreen>(w.engine, "", [p] { return ads::ratingTexts(*p); });

    auto banner = adverts.createBanner("b", AdSize::SmartBanner, AdPosition::Top);
    banner->LoadAd({});
    rating->open("com.Vornak.Trelvan");
    // One interstitial of each kind: a level, then (levels owned) a rider, then a colour.
    const std::vector<std::string> own[] = {{}, {"Level"}, {"Level", "adam"}};
    for (const auto& owned : own) {
      for (int n = 2; n <= stock.levels && !owned.empty(); ++n) p->setInt(keys::level(n), 1);
      for (int i = 1; i < stock.riders && owned.size() > 1; ++i) p->setInt(keys::adam(i), 1);
      auto ad = adverts.createInterstitial("i");
      ad->LoadAd({});
      w.frame();
      w.frame();
      ASSERT_TRUE(ad->IsLoaded());
      ad->Show();
      w.frame();
      w.frame();
      for (auto& root : w.engine.scenes().survivors().roots()) expectLegible(*root, root->name);
      ad->Destroy();
    }
  }
}

}  // namespace
