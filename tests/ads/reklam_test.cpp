// The advert manager over the house backend: adverts switched off, one interstitial for two
// requests, a late load shown when ready, the one manager of a run across menu returns, the
// test devices in every request, the next interstitial after a close, and nothing before a
// manager exists or after it is gone.

#include <gtest/gtest.h>

#include <algorithm>

#include "ads_world.h"
#include "playerdata/pref_keys.h"

namespace {

using ads::Reklam;
using adstest::AdsWorld;

// Counts interstitial views among the roots the engine holds apart from the loaded scene.
// interstitialOnScreen answers just yes or no, so a second view stacked over the first would show
// up here as 2 and not there.
int interstitialViews(platform::Engine& e) {
  int n = 0;
  for (auto& root : e.scenes().survivors().roots())
    if (root->name == "HouseInterstitial") ++n;
  return n;
}

TEST(Reklam, SwitchedOffByThePreferenceItNeitherLoadsNorShows) {
  AdsWorld w;
  // The preference is stored before the menu brings the manager, so adverts are off from its first
  // frame. The request list is checked as well as the screen, because a load that was started but
  // not shown would leave the screen empty too.
  w.prefs().setInt(playerdata::keys::Reklam, 1);
  w.load(AdsWorld::kMenu);
  Reklam::InsterstitialGoster();
  w.seconds(3);
  EXPECT_TRUE(w.adverts->requests().empty());
  EXPECT_FALSE(w.adverts->interstitialOnScreen());
  EXPECT_EQ(Reklam::instance->interstitialReklam, nullptr);
}

TEST(Reklam, TwoRequestsBeforeTheLoadShowOneInterstitial) {
  AdsWorld w;
  w.load(AdsWorld::kMenu);
  Reklam::InsterstitialGoster();
  w.frames(5);
  // Five frames are too few for the load, so the first request is still waiting when the second
  // comes. With two waits alive, both could act on the same advert once it is ready.
  Reklam::InsterstitialGoster();
  EXPECT_EQ(w.engine.routineCount(), 1u) << "the second request replaces the first one's wait";
  w.seconds(2);
  EXPECT_TRUE(w.adverts->interstitialOnScreen());
  EXPECT_EQ(interstitialViews(w.engine), 1);
  EXPECT_EQ(w.adverts->requests().size(), 1u) << "the second request waits for the same advert";
}

TEST(Reklam, ALateLoadIsShownTheMomentItIsReadyEvenInAScene) {
  // The second argument makes a load take 5 seconds. The menu has to come first because it brings
  // the manager; the request is then made from the level. At 4.9 seconds nothing may show, and the
  // eight further frames carry the clock past 5.
  AdsWorld w({}, 5.0f);
  w.load(AdsWorld::kMenu);
  w.load(AdsWorld::kLevel);
  Reklam::InsterstitialGoster();
  w.seconds(4.9);
  EXPECT_FALSE(w.adverts->interstitialOnScreen());
  w.frames(8);
  EXPECT_TRUE(w.adverts->interstitialOnScreen());
  EXPECT_EQ(w.adverts->interstitialOffer(), "Level2");
}

TEST(Reklam, BackToTheMenuKeepsOneManagerNoSecondRatingAndTheLoadedInterstitial) {
  AdsWorld w;
  w.load(AdsWorld::kMenu);
  Reklam* first = Reklam::instance;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(w.rating.shows(), 1) << "the surviving manager asks for the dialog in its first frame";
  EXPECT_EQ(w.rating.made[0]->shows[0], "com.Vornak.Trelvan");
  // Loads without asking to show, so the advert stays ready in the manager while scenes change.
  // The raw pointer taken below serves to recognise the same object later; ownership stays with
  // the manager.
  first->InterstitialReklamAl();
  w.seconds(1);
  platform::InterstitialAd* loaded = first->interstitialReklam.get();
  ASSERT_TRUE(loaded && loaded->IsLoaded());

  for (int round = 0; round < 3; ++round) {
    w.load(AdsWorld::kLevel);
    w.load(AdsWorld::kMenu);
    w.frames(2);
    EXPECT_EQ(Reklam::instance, first);
    EXPECT_EQ(w.managers(), 1);
  }
  EXPECT_EQ(w.rating.shows(), 1);
  EXPECT_EQ(first->interstitialReklam.get(), loaded);
  EXPECT_TRUE(loaded->IsLoaded());
  EXPECT_EQ(w.adverts->requests().size(), 1u);
}

TEST(Reklam, TestDevicesAreInEveryRequestOnlyInTestMode) {
  for (bool testMod : {true, false}) {
    SCOPED_TRACE(testMod ? "testMod" : "no testMod");
    adstest::ManagerValues v;
    v.testMod = testMod;
    v.testDeviceID = "phone-1234";
    AdsWorld w(v);
    w.load(AdsWorld::kMenu);
    Reklam::InsterstitialGoster();
    Reklam::BannerGoster();
    w.seconds(1);
    w.adverts->closeInterstitial();  // the next interstitial is requested at once
    w.frames(1);
    // Three requests: the interstitial, the banner, and the interstitial that follows the close.
    // Together with the two searches, the size check means a test-mode list holds exactly those
    // two entries and the other list is empty.
    ASSERT_EQ(w.adverts->requests().size(), 3u);
    for (const auto& r : w.adverts->requests()) {
      const auto& d = r.testDevices;
      const bool sim = std::find(d.begin(), d.end(), "SIMULATOR") != d.end();
      const bool phone = std::find(d.begin(), d.end(), "phone-1234") != d.end();
      EXPECT_EQ(sim, testMod);
      EXPECT_EQ(phone, testMod);
      EXPECT_EQ(d.size(), testMod ? 2u : 0u);
    }
  }
}

TEST(Reklam, ClosingLoadsTheNextWithOneHandlerAndAPendingRequestShowsIt) {
  AdsWorld w;
  w.load(AdsWorld::kMenu);
  Reklam::InsterstitialGoster();
  w.seconds(1);
  ASSERT_TRUE(w.adverts->interstitialOnScreen());
  // Asked again while one is on screen: it waits for the next advert.
  Reklam::InsterstitialGoster();
  w.frames(2);
  w.adverts->closeInterstitial();
  w.frames(1);
  EXPECT_FALSE(w.adverts->interstitialOnScreen());
  EXPECT_EQ(w.adverts->requests().size(), 2u) << "exactly one closed handler: one new load";
  w.seconds(1);
  EXPECT_TRUE(w.adverts->interstitialOnScreen()) << "the waiting request shows the next advert";
  w.adverts->closeInterstitial();
  // Two seconds are longer than a load takes here, so the third advert is ready by now and still
  // stays off screen: a request to show is used up by the advert it brings up.
  w.seconds(2);
  EXPECT_EQ(w.adverts->requests().size(), 3u);
  EXPECT_FALSE(w.adverts->interstitialOnScreen()) << "nothing asked for the third";
}

TEST(Reklam, AFailedLoadStaysUnloadedAndTheWaitKeepsLookingWithoutHarm) {
  AdsWorld w;
  w.adverts->settings().failEveryLoad = true;
  w.load(AdsWorld::kMenu);
  Reklam::InsterstitialGoster();
  w.seconds(5);
  EXPECT_FALSE(w.adverts->interstitialOnScreen());
  EXPECT_EQ(w.adverts->requests().size(), 1u) << "no new request before a close";
  EXPECT_GE(w.engine.routineCount(), 1u) << "the wait is still looking";
  w.load(AdsWorld::kLevel);
  w.seconds(1);
  EXPECT_EQ(w.managers(), 1);
}

TEST(Reklam, ClassWideOperationsDoNothingWithoutAManager) {
  {
    AdsWorld w;
    w.load(AdsWorld::kLevel);
    Reklam::InsterstitialGoster();
    Reklam::BannerGoster();
    Reklam::BannerGizle();
    w.seconds(1);
    EXPECT_TRUE(w.adverts->requests().empty());
    w.load(AdsWorld::kMenu);
    ASSERT_NE(Reklam::instance, nullptr);
  }
  // The run (here: the test's engine) is over: the manager is gone and nothing reaches it.
  EXPECT_EQ(Reklam::instance, nullptr);
  // No expectation follows these calls: returning without touching the destroyed manager is what
  // is tested.
  Reklam::InsterstitialGoster();
  Reklam::BannerGoster();
}

TEST(Reklam, TheBannerIsMadeOnceLoadsHiddenAndIsShownAndHidden) {
  AdsWorld w;
  w.load(AdsWorld::kMenu);
  Reklam::BannerGizle();  // none yet: nothing to hide, nothing made
  EXPECT_EQ(Reklam::instance->bannerReklam, nullptr);
  Reklam::instance->BannerReklamAl();
  w.seconds(1);
  EXPECT_FALSE(w.adverts->bannerOnScreen()) << "it loads hidden";
  Reklam::BannerGoster();
  w.frames(1);
  EXPECT_TRUE(w.adverts->bannerOnScreen());
  platform::BannerView* banner = Reklam::instance->bannerReklam.get();
  Reklam::BannerGizle();
  // Hiding takes effect in the call itself, with no frame run in between.
  EXPECT_FALSE(w.adverts->bannerOnScreen());
  Reklam::BannerGoster();
  w.load(AdsWorld::kLevel);
  EXPECT_TRUE(w.adverts->bannerOnScreen()) << "a scene load does not take it away";
  EXPECT_EQ(Reklam::instance->bannerReklam.get(), banner);
  EXPECT_EQ(w.adverts->requests().size(), 1u);
}

}  // namespace
