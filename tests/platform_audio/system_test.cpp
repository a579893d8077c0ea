// The audio system with the null backend: play state and timing as a headless run sees it.

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audio_support.h"
#include "platform/resources/resources.h"
#include "recording_backend.h"
#include "support/temp_dir.h"

using namespace audiotest;
using platform::AudioSource;

namespace {

struct NullScene : SceneFixture {
  NullScene() : SceneFixture(platform::makeNullAudioBackend()) {}
};

// The backend keeps a reference to the Record, so a test declares the Record before the scene,
// which makes it the last to be destroyed.
struct RecordedScene : SceneFixture {
  Record* rec;
  explicit RecordedScene(Record& r) : SceneFixture(std::make_unique<RecordingBackend>(r)), rec(&r) {}
};

// Real seconds from play() until isPlaying() turns false, measured in 1 ms frames.
double playedFor(SceneFixture& f, double limit = 5) {
  const double dt = 0.001;
  double t = 0;
  // The limit ends the loop for a source that never stops: the result is then about 5, which fails
  // the caller's comparison instead of hanging the run.
  while (f.source->isPlaying() && t < limit) {
    f.engine.frame(dt);
    t += dt;
  }
  return t;
}

}  // namespace

TEST(AudioNull, AClipPlaysForItsLengthDividedByPitch) {
  struct Case {
    double length, pitch, expected;
  };
  // Expected is length over the pitch in effect: 0.4 s at 0.5 takes 0.8 s, and 0.2 s at pitch 10
  // takes 0.2 / 3, about 0.067 s, because the pitch is held to 3.
  const Case cases[] = {{0.5, 1, 0.5}, {0.5, 2, 0.25}, {0.4, 0.5, 0.8}, {1.0, 3, 1.0 / 3}, {0.2, 10, 0.2 / 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " pitch " << c.pitch);
    NullScene f;
    f.source->clip = toneClip(440, c.length, 8000);
    f.source->pitch = float(c.pitch);  // 10 is out of range and plays at 3
    f.source->play();
    EXPECT_TRUE(f.source->isPlaying()) << "playing as soon as asked";
    // The tolerance is two and a half of the 1 ms frames that playedFor() counts in.
    EXPECT_NEAR(playedFor(f), c.expected, 0.0025);
  }
}

TEST(AudioNull, DelayedPlayWaitsInRealTimeThenPlaysTheWholeClip) {
  NullScene f;
  f.source->clip = toneClip(440, 0.5, 8000);
  f.source->playDelayed(1.0f);
  f.run(0.95);
  EXPECT_TRUE(f.source->isPlaying()) << "a waiting source counts as playing";
  EXPECT_FLOAT_EQ(f.source->time(), 0);
  f.run(0.3);
  // 0.95 + 0.3 is 1.25 real seconds. Less the 1.0 s wait that leaves 0.25 s played, and the other
  // half of the 0.5 s clip is what the next line measures.
  EXPECT_NEAR(f.source->time(), 0.25, 1.0 / 60);
  EXPECT_NEAR(playedFor(f), 0.25, 1.0 / 60);
}

TEST(AudioNull, TimeScaleNeitherStretchesNorHoldsSound) {
  for (float scale : {0.0f, 0.4f, 1.0f}) {
    SCOPED_TRACE(scale);
    NullScene f;
    f.engine.time().setTimeScale(scale);
    f.source->clip = toneClip(440, 0.3, 8000);
    f.source->playDelayed(0.2f);
    // 0.2 s of waiting plus 0.3 s of clip is 0.5 s for each scale. At scale 0 a wait counted in
    // game time would never end, and playedFor() would run to its limit.
    EXPECT_NEAR(playedFor(f), 0.5, 0.0025);
  }
}

TEST(AudioNull, PlayRestartsAndStopEnds) {
  NullScene f;
  f.source->clip = toneClip(440, 0.5, 8000);
  f.source->play();
  f.run(0.3);
  f.source->play();  // from the start again
  f.engine.frame(0.001);
  // Had the second play() carried on from the old place, this would read about 0.301.
  EXPECT_NEAR(f.source->time(), 0.001, 1e-4);
  f.source->stop();
  EXPECT_FALSE(f.source->isPlaying());
  f.source->playDelayed(0.5f);
  f.source->stop();  // a stop cancels a waiting start too
  f.run(1);
  EXPECT_FALSE(f.source->isPlaying());
}

