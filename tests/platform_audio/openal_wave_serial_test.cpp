// The OpenAL Soft backend, heard through OpenAL Soft's wave writer: the device renders in
// real time into a WAV file, which the tests read back once the device is closed.
//
// OpenAL Soft reads its configuration once per process, so one configuration (and one
// output file, rewritten by every device opened) serves all tests of this program.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "audio_support.h"
#include "support/temp_dir.h"

using namespace audiotest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;  // the device's output rate, set in the configuration

class WaveDevice : public testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<testsupport::TempDir>();
    file_ = dir_->path() / "out.wav";
    auto conf = dir_->path() / "alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=" << kRate
                        << "\n[wave]\nfile=" << file_.string() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
  }
  void TearDown() override { dir_.reset(); }
  static const std::filesystem::path& file() { return file_; }

 private:
  std::unique_ptr<testsupport::TempDir> dir_;
  static inline std::filesystem::path file_;
};

const auto* const kEnv = testing::AddGlobalTestEnvironment(new WaveDevice);

// One recorded session: a device opened, frames run in real time, the device closed.
struct Session {
  std::unique_ptr<SceneFixture> scene;
  Clock::time_point opened;
  std::shared_ptr<platform::AudioClip> output;

  Session() {
    std::error_code ec;
    std::filesystem::remove(WaveDevice::file(), ec);
    opened = Clock::now();
    std::string error;
    auto backend = platform::makeOpenAlAudioBackend(&error);
    if (!backend) throw std::runtime_error(error);
    scene = std::make_unique<SceneFixture>(std::move(backend));
  }
  double sinceOpen() const { return std::chrono::duration<double>(Clock::now() - opened).count(); }
  // Runs frames paced by the wall clock for `seconds`.
  void run(double seconds) {
    auto last = Clock::now();
    auto end = last + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      auto now = Clock::now();
      scene->engine.frame(std::chrono::duration<double>(now - last).count());
      last = now;
    }
  }
  // Closes the device (the writer finishes its file) and reads the file back.
  const platform::AudioClip& close() {
    scene.reset();
    std::string error;
    output = platform::AudioClip::load(WaveDevice::file(), &error);
    if (!output) throw std::runtime_error(error);
    return *output;
  }
};

// First frame whose left channel rises above a tenth of full scale; -1 if none.
long onset(const platform::AudioClip& c, size_t from = 0) {
  for (size_t f = from; f < size_t(c.frames()); ++f)
    if (std::abs(c.samples()[f * 2]) > 3277) return long(f);
  return -1;
}
long lastLoud(const platform::AudioClip& c) {
  for (long f = long(c.frames()) - 1; f >= 0; --f)
    if (std::abs(c.samples()[size_t(f) * 2]) > 3277) return f;
  return -1;
}
int peak(const platform::AudioClip& c) {
  int p = 0;
  for (int16_t v : c.samples()) p = std::max(p, std::abs(int(v)));
  return p;
}

}  // namespace

TEST(AudioOpenAlWave, APlayedToneIsInTheFileAtItsPitchAndLength) {
  Session s;
  s.scene->source->clip = toneClip(440, 0.5);
  s.scene->source->play();
  s.run(0.8);
  EXPECT_FALSE(s.scene->source->isPlaying()) << "the device reports the end of the clip";
  const auto& out = s.close();
  ASSERT_EQ(out.sampleRate(), kRate);
  ASSERT_EQ(out.channels(), 2);
  long a = onset(out), b = lastLoud(out);
  ASSERT_GE(a, 0) << "nothing audible in the file";
  // A start found at the end of a frame skips the part of the clip already due: up to a
  // frame (about 6 ms here) shorter.
  EXPECT_NEAR(double(b - a) / kRate, 0.5 - 0.01, 0.02);
  // 440 Hz carries the energy; neither a neighbour nor the octave does.
  size_t from = size_t(a) + 1000, to = size_t(b) - 1000;
  double at440 = goertzel(out.samples(), 2, 0, kRate, 440, from, to);
  EXPECT_GT(at440, 0.01);
  for (double hz : {330.0, 550.0, 880.0})
    EXPECT_LT(goertzel(out.samples(), 2, 0, kRate, hz, from, to), at440 / 100) << hz;
}

