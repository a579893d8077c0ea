// The run file: what goes in comes out bit for bit, and every kind of damage is a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runfile/run_file.h"

namespace {

using runfile::Action;

// Shared by the round-trip, damage and version tests. A field added to the run needs a telling
// value here and a comparison in expectSame, or its loss in the file goes unnoticed.
runfile::Run sampleRun() {
  runfile::Run r;
  r.gameVersion = "0.1.0";
  r.scene = 3;
  r.rider = 2;
  r.colour = 4;
  r.clock = {12.345678901234, 12.34, 20.5, 0.4f, 0.02f, 777};
  r.prefs = {{"kontrol", false, 2, 0}, {"olum", true, 0, 31.25f}, {"money", false, -5, 0}};
  r.rideLine = "ride: distance=1.0 finished=yes";
  r.finished = true;
  r.finishMs = 48030;
  // Frame times of all three kinds (a fixed one, real-clock microseconds, back to fixed),
  // steps 0..5, a pause and slow motion, input changes of every kind and actions of all kinds.
  const double dts[] = {1.0 / 60, 1.0 / 60, 0.016667, 0.016671, 0.1, 1.0 / 60, 0.0166667};
  // The cycles of 7 frame times, 6 step counts and 3 keys drift against each other, so the frames
  // mix many combinations. Each frame starts fresh, so an input set for one frame only, such as
  // the gamepad's at 12, is also seen going back.
  for (int i = 0; i < 40; ++i) {
    runfile::Frame f;
    f.dt = dts[i % 7];
    f.steps = uint32_t(i % 6);
    f.timeScale = i < 10 ? 0.4f : (i < 20 ? 0.0f : 1.0f);
    if (i >= 5) f.input.keysHeld = {uint8_t(40 + i % 3)};
    if (i >= 8) f.input.script[0] = std::sin(float(i));
    if (i == 12) f.input.gamepad[1] = -0.5f;
    if (i >= 15) f.input.accel[0] = 0.25f, f.input.accelSensor = true;
    // From 16 to 17 only the second pointer's last value changes, and at 18 the list is empty
    // again.
    if (i == 16 || i == 17) f.input.pointers = {{1, 100.5f, 200, true}, {9001, 3, 4, i == 16}};
    // Frames 0, 4, ... 28 take kinds 0 to 7 and frames 32 and 36 start again at 0 and 1. Frame 30
    // is not a multiple of 4, so the named actions replace none of these.
    if (i % 4 == 0) f.actions = {{Action::Kind(i / 4 % 8), ""}};
    if (i == 30) f.actions = {{Action::Press, "SlowButton"}, {Action::Tap, "Basla"}, {Action::Release, "SlowButton"}};
    r.frames.push_back(f);
  }
  // Both rotations have length 1 (0.36 + 0.64 = 1). The -1 sits at the end of a part's range, and
  // its sign must survive, since expectSame compares part by part.
  r.track = {{0.1f, {1.25f, -3.5f, 700.75f}, {0, 0.6f, 0, 0.8f}}, {0.2f, {2.5f, -3.25f, 702}, {0, -1, 0, 0}}};
  return r;
}

// Everything must match exactly except the track, which is stored rounded. Sizes are asserted
// before each loop because the loops index both runs by the first one's length.
void expectSame(const runfile::Run& a, const runfile::Run& b) {
  EXPECT_EQ(a.simulationVersion, b.simulationVersion);
  EXPECT_EQ(a.gameVersion, b.gameVersion);
  EXPECT_EQ(a.scene, b.scene);
  EXPECT_EQ(a.rider, b.rider);
  EXPECT_EQ(a.colour, b.colour);
  // Comparing bytes also tells 0.0 from -0.0, which == would take as equal.
  EXPECT_EQ(0, std::memcmp(&a.clock.time, &b.clock.time, sizeof(double)));
  EXPECT_EQ(a.clock.fixedTime, b.clock.fixedTime);
  EXPECT_EQ(a.clock.timeScale, b.clock.timeScale);
  EXPECT_EQ(a.clock.frameCount, b.clock.frameCount);
  ASSERT_EQ(a.prefs.size(), b.prefs.size());
  for (size_t i = 0; i < a.prefs.size(); ++i) {
    EXPECT_EQ(a.prefs[i].key, b.prefs[i].key);
    EXPECT_EQ(a.prefs[i].isFloat, b.prefs[i].isFloat);
    EXPECT_EQ(a.prefs[i].i, b.prefs[i].i);
    EXPECT_EQ(a.prefs[i].f, b.prefs[i].f);
  }
  EXPECT_EQ(a.rideLine, b.rideLine);
  EXPECT_EQ(a.finished, b.finished);
  EXPECT_EQ(a.finishMs, b.finishMs);
  // Ghost poses to the centimetre, the millisecond and 1/32767 of a quaternion's part.
  ASSERT_EQ(a.track.size(), b.track.size());
  for (size_t i = 0; i < a.track.size(); ++i) {
    // Half a millisecond here and half a centimetre below are the most that rounding to the
    // nearest unit loses. The 1e-4 for rotations is about three steps of 1/32767.
    EXPECT_NEAR(a.track[i].timer, b.track[i].timer, 5e-4) << "sample " << i;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.track[i].pos[k], b.track[i].pos[k], 5e-3) << "sample " << i;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.track[i].rot[k], b.track[i].rot[k], 1e-4) << "sample " << i;
  }
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const auto &x = a.frames[i], &y = b.frames[i];
    EXPECT_EQ(0, std::memcmp(&x.dt, &y.dt, sizeof(double))) << "frame " << i;
    EXPECT_EQ(x.steps, y.steps) << "frame " << i;
    EXPECT_EQ(x.timeScale, y.timeScale) << "frame " << i;
    EXPECT_TRUE(x.input == y.input) << "frame " << i;
    EXPECT_TRUE(x.actions == y.actions) << "frame " << i;
  }
}

