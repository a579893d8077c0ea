/*
 * Checks that stored setting numbers decide both which label is lit and what the renderer,
 * terrain, wind, music and master volume do. Settings builds a scene with three-way groups for
 * quality and sensitivity and two-way pairs for music, sound and vibration, each label linked to
 * the others of its group so that a tap can grey them. Preferences meant to affect creation must
 * be written to the MenuWorld before Settings is constructed. After that, taps change the state
 * and the preferences together, while the wind is checked only after a frame has run.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/render/camera.h"
#include "platform/render/terrain.h"
#include "platform/text/text3d.h"
#include "playerdata/pref_keys.h"
#include "playerdata/settings_toggles.h"
#include "support/menu_world.h"

using namespace playerdata;
using platform::Color;
using platform::Node;
using testsupport::MenuWorld;

namespace {

// White marks the selected label and grey the others. Both colours use values that floats hold
// exactly, so they can be compared with plain equality.
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};

// The settings station: every label grey as the scene makes them, a terrain, a wind zone, and
// the main camera with its music.
struct Settings {
  MenuWorld& w;
  loww* low;
  golgeli* normal;
  highh* high;
  musicOn* mOn;
  musicOff* mOff;
  soundon* sOn;
  soundoff* sOff;
  vibirationOn* vOn;
  vibirationOff* vOff;
  sensitivity* s0;
  sens1* s1;
  sens2* s2;
  platform::Terrain* terrain;
  Node* windChild;
  platform::AudioSource* music;

  explicit Settings(MenuWorld& world) : w(world) {
    w.load([&](platform::Scene& s) {
      Node& cam = s.createRoot("Main Camera");
      cam.tag = "MainCamera";
      cam.addComponent<platform::Camera>();
      // No music label is handed this source; the labels are linked only to each other and have to
      // reach it through the scene.
      music = &cam.addComponent<platform::AudioSource>();
      music->clip = platform::AudioClip::fromSamples("music", 1, 22050, std::vector<int16_t>(22050, 500));
      music->loop = true;
      Node& t = s.createRoot("Terrain");
      terrain = &t.addComponent<platform::Terrain>();
      t.addComponent<terraindetail>();
      Node& wind = s.createRoot("WindZone");
      // The component sits on the parent, while the child's active flag is what tells whether the
      // wind blows.
      windChild = &wind.addChild("wind");
      wind.addComponent<windzonee>();
      auto label = [&](const char* name) -> Node& {
        Node& n = s.createRoot(name);
        // Every label starts grey, so a white one after loading was selected by its component.
        n.addComponent<platform::Text3D>().color = kGrey;
        return n;
      };
      // All nodes of a group are created before any is linked, because each component needs the
      // addresses of its siblings.
      Node &nl = label("loww"), &nn = label("golgeli"), &nh = label("highh");
      low = &nl.addComponent<loww>();
      normal = &nn.addComponent<golgeli>();
      high = &nh.addComponent<highh>();
      // The chained assignment gives all three quality labels the same terrain node.
      low->Terainn = normal->Terainn = high->Terainn = &t;
      low->normal = &nn, low->high = &nh;
      normal->low = &nl, normal->high = &nh;
      high->normal = &nn, high->low = &nl;
      Node &mn = label("musicOn"), &mf = label("musicOff");
      mOn = &mn.addComponent<musicOn>();
      mOff = &mf.addComponent<musicOff>();
      // The field holds the opposite label whatever its name says: in musicOff, off points to the
      // musicOn node. The sound pair works the same way, while the vibration pair names its fields
      // Off and On.
      mOn->off = &mf, mOff->off = &mn;
      Node &sn = label("soundon"), &sf = label("soundoff");
      sOn = &sn.addComponent<soundon>();
      sOff = &sf.addComponent<soundoff>();
      sOn->off = &sf, sOff->off = &sn;
      Node &vn = label("vibirationOn"), &vf = label("vibirationOff");
      vOn = &vn.addComponent<vibirationOn>();
      vOff = &vf.addComponent<vibirationOff>();
      vOn->Off = &vf, vOff->On = &vn;
      Node &a = label("sensitivity"), &b = label("sens1"), &c = label("sens2");
      s0 = &a.addComponent<sensitivity>();
      s1 = &b.addComponent<sens1>();
      s2 = &c.addComponent<sens2>();
      // Each sensitivity label gets the other two in button and button1, so whichever is tapped
      // can grey both.
      s0->button = &b, s0->button1 = &c;
      s1->button = &a, s1->button1 = &c;
      s2->button = &a, s2->button1 = &b;
    });
  }
  // Takes the colour from the Text3D on the component's own node, so that node must have one.
  static Color colour(const platform::Behaviour* b) { return b->node().getComponent<platform::Text3D>()->color; }
};

}  // namespace

TEST(Settings, StoredChoiceSelectsOneLabelAndAppliesItAtCreation) {
  // The first five numbers are what is stored; the rest is what must hold after creation.
  struct Case {
    int quality, music, sound, vib, sens;
    int level;
    float density;
    bool wind, musicEnabled;
    float volume;
  };
  // For music, sound and vibration 0 means on and 1 means off, so an empty store gives music and
  // full volume, but the lowest quality with no wind. In the second row the stored 1s disable the
  // music and set the volume to 0, while quality 1 gives density 0.2 and wind.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0.0f, false, true, 1},  // a fresh store: everything reads 0
      {1, 1, 1, 1, 1, 1, 0.2f, true, false, 0},
      {2, 0, 1, 0, 2, 2, 0.6f, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    MenuWorld w;
    // Level 0 or 2 starts from 1 and level 1 starts from 0, so the expected level can only come
    // from the stored choice.
    w.renderer.setQualityLevel(1 - c.level % 2);  // something else than the stored level
    // Half volume is neither of the two expected results, 0 and 1, so creation has to set it in
    // every row.
    w.audio.setMasterVolume(0.5f);
    w.prefs().setInt(keys::quality, c.quality);
    w.prefs().setInt(keys::music, c.music);
    w.prefs().setInt(keys::sound, c.sound);
    w.prefs().setInt(keys::vib, c.vib);
    w.prefs().setInt(keys::sens, c.sens);
    Settings s(w);
    w.frames(1);
    EXPECT_EQ(w.renderer.qualityLevel(), c.level);
    EXPECT_FLOAT_EQ(s.terrain->detailDensity, c.density);
    EXPECT_EQ(s.windChild->activeSelf(), c.wind);
    EXPECT_EQ(s.music->enabled(), c.musicEnabled);
    EXPECT_FLOAT_EQ(w.audio.masterVolume(), c.volume);
    const platform::Behaviour* quality[] = {s.low, s.normal, s.high};
    const platform::Behaviour* sens[] = {s.s0, s.s1, s.s2};
    // The array index equals the stored value of each label, so each pass checks that exactly the
    // chosen one is white.
    for (int v = 0; v < 3; ++v) {
      EXPECT_EQ(Settings::colour(quality[v]), v == c.quality ? kWhite : kGrey) << v;
      EXPECT_EQ(Settings::colour(sens[v]), v == c.sens ? kWhite : kGrey) << v;
    }
    EXPECT_EQ(Settings::colour(s.mOn), c.music == 0 ? kWhite : kGrey);
    EXPECT_EQ(Settings::colour(s.mOff), c.music == 1 ? kWhite : kGrey);
    EXPECT_EQ(Settings::colour(s.sOff), c.sound == 1 ? kWhite : kGrey);
    EXPECT_EQ(Settings::colour(s.vOff), c.vib == 1 ? kWhite : kGrey);
    EXPECT_EQ(w.vibrations, 0) << "creation does not vibrate";
  }
}

TEST(Settings, ValueOutsideTheGroupSelectsNothing) {
  MenuWorld w;
  w.prefs().setInt(keys::quality, 3);
  Settings s(w);
  // This density matches none of the three quality levels. It is set after loading and awake is
  // then called by hand, so any write for the unknown value 3 would show.
  s.terrain->detailDensity = 0.9f;
  s.terrain->node().getComponent<terraindetail>()->awake();
  w.frames(1);
  EXPECT_EQ(Settings::colour(s.low), kGrey);
  EXPECT_EQ(Settings::colour(s.high), kGrey);
  EXPECT_FLOAT_EQ(s.terrain->detailDensity, 0.9f) << "left as it was";
  EXPECT_TRUE(s.windChild->activeSelf()) << "3 is not 0";
}

TEST(Settings, TapsApplyAtOnceAndStore) {
  MenuWorld w;
  Settings s(w);
  w.frames(1);
  // An empty store reads as quality 0, so the wind must be off before the taps; otherwise its
  // later switching on would prove nothing.
  ASSERT_FALSE(s.windChild->activeSelf());

  // Level, preference, density and colours are all checked before another frame runs, so the tap
  // itself must have changed them.
  s.high->onTap();
  EXPECT_EQ(w.renderer.qualityLevel(), 2);
  EXPECT_EQ(w.prefs().getInt(keys::quality), 2);
  EXPECT_FLOAT_EQ(s.terrain->detailDensity, 0.6f);
  EXPECT_EQ(Settings::colour(s.high), kWhite);
  EXPECT_EQ(Settings::colour(s.low), kGrey);
  EXPECT_EQ(Settings::colour(s.normal), kGrey);
  // The wind follows the stored quality during a frame, not within the tap, so one has to pass
  // before it is checked.
  w.frames(1);
  EXPECT_TRUE(s.windChild->activeSelf());
  s.normal->onTap();
  EXPECT_EQ(w.renderer.qualityLevel(), 1);
  EXPECT_FLOAT_EQ(s.terrain->detailDensity, 0.2f);
  EXPECT_EQ(Settings::colour(s.high), kGrey);
  s.low->onTap();
  s.low->onTap();  // again: the same state
  EXPECT_EQ(w.renderer.qualityLevel(), 0);
  EXPECT_FLOAT_EQ(s.terrain->detailDensity, 0.0f);
  w.frames(1);
  EXPECT_FALSE(s.windChild->activeSelf());

  // Switching off stores 1 and disables the source; switching on stores 0 and enables it again.
  s.mOff->onTap();
  EXPECT_FALSE(s.music->enabled());
  EXPECT_EQ(w.prefs().getInt(keys::music), 1);
  EXPECT_EQ(Settings::colour(s.mOn), kGrey);
  s.mOn->onTap();
  EXPECT_TRUE(s.music->enabled());
  EXPECT_EQ(w.prefs().getInt(keys::music), 0);

  // Sound acts on the master volume, 0 or 1, and leaves the music source's own flag alone.
  s.sOff->onTap();
  EXPECT_FLOAT_EQ(w.audio.masterVolume(), 0);
  EXPECT_EQ(w.prefs().getInt(keys::sound), 1);
  s.sOn->onTap();
  EXPECT_FLOAT_EQ(w.audio.masterVolume(), 1);
  EXPECT_EQ(Settings::colour(s.sOff), kGrey);

  s.vOff->onTap();
  EXPECT_EQ(w.prefs().getInt(keys::vib), 1);
  EXPECT_EQ(w.vibrations, 1) << "switching vibration off still vibrates once";
  EXPECT_EQ(Settings::colour(s.vOn), kGrey);
  // The counter adds up over the test: one vibration from switching off and a second from
  // switching on.
  s.vOn->onTap();
  EXPECT_EQ(w.vibrations, 2);
  EXPECT_EQ(w.prefs().getInt(keys::vib), 0);

  // Going from 0 straight to 2 and back shows that a tap greys both siblings, not just the next
  // one.
  s.s2->onTap();
  EXPECT_EQ(w.prefs().getInt(keys::sens), 2);
  EXPECT_EQ(Settings::colour(s.s0), kGrey);
  EXPECT_EQ(Settings::colour(s.s1), kGrey);
  EXPECT_EQ(Settings::colour(s.s2), kWhite);
  s.s0->onTap();
  EXPECT_EQ(w.prefs().getInt(keys::sens), 0);
  EXPECT_EQ(Settings::colour(s.s2), kGrey);

  // The next visit to the settings finds the music off again.
  s.mOff->onTap();
  // The second station has a camera and music source of its own, so the source can be off only
  // because of the stored 1.
  Settings again(w);
  EXPECT_FALSE(again.music->enabled());
}