TEST(AudioNull, LoopPlaysOnAndWrapsItsTime) {
  NullScene f;
  f.source->clip = toneClip(440, 0.5, 8000);
  f.source->loop = true;
  f.source->play();
  f.run(1.25, 0.05);
  EXPECT_TRUE(f.source->isPlaying());
  // 1.25 s is two whole passes of 0.5 s and 0.25 s of the third.
  EXPECT_NEAR(f.source->time(), 0.25, 1e-3);
  f.source->loop = false;  // the current pass is the last
  // The third pass stands at 0.25 s. This run takes it to 0.45 s, still inside the clip, and the
  // next one would take it to 0.55 s, past the end, where it now stops instead of wrapping.
  f.run(0.2, 0.05);
  EXPECT_TRUE(f.source->isPlaying());
  f.run(0.1, 0.05);
  EXPECT_FALSE(f.source->isPlaying());
}

TEST(AudioNull, PitchChangesApplyFromThenOn) {
  NullScene f;
  f.source->clip = toneClip(440, 1.0, 8000);
  f.source->play();
  f.run(0.25, 0.05);  // 0.25 s of clip at pitch 1
  f.source->pitch = 3;
  // The frame's own 0.05 s still counts at the old pitch, which is why 0.30 s and not 0.25 s are
  // gone when the measuring starts.
  f.engine.frame(0.05);  // the change is applied at the end of this frame
  // 0.30 s of clip were played at pitch 1, the remaining 0.70 s go three times as fast.
  EXPECT_NEAR(playedFor(f), 0.70 / 3, 0.003);
}

TEST(AudioNull, NothingPlaysWithoutAClipOrOnADisabledSource) {
  NullScene f;
  f.source->play();
  f.engine.frame(0.01);
  EXPECT_FALSE(f.source->isPlaying());
  f.source->clip = toneClip(440, 0.5, 8000);
  // The clip is set by now, so the disabled state alone has to keep the source silent.
  f.source->setEnabled(false);
  f.source->play();
  EXPECT_FALSE(f.source->isPlaying());
}

TEST(AudioNull, DisablingStopsAndEnablingPlaysOnAwakeSourcesAgain) {
  NullScene f;
  f.source->clip = toneClip(440, 2, 8000);
  f.source->playOnAwake = true;
  f.source->play();
  f.run(0.5);
  // The first round switches the whole node off and on, the later one just the component. Both
  // stop the sound, and playOnAwake decides whether switching on starts it again.
  f.speaker->setActive(false);
  EXPECT_FALSE(f.source->isPlaying());
  f.speaker->setActive(true);
  EXPECT_TRUE(f.source->isPlaying());
  f.engine.frame(0.01);
  // 0.5 s had been played before the node went inactive. Reading 0.01 shows that the sound began
  // anew and did not resume.
  EXPECT_NEAR(f.source->time(), 0.01, 1e-4) << "from the start";
  f.source->playOnAwake = false;
  f.source->setEnabled(false);
  f.source->setEnabled(true);
  EXPECT_FALSE(f.source->isPlaying());
}

TEST(AudioNull, AssigningAnotherClipStopsThePlayingOne) {
  NullScene f;
  f.source->clip = toneClip(440, 2, 8000);
  f.source->play();
  f.run(0.1);
  // Both clips last 2 s and only 0.1 s has run, so the silence after the next frame comes from the
  // change of clip and not from a clip running out.
  f.source->clip = toneClip(880, 2, 8000);
  f.engine.frame(0.01);
  EXPECT_FALSE(f.source->isPlaying());
}

// The engine is put together by hand so that the sources are made inside the scene's builder and
// wake during the load. The audio system is registered as service and subsystem before
// loadSceneNow(), so it is there when they wake.
TEST(AudioNull, PlayOnAwakeStartsWhenTheSceneWakes) {
  platform::Engine engine;
  platform::AudioSystem audio(engine, platform::makeNullAudioBackend());
  engine.services().audio = &audio;
  engine.addSubsystem(&audio);
  auto clip = toneClip(440, 0.5, 8000);
  AudioSource* music = nullptr;
  AudioSource* quiet = nullptr;
  engine.scenes().registerScene(0, "menu", [&](platform::Scene& s) {
    // This source leaves playOnAwake as it is and is expected to play, so the default is on. The
    // other one has to switch it off.
    music = &s.createRoot("camera").addComponent<AudioSource>();
    music->clip = clip;
    quiet = &s.createRoot("button").addComponent<AudioSource>();
    quiet->clip = clip;
    quiet->playOnAwake = false;
  });
  engine.scenes().loadSceneNow(0);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(quiet->isPlaying());
}

