// The rating-dialog bridge and the menu's two links: every tap of the rate button makes a new
// plug-in object and calls "show" on it, after the button's sound; a missing plug-in class or
// bridge changes nothing for the caller (the first finish still stores "rateshowed"); the
// policy link opens the build's address through the device service.

#include <gtest/gtest.h>

#include "ads/rate_b.h"
#include "ads/url.h"
#include "ads_world.h"
#include "level/finish.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "playerdata/pref_keys.h"

namespace {

using adstest::AdsWorld;

TEST(RateB, EveryTapMakesANewPluginObjectAndCallsShowAfterItsSound) {
  AdsWorld w;
  w.load(AdsWorld::kLevel);
  platform::Node& n = w.engine.scenes().activeScene()->createRoot("RateButton");
  auto& sound = n.addComponent<platform::AudioSource>();
  sound.playOnAwake = false;
  auto& button = n.addComponent<ads::RateB>();
  w.frames(1);

  std::shared_ptr<platform::PlatformObject> previous;
  for (int tap = 1; tap <= 3; ++tap) {
    button.onTap();
    ASSERT_EQ(int(w.rating.made.size()), tap);
    EXPECT_EQ(w.rating.made.back()->shows, std::vector<std::string>{"com.Vornak.Trelvan"});
    EXPECT_NE(ads::RatePlugin::jo, previous) << "jo holds the newest object";
    previous = ads::RatePlugin::jo;
  }
  EXPECT_TRUE(sound.isPlaying());
}

TEST(RatePlugin, WithoutThePluginClassOrABridgeNothingHappensAndTheFinishCarriesOn) {
  ads::RatePlugin::show(nullptr, ads::kPackageName);
  EXPECT_EQ(ads::RatePlugin::jo, nullptr);

  AdsWorld w;
  platform::Bridge empty;  // no "CustomRating" registered
  w.engine.services().bridge = &empty;
  ads::AdvertHooks hooks(&empty);
  w.engine.services().rating = &hooks;
  w.load(AdsWorld::kLevel);
  platform::Node& line = w.engine.scenes().activeScene()->createRoot("finish");
  auto& f = line.addComponent<level::finish>();
  auto& wheel = w.engine.scenes().activeScene()->createRoot("wheel").addComponent<platform::SphereCollider>();
  w.frames(1);
  f.onTriggerEnter(wheel);
  EXPECT_EQ(ads::RatePlugin::jo, nullptr);
  EXPECT_EQ(w.prefs().getInt(playerdata::keys::rateshowed), 1);
  EXPECT_TRUE(w.rating.made.empty());
}

TEST(Url, OpensThePolicyAddressOfTheBuildThroughTheDevice) {
  AdsWorld w;
  std::vector<std::string> opened;
  w.device.setUrlLauncher([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  w.load(AdsWorld::kLevel);
  auto& link = w.engine.scenes().activeScene()->createRoot("PolicyLink").addComponent<ads::url>();
  w.frames(1);
  link.tikla();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], ads::url::kPolicyAddress);
  EXPECT_TRUE(platform::Device::isOpenableURL(opened[0])) << "the setting is a plain web address";
}

}  // namespace