TEST(AudioOpenAlWave, SilencePrecedesADelayedClip) {
  Session s;
  s.scene->source->clip = toneClip(440, 0.3);
  s.run(0.1);
  double asked = s.sinceOpen();
  s.scene->source->playDelayed(0.4f);
  s.run(1.0);
  const auto& out = s.close();
  long a = onset(out);
  ASSERT_GE(a, 0);
  // The device starts writing when it opens; the tone begins 0.4 s after the request,
  // give or take a frame and the mixer's period.
  EXPECT_NEAR(double(a) / kRate - asked, 0.4, 0.06);
  EXPECT_NEAR(double(lastLoud(out) - a) / kRate, 0.3 - 0.01, 0.02);
}

TEST(AudioOpenAlWave, MasterVolumeZeroSilencesTheOutput) {
  Session s;
  s.scene->audio->setMasterVolume(0);
  s.scene->source->clip = toneClip(440, 0.4);
  s.scene->source->play();  // in the same frame as the mute: not heard at all
  s.run(0.6);
  const auto& out = s.close();
  EXPECT_GT(out.frames(), kRate / 4) << "the device wrote its output";
  EXPECT_LT(peak(out), 8);
}

TEST(AudioOpenAlWave, PitchAndVolumeChangeWhilePlaying) {
  Session s;
  s.scene->source->clip = toneClip(440, 3);
  s.scene->source->loop = true;
  s.scene->source->play();
  s.run(0.4);
  s.scene->source->pitch = 2;
  s.scene->source->volume = 0.5f;
  s.run(0.4);
  s.scene->source->stop();
  s.run(0.2);
  const auto& out = s.close();
  long a = onset(out);
  ASSERT_GE(a, 0);
  long b = lastLoud(out);
  // First a 440 Hz stretch, then 880 Hz at half the amplitude (a quarter of the power).
  size_t firstFrom = size_t(a) + 1000, firstTo = size_t(a) + size_t(0.3 * kRate);
  size_t secondFrom = size_t(b) - size_t(0.3 * kRate), secondTo = size_t(b) - 1000;
  double first440 = goertzel(out.samples(), 2, 0, kRate, 440, firstFrom, firstTo);
  double second880 = goertzel(out.samples(), 2, 0, kRate, 880, secondFrom, secondTo);
  EXPECT_LT(goertzel(out.samples(), 2, 0, kRate, 880, firstFrom, firstTo), first440 / 100);
  EXPECT_LT(goertzel(out.samples(), 2, 0, kRate, 440, secondFrom, secondTo), second880 / 100);
  EXPECT_NEAR(second880 / first440, 0.25, 0.05);
  EXPECT_NEAR(double(b - a) / kRate, 0.8, 0.05) << "stop ends the sound";
}

TEST(AudioOpenAlWave, APositionalSourceOnTheCameraRightIsLouderOnTheRight) {
  // The engine is left-handed (+z forward) and OpenAL right-handed: a sign slip in the
  // positions or in the listener's orientation would put the sound on the left.
  struct Case {
    const char* what;
    float yaw;  // degrees; the camera's right is +x at 0 and -z at 90
    platform::Vec3 camera, speaker;
  };
  const Case cases[] = {
      {"looking along +z", 0, {0, 0, 0}, {5, 0, 0}},
      {"looking along +x", 90, {10, 0, 0}, {10, 0, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    auto& cam = s.scene->engine.scenes().activeScene()->createRoot("camera");
    cam.tag = "MainCamera";
    cam.setPosition(c.camera);
    cam.setEulerAngles({0, c.yaw, 0});
    s.scene->speaker->setPosition(c.speaker);
    s.scene->source->spatialBlend = 1;
    s.scene->source->clip = toneClip(440, 0.4);
    s.scene->source->play();
    s.run(0.6);
    const auto& out = s.close();
    double left = 0, right = 0;
    for (size_t f = 0; f < size_t(out.frames()); ++f) {
      left += std::pow(out.samples()[2 * f], 2);
      right += std::pow(out.samples()[2 * f + 1], 2);
    }
    EXPECT_GT(right, 0);
    EXPECT_GT(right, 4 * left);
  }
}
