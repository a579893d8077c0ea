// The house advert backend: it offers only what the player lacks at the moment of showing,
// loads after its delay in real time (a paused game too) or fails, covers the screen until the
// close control that appears after its delay is tapped, calls each closed registration once
// and survives a handler that destroys the advert; the banner sits across the top.

#include <gtest/gtest.h>

#include <set>

#include "platform/ads/house_adverts.h"
#include "platform/ui/rect_transform.h"
#include "platform_ui/ui_fixture.h"

namespace {

using namespace platform;

// A shop whose stock the test buys from.
struct Shop {
  std::vector<std::string> stock{"Level2", "Level3", "adam1", "bisikletRenk1"};
  std::set<std::string> owned;
  std::vector<HouseOffer> unowned() const {
    std::vector<HouseOffer> out;
    for (auto& id : stock)
      if (!owned.count(id)) out.push_back({id, "New", id, "menu"});
    return out;
  }
};

struct World {
  Shop shop;
  platform::testing::UiWorld ui{[](Node&) {}};
  HouseAdverts adverts{ui.engine, settings()};

  World() { ui.engine.addSubsystem(&adverts); }
  HouseAdvertSettings settings() {
    HouseAdvertSettings s;
    s.loadDelaySeconds = 0.5f;
    s.closeDelaySeconds = 2;
    s.offers = [this] { return shop.unowned(); };
    return s;
  }
  void seconds(double s) {
    for (int i = 0; i < int(s * 60 + 0.5); ++i) ui.frame();
  }
  std::unique_ptr<InterstitialAd> loaded() {
    auto ad = adverts.createInterstitial("unit");
    ad->LoadAd(AdRequest{});
    seconds(1);
    return ad;
  }
};

struct Counter final : InterstitialClosedHandler {
  int calls = 0;
  std::function<void()> also;
  void InterstitialDelegate(InterstitialAd&, const AdEventArgs&) override {
    ++calls;
    if (also) also();
  }
};

TEST(HouseAdverts, NeverOffersWhatThePlayerOwnsAtTheMomentOfShowing) {
  for (const char* boughtMeanwhile : {"", "Level2", "adam1"}) {
    SCOPED_TRACE(boughtMeanwhile);
    World w;
    w.shop.owned = {"Level3"};
    auto ad = w.loaded();
    ASSERT_TRUE(ad->IsLoaded());
    if (*boughtMeanwhile) w.shop.owned.insert(boughtMeanwhile);
    ad->Show();
    const std::string shown = w.adverts.interstitialOffer();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(w.shop.owned.count(shown), 0u) << shown;
  }
}

TEST(HouseAdverts, WithEverythingOwnedNothingLoadsOrShows) {
  World w;
  w.shop.owned = {w.shop.stock.begin(), w.shop.stock.end()};
  auto ad = w.loaded();
  EXPECT_FALSE(ad->IsLoaded());

  w.shop.owned.clear();
  auto late = w.loaded();
  ASSERT_TRUE(late->IsLoaded());
  w.shop.owned = {w.shop.stock.begin(), w.shop.stock.end()};  // bought between load and show
  late->Show();
  EXPECT_FALSE(w.adverts.interstitialOnScreen());
}

TEST(HouseAdverts, LoadsAfterItsDelayInRealTimeOrFails) {
  World w;
  w.ui.engine.time().setTimeScale(0);  // a paused game: the SDK's clock goes on
  auto ad = w.adverts.createInterstitial("unit");
  ad->LoadAd(AdRequest{});
  EXPECT_FALSE(ad->IsLoaded()) << "a load completes in a later frame";
  w.seconds(0.4);
  EXPECT_FALSE(ad->IsLoaded());
  w.seconds(0.2);
  EXPECT_TRUE(ad->IsLoaded());

  w.adverts.settings().failEveryLoad = true;
  auto failing = w.loaded();
  EXPECT_FALSE(failing->IsLoaded());
  failing->Show();
  EXPECT_FALSE(w.adverts.interstitialOnScreen());
}

TEST(HouseAdverts, TheCloseControlAppearsAfterItsDelayAndATapClosesOnce) {
  World w;
  Counter once, twice;
  auto ad = w.loaded();
  ad->addClosedHandler(once);
  ad->addClosedHandler(twice);
  ad->addClosedHandler(twice);
  ad->Show();
  EXPECT_FALSE(ad->IsLoaded()) << "a shown advert is used up";
  w.seconds(1.9);
  EXPECT_TRUE(w.adverts.interstitialOnScreen());
  EXPECT_FALSE(w.adverts.closeControlShown());
  w.seconds(0.2);
  ASSERT_TRUE(w.adverts.closeControlShown());

  Node* close = nullptr;
  for (auto& r : w.ui.engine.scenes().survivors().roots())
    if (r->name == "HouseInterstitial") close = r->findDeep("Close");
  ASSERT_NE(close, nullptr);
  const Rect rc = close->getComponent<RectTransform>()->rect();
  const Vec2 at{rc.x + rc.width / 2, rc.y + rc.height / 2};
  w.ui.frame([&](Input& in) { in.pointerDown(1, at); });
  w.ui.frame([&](Input& in) { in.pointerUp(1, at); });
  EXPECT_FALSE(w.adverts.interstitialOnScreen());
  EXPECT_EQ(once.calls, 1);
  EXPECT_EQ(twice.calls, 2) << "one call per registration";
  ad->removeClosedHandler(twice);

  // Taps while it was on screen went to the advert, not the game below: the backdrop covers
  // the screen.
  w.seconds(1);
  EXPECT_EQ(once.calls, 1);
}

TEST(HouseAdverts, AHandlerThatDestroysTheAdvertEndsTheEventSafely) {
  World w;
  auto ad = w.loaded();
  Counter first, second;
  first.also = [&] { ad.reset(); };  // the manager replaces its advert in its handler
  ad->addClosedHandler(first);
  ad->addClosedHandler(second);
  ad->Show();
  w.adverts.closeInterstitial();
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0) << "the advert is gone: no sender to pass on";
  w.seconds(0.1);
}