TEST(AudioRecorded, RemovingASourceOrTheSystemStopsItsVoice) {
  Record rec;
  {
    RecordedScene f(rec);
    f.source->clip = toneClip(440, 5, 8000);
    // A looping voice cannot end by itself, so an empty voice map later on means that it was
    // stopped.
    f.source->loop = true;
    f.source->play();
    f.engine.frame(0.01);
    ASSERT_EQ(rec.voices.size(), 1u);
    f.engine.destroy(*f.source);
    // destroy() takes effect at the end of a frame, so the voice is looked for only after one has
    // run.
    f.engine.frame(0.01);
    EXPECT_TRUE(rec.voices.empty());

    auto& other = f.speaker->addComponent<AudioSource>();
    other.clip = toneClip(440, 5, 8000);
    other.play();
    f.engine.frame(0.01);
    EXPECT_EQ(rec.voices.size(), 1u);
    f.audio.reset();  // the system goes before the scene
    EXPECT_TRUE(rec.voices.empty());
    // The source is still alive here while its system is not. isPlaying() has to answer false
    // without reaching for the system.
    EXPECT_FALSE(other.isPlaying());
  }
}

TEST(AudioRecorded, FieldsReachTheVoiceClampedAndAtTheEndOfTheFrame) {
  Record rec;
  RecordedScene f(rec);
  f.source->clip = toneClip(440, 5, 8000);
  f.source->play();
  f.engine.frame(0.01);
  ASSERT_EQ(rec.voices.size(), 1u);
  // The reference stays good through the whole test: map entries do not move, update() assigns in
  // place, and the 5 s clip is far from its end after these few frames.
  auto& p = rec.voices.begin()->second;
  struct Case {
    float volume, pitch, gain, rate;
  };
  // Volume is held to 0..1 and pitch to 0.01..3, so {2, 5} arrives as {1, 3} and {-1, 0} as {0,
  // 0.01}. A NaN volume becomes 0 and a NaN pitch becomes 1, not the 0.01 left by the row before.
  const Case cases[] = {{0.3f, 1.5f, 0.3f, 1.5f}, {2, 5, 1, 3}, {-1, 0, 0, 0.01f}, {NAN, NAN, 0, 1}};
  for (const Case& c : cases) {
    f.source->volume = c.volume;
    f.source->pitch = c.pitch;
    f.engine.frame(0.01);
    EXPECT_FLOAT_EQ(p.gain, c.gain);
    EXPECT_FLOAT_EQ(p.pitch, c.rate);
  }
  EXPECT_FALSE(p.spatial);
  f.source->spatialBlend = 1;
  // The position is set on the node, and the voice picks it up with the other settings when the
  // frame ends.
  f.speaker->setPosition({3, 4, 5});
  f.engine.frame(0.01);
  EXPECT_TRUE(p.spatial);
  EXPECT_EQ(p.position, (platform::Vec3{3, 4, 5}));
}

TEST(AudioRecorded, MasterVolumeIsClampedAndAppliedEachFrame) {
  Record rec;
  RecordedScene f(rec);
  f.engine.frame(0.01);
  EXPECT_FLOAT_EQ(rec.masterGain, 1);
  struct Case {
    float set, expected;
  };
  // The order of the rows matters: NaN expects 0 only because the -3 row before it left the volume
  // at 0.
  const Case cases[] = {{0, 0}, {0.5f, 0.5f}, {7, 1}, {-3, 0}, {NAN, 0}};  // NaN keeps the previous value
  for (const Case& c : cases) {
    f.audio->setMasterVolume(c.set);
    // The getter is read before a frame has run, so the clamping happens in the setter. The
    // backend's value is checked after the frame.
    EXPECT_FLOAT_EQ(f.audio->masterVolume(), c.expected) << c.set;
    f.engine.frame(0.01);
    EXPECT_FLOAT_EQ(rec.masterGain, c.expected) << c.set;
  }
}