TEST(RunFile, WhatIsWrittenReadsBackBitForBit) {
  const runfile::Run run = sampleRun();
  const auto bytes = runfile::encode(run);
  std::string error;
  auto back = runfile::decode(bytes.data(), bytes.size(), error);
  ASSERT_TRUE(back) << error;
  expectSame(run, *back);
}

TEST(RunFile, AnUnchangingFrameTakesOneByte) {
  runfile::Run run;
  runfile::Frame f;
  f.dt = 1.0 / 60;
  f.steps = 1;
  run.frames.assign(1000, f);
  // Subtracting this size cancels what both files share, the first frame included, and leaves the
  // cost of 1000 repeated frames.
  const size_t thousand = runfile::encode(run).size();
  run.frames.resize(2000, f);
  EXPECT_EQ(runfile::encode(run).size() - thousand, 1000u);  // both frame counts take two bytes
}

TEST(RunFile, DamageIsAMessageNeverACrash) {
  const auto good = runfile::encode(sampleRun());
  std::string error;
  // Every truncation.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(runfile::decode(good.data(), n, error)) << n;
    EXPECT_FALSE(error.empty());
  }
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    const char* says;
  };
  // The offsets and texts are tied to the file's layout and to decode's messages, and must follow
  // when either changes.
  const Case cases[] = {
      {"foreign magic", 0, 'X', "not a Trelvan run"},
      {"another format", 4, 9, "format 9"},
      {"a flipped payload byte", 40, 0, "checksum"},
  };
  for (const Case& c : cases) {
    auto bad = good;
    // A value of 0 means flip one bit, which is sure to change the byte whatever it held.
    bad[c.at] = c.value == 0 ? uint8_t(bad[c.at] ^ 0x10) : c.value;
    EXPECT_FALSE(runfile::decode(bad.data(), bad.size(), error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  // One byte too many is refused as well.
  auto longer = good;
  longer.push_back(0);
  EXPECT_FALSE(runfile::decode(longer.data(), longer.size(), error));
}

// encode writes such values without complaint, so the refusal has to come from decode's range
// check. NaN compares false with everything, so a test for "too small or too large" alone would
// let it through.
TEST(RunFile, OutOfRangeValuesAreRefusedEvenWithAGoodChecksum) {
  // A frame time of 2 s and a time scale of NaN, each in an otherwise sound file.
  for (int which = 0; which < 2; ++which) {
    runfile::Run run;
    runfile::Frame f;
    f.dt = which == 0 ? 2.0 : 0.01;
    f.timeScale = which == 1 ? std::nanf("") : 1;
    run.frames.push_back(f);
    const auto bytes = runfile::encode(run);
    std::string error;
    EXPECT_FALSE(runfile::decode(bytes.data(), bytes.size(), error)) << which;
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  }
}

TEST(RunFile, AnotherSimulationVersionStillReadsSoTheCallerCanNameIt) {
  runfile::Run run = sampleRun();
  // encode writes the run's own version, not the constant, and decode hands it back for the caller
  // to judge.
  run.simulationVersion = runfile::kSimulationVersion + 7;
  const auto bytes = runfile::encode(run);
  std::string error;
  auto back = runfile::decode(bytes.data(), bytes.size(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->simulationVersion, runfile::kSimulationVersion + 7);
}

}  // namespace