TEST(HouseAdverts, TheBannerRunsAcrossTheTopAndStaysThroughSceneLoads) {
  World w;
  auto banner = w.adverts.createBanner("unit", AdSize::SmartBanner, AdPosition::Top);
  banner->LoadAd(AdRequest{});
  banner->Hide();
  w.seconds(1);
  EXPECT_FALSE(w.adverts.bannerOnScreen());
  banner->Show();
  w.ui.frame();
  ASSERT_TRUE(w.adverts.bannerOnScreen());
  Node* strip = nullptr;
  for (auto& r : w.ui.engine.scenes().survivors().roots())
    if (r->name == "HouseBanner") strip = r->findDeep("Strip");
  ASSERT_NE(strip, nullptr);
  const Rect rc = strip->getComponent<RectTransform>()->rect();
  EXPECT_EQ(rc.y, 0);
  EXPECT_EQ(rc.x, 0);
  EXPECT_EQ(rc.width, float(w.ui.engine.screen().width));
  EXPECT_LT(rc.height, w.ui.engine.screen().height / 8.0f);

  // Buying what it shows swaps it for something else.
  const std::string before = w.adverts.bannerOffer();
  w.shop.owned.insert(before);
  w.ui.frame();
  EXPECT_NE(w.adverts.bannerOffer(), before);
  EXPECT_TRUE(w.adverts.bannerOnScreen());

  w.ui.engine.scenes().loadSceneNow(0);
  w.ui.frame();
  EXPECT_TRUE(w.adverts.bannerOnScreen());
  banner->Destroy();
  w.ui.frame();
  EXPECT_FALSE(w.adverts.bannerOnScreen());
}

}  // namespace