TEST(AudioRecorded, AStartDueWithinAFrameSkipsWhatWasAlreadyDue) {
  Record rec;
  RecordedScene f(rec);
  f.source->clip = toneClip(440, 5, 8000);
  f.source->playDelayed(0.25f);
  f.run(0.3, 0.1);  // due at 0.25, found at the end of the frame at 0.3
  // 0.3 - 0.25 = 0.05: the clip starts that far in, so the sound is where it would be had it begun
  // exactly on time. time() counts the skipped part as played.
  EXPECT_NEAR(rec.lastOffset, 0.05, 1e-6);
  EXPECT_NEAR(f.source->time(), 0.05, 1e-6);
}

TEST(AudioRecorded, TheListenerFollowsTheMainCamera) {
  Record rec;
  RecordedScene f(rec);
  f.engine.frame(0.01);
  // The record starts at -1, so reading the origin also shows that the listener was really set
  // without a camera.
  EXPECT_EQ(rec.listener, (platform::Vec3{0, 0, 0})) << "no camera: at the origin";
  auto& cam = f.engine.scenes().activeScene()->createRoot("cam");
  // The tag alone makes this node the listener's place; no camera component is added.
  cam.tag = "MainCamera";
  cam.setPosition({1, 2, 3});
  f.engine.frame(0.01);
  EXPECT_EQ(rec.listener, (platform::Vec3{1, 2, 3}));
}

TEST(AudioSystemClips, CachedByAssetNameAndFoundWithOrWithoutExtension) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "sounds");
  writeFile(dir.path() / "sounds" / "beep.wav", wavBytes({1, 1, 8000, 16}, pcm16Bytes(tone(440, 0.1, 8000))));
  writeFile(dir.path() / "sounds" / "broken.ogg", {'O', 'g', 'g', 'S', 1, 2, 3});
  platform::Resources resources({dir.path()});
  NullScene f;
  // clip() finds its files through this service, so it is set before the first lookup. The
  // Resources object is declared ahead of the scene and so outlives it.
  f.engine.services().resources = &resources;
  auto a = f.audio->clip("sounds/beep");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name(), "beep");
  EXPECT_EQ(f.audio->clip("sounds/beep"), a) << "loaded once";
  EXPECT_TRUE(f.audio->clip("sounds/beep.wav"));
  // A missing file, a malformed one and a name that climbs out of the root all give null, so
  // callers have one failure to handle.
  EXPECT_EQ(f.audio->clip("sounds/missing"), nullptr);
  EXPECT_EQ(f.audio->clip("sounds/broken"), nullptr);
  EXPECT_EQ(f.audio->clip("../sounds/beep"), nullptr);
}

// A damaged clip is one message on stderr, however often it is asked for, and a source given it
// plays nothing.
TEST(AudioSystemClips, ADamagedClipIsOneMessageAndSilence) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "sounds");
  // The Ogg page marker comes first and the rest is filler, so the file is recognisable as Ogg but
  // cannot be decoded.
  std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, 2};
  page.resize(200, 0x5a);
  writeFile(dir.path() / "sounds" / "damaged.ogg", page);
  platform::Resources resources({dir.path()});
  NullScene f;
  f.engine.services().resources = &resources;
  testing::internal::CaptureStderr();
  // The failure has to be remembered as a loaded clip is. If each request tried the file again,
  // there would be three lines on stderr.
  for (int i = 0; i < 3; ++i) f.source->clip = f.audio->clip("sounds/damaged");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("damaged.ogg: Ogg Vorbis"), std::string::npos) << said;
  EXPECT_EQ(f.source->clip, nullptr);
  f.source->play();
  f.engine.frame(0.01);
  EXPECT_FALSE(f.source->isPlaying());
}

TEST(AudioSourceDump, ReportsClipPlayingVolumeAndPitch) {
  NullScene f;
  nlohmann::json j;
  f.source->dump(j);
  EXPECT_TRUE(j["clip"].is_null());
  EXPECT_EQ(j["playing"], false);
  f.source->clip = toneClip(440, 1, 8000);
  f.source->volume = 0.25f;
  f.source->pitch = 1.5f;
  f.source->play();
  // The same json object is filled again, so the values of the first dump have to be overwritten:
  // "clip" goes from null to the clip's name.
  f.source->dump(j);
  EXPECT_EQ(j["clip"], "tone");
  EXPECT_EQ(j["playing"], true);
  EXPECT_FLOAT_EQ(j["volume"].get<float>(), 0.25f);
  EXPECT_FLOAT_EQ(j["pitch"].get<float>(), 1.5f);
}
