/*
 * Checks how AudioClip turns bytes, files and raw samples into 16-bit clips, and how it refuses
 * input it can't use. The WAV tests build their files in memory with wavBytes, so the expected
 * samples are known exactly, while the Ogg tests start from sound files found through an
 * environment variable. Refusals follow one pattern: a null clip, plus an error string that holds
 * the name or path passed in and a word for the reason. The damage tests first take a good file
 * and then cut or overwrite copies of it, so a failure can be laid to the change.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <cstdlib>

#include "audio_support.h"
#include "support/temp_dir.h"

using namespace audiotest;
using platform::AudioClip;

namespace {

// Encodes 16-bit samples as the raw data bytes of another width, lowest byte first. The wider
// integer formats put the sample in the top 16 bits, so a decoder that keeps those bits gets it
// back exactly. `bits` and `flt` must match the WavLayout given to wavBytes, which writes the
// header without looking at the data.
std::vector<uint8_t> bytesOf(const std::vector<int16_t>& s, int bits, bool flt) {
  std::vector<uint8_t> b;
  for (int16_t v : s) {
    if (flt) {
      // Dividing by 32767 maps 32767 to 1.0 but puts -32768 just below -1.0, so the sample list
      // also tries a float slightly out of range.
      float f = float(v) / 32767.0f;
      uint32_t u;
      // Copies the bit pattern of the float; a cast to uint32_t would convert its value instead.
      std::memcpy(&u, &f, 4);
      put32(b, u);
    } else if (bits == 8) {
      // 8-bit WAV data is unsigned with silence at 128. 1000 >> 8 is 3, stored as 131; -1000 >> 8
      // is -4, stored as 124. Scaled back by 256 these give 768 and -1024, within the tolerance of
      // 255.
      const uint8_t x = uint8_t((v >> 8) + 128);
      append(b, &x, 1);
    } else if (bits == 16) {
      put16(b, uint16_t(v));
    } else if (bits == 24) {
      // A zero low byte makes the 24-bit value v * 256: 1000 (0x03E8) is written as 00 E8 03.
      const uint8_t x = 0;
      append(b, &x, 1);
      put16(b, uint16_t(v));
    } else {
      put16(b, 0);
      put16(b, uint16_t(v));
    }
  }
  return b;
}

}  // namespace

TEST(AudioClipWav, DecodesEveryLayoutToTheSameSamples) {
  // Four stereo frames with distinct left/right values, written in each supported layout.
  const std::vector<int16_t> samples = {1000, -1000, 16384, -16384, 32512, -32768, 256, -256};
  struct Case {
    const char* what;
    WavLayout layout;
    int tolerance;  // 8-bit keeps only the high byte; float rounds through 1/32767
  };
  // Layout fields run format, channels, rate, bits, extensible, extraChunk. The rates differ
  // between some rows so that a decoder returning a fixed rate would fail.
  const Case cases[] = {
      {"pcm16", {1, 2, 22050, 16, false, false}, 0},
      {"pcm8", {1, 2, 22050, 8, false, false}, 255},
      {"pcm24", {1, 2, 22050, 24, false, false}, 0},
      {"pcm32", {1, 2, 22050, 32, false, false}, 0},
      {"float32", {3, 2, 22050, 32, false, false}, 1},
      {"extensible pcm16 after a LIST chunk", {1, 2, 48000, 16, true, true}, 0},
      {"extensible float", {3, 2, 44100, 32, true, false}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto clip =
        AudioClip::decode(wavBytes(c.layout, bytesOf(samples, c.layout.bits, c.layout.format == 3)), "t", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sampleRate(), c.layout.rate);
    EXPECT_EQ(clip->frames(), 4);
    // Stops the test on a wrong count, since the loop below indexes both vectors by the same i.
    ASSERT_EQ(clip->samples().size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(clip->samples()[i], samples[i], c.tolerance) << i;
  }
}

TEST(AudioClipWav, LoadsAFileAndNamesTheClipByItsStem) {
  testsupport::TempDir dir;
  auto path = dir.path() / "beep.wav";
  // 0.25 s at 8000 Hz is exactly 2000 frames, so the length can be compared as 0.25 without a
  // margin.
  writeFile(path, wavBytes({1, 1, 8000, 16}, pcm16Bytes(tone(440, 0.25, 8000))));
  std::string error;
  auto clip = AudioClip::load(path, &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name(), "beep");
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_DOUBLE_EQ(clip->length(), 0.25);
  // The tone survives the round trip: its own frequency dominates.
  auto& s = clip->samples();
  // Both frequencies fit whole cycles into the 2000 samples (110 and 250), so a pure 440 Hz tone
  // leaves almost no power at 1000 Hz and the factor of 100 is easily met.
  EXPECT_GT(goertzel(s, 1, 0, 8000, 440, 0, s.size()), 100 * goertzel(s, 1, 0, 8000, 1000, 0, s.size()));
}

TEST(AudioClipWav, DataSizeLeftAtZeroByAnInterruptedWriterReadsWhatIsThere) {
  auto bytes = wavBytes({1, 1, 22050, 16}, pcm16Bytes({1, 2, 3, 4}));
  // The four samples take the last 8 bytes and the size field the 4 before them, at offset 40 of
  // 52.
  std::memset(bytes.data() + bytes.size() - 8 - 4, 0, 4);  // the data chunk's size field
  auto clip = AudioClip::decode(bytes, "t");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->frames(), 4);
}

TEST(AudioClipBadFiles, GiveNullAndAMessage) {
  const auto good = wavBytes({1, 1, 22050, 16}, pcm16Bytes({1, 2, 3, 4}));
  // Overwrites bytes of a fresh copy without inserting any, so the other fields keep their
  // offsets. The patch must fit inside the file.
  auto with = [&](size_t at, std::vector<uint8_t> patch) {
    auto b = good;
    std::copy(patch.begin(), patch.end(), b.begin() + long(at));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // Offsets in the plain 44-byte header: 8 is the WAVE tag, 20 the format code, 24 the sample
  // rate, 32 the block size (2 for mono 16-bit). The first 12 bytes end before the fmt chunk and
  // the first 36 just after it; dropping the last 8 leaves a data chunk with no samples.
  const Case cases[] = {
      {"empty", {}, "neither"},
      {"text", {'h', 'e', 'l', 'l', 'o', '!'}, "neither"},
      {"RIFF but not WAVE", with(8, {'A', 'V', 'I', ' '}), "RIFF/WAVE"},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "format"},
      {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36), "data"},
      {"ADPCM", with(20, {2, 0}), "unsupported"},
      {"sample rate 0", with(24, {0, 0, 0, 0}), "rate"},
      {"block size disagrees", with(32, {7, 0}), "channel"},
      {"no samples", std::vector<uint8_t>(good.begin(), good.end() - 8), "samples"},
      {"Ogg page of garbage", {'O', 'g', 'g', 'S', 0, 2, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, "Ogg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(AudioClip::decode(c.bytes, "bad", &error), nullptr);
    EXPECT_NE(error.find("bad: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(AudioClipBadFiles, MissingFileNamesItsPath) {
  std::string error;
  EXPECT_EQ(AudioClip::load("/nonexistent/dir/roll.ogg", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/dir/roll.ogg"), std::string::npos) << error;
}

TEST(AudioClipFromSamples, RefusesImpossibleLayouts) {
  // Three samples would make one whole frame of three channels, so the channel count itself is
  // what gets refused.
  EXPECT_EQ(AudioClip::fromSamples("x", 3, 22050, {1, 2, 3}), nullptr);
  EXPECT_EQ(AudioClip::fromSamples("x", 2, 22050, {1, 2, 3}), nullptr);  // half a frame
  EXPECT_EQ(AudioClip::fromSamples("x", 1, 10, {1}), nullptr);
  // A single sample at a usable rate is accepted, which shows that the refusal above comes from
  // the rate of 10 and not from the clip being so short.
  EXPECT_NE(AudioClip::fromSamples("x", 1, 8000, {1}), nullptr);
}

// The sounds the game's scenes name: each decodes, is mono, has no clipped peaks and a
// sensible length; the loops join without an audible step at the seam.
TEST(AudioClipOgg, ShippedSoundsDecode) {
  const char* root = std::getenv("TRELVAN_ASSET_DIR");
  ASSERT_NE(root, nullptr);
  struct Case {
    const char* name;
    bool loop;
  };
  const Case cases[] = {
      {"roll", true},       {"wind_low", true},   {"wind_high", true},  {"chain", true},       {"crash1", false},
      {"crash2", false},    {"crash3", false},    {"cry", false},       {"click", false},      {"count_three", false},
      {"count_two", false}, {"count_one", false}, {"count_go", false},  {"checkpoint", false}, {"finish", false},
      {"drink", false},     {"exhausted", false}, {"music_menu", true}, {"music_level", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto clip = AudioClip::load(std::filesystem::path(root) / "sounds" / (std::string(c.name) + ".ogg"), &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_TRUE(clip->sampleRate() == 22050 || clip->sampleRate() == 44100) << clip->sampleRate();
    EXPECT_GT(clip->length(), 0.05);
    EXPECT_LT(clip->length(), 40.0);
    const auto& s = clip->samples();
    int peak = 0;
    std::vector<int> steps;  // sizes of the sample-to-sample steps
    for (size_t i = 0; i < s.size(); ++i) {
      // Widened to int first, because the magnitude of -32768 doesn't fit in 16 bits; such a
      // sample gives a peak of 32768 and fails the clipping check too.
      peak = std::max(peak, std::abs(int(s[i])));
      if (i) steps.push_back(std::abs(int(s[i]) - int(s[i - 1])));
    }
    EXPECT_GT(peak, 3000) << "nearly silent";
    EXPECT_LT(peak, 32767) << "clipped";
    if (c.loop) {
      // From the last sample back to the first must look like any other step of the
      // sound: no larger than all but the largest 0.1 % of them.
      auto rare = steps.begin() + long(steps.size() * 999 / 1000);
      // Puts the step of that rank in place without a full sort. With 44099 steps the rank is
      // 44054, leaving 44 steps at least as large behind it. The order of `steps` is lost, but it
      // isn't needed again.
      std::nth_element(steps.begin(), rare, steps.end());
      EXPECT_LE(std::abs(int(s.front()) - int(s.back())), *rare + 16) << "a step at the loop seam";
    }
  }
}

namespace {
// Gives an empty vector when the variable is unset or the file can't be opened; callers must check
// the size before using the bytes.
std::vector<uint8_t> shippedOgg(const char* name) {
  const char* root = std::getenv("TRELVAN_ASSET_DIR");
  if (!root) return {};
  std::ifstream in(std::filesystem::path(root) / "sounds" / (std::string(name) + ".ogg"), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// A clip cut short is refused with a message, wherever the cut falls: nothing of it plays.
TEST(AudioClipOgg, TruncatedFilesAreRefusedWithAMessage) {
  const std::vector<uint8_t> good = shippedOgg("crash1");
  ASSERT_GT(good.size(), 1000u);
  // The uncut file has to decode, otherwise the refusals below would prove nothing about the cuts.
  ASSERT_TRUE(AudioClip::decode(good, "crash1"));
  for (const double share : {0.02, 0.1, 0.5, 0.9, 0.999}) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(double(good.size()) * share));
    std::string error;
    EXPECT_EQ(AudioClip::decode(cut, "cut", &error), nullptr) << share;
    EXPECT_NE(error.find("cut: Ogg Vorbis"), std::string::npos) << share << ": " << error;
  }
  // The smallest possible cut: losing just the final byte must still be noticed, and reported as
  // truncation.
  const std::vector<uint8_t> oneByteShort(good.begin(), good.end() - 1);
  std::string error;
  EXPECT_EQ(AudioClip::decode(oneByteShort, "cut", &error), nullptr);
  EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

// Damaged clips (bytes overwritten anywhere, as a bad download or a worn card leaves them)
// never crash the loader; each gives a clip or a refusal with a message. Run under the
// sanitizers, a read outside the buffer or a bad free fails this test.
TEST(AudioClipOgg, DamagedFilesNeverCrash) {
  const std::vector<uint8_t> good = shippedOgg("click");
  ASSERT_GT(good.size(), 200u);
  // A fixed seed repeats the same damage on each run with the same standard library, so a failing
  // trial number can be reproduced.
  std::mt19937 random(7);
  int refused = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<uint8_t> bad = good;
    // Cycles through 1 to 8 overwritten bytes, 50 trials of each. Positions may repeat, so fewer
    // bytes may actually differ.
    const int changes = 1 + trial % 8;
    for (int i = 0; i < changes; ++i)
      bad[std::uniform_int_distribution<size_t>(0, bad.size() - 1)(random)] = uint8_t(random());
    std::string error;
    auto clip = AudioClip::decode(bad, "bad", &error);
    if (!clip) {
      ++refused;
      EXPECT_NE(error.find("bad: "), std::string::npos) << trial;
    } else {
      EXPECT_GT(clip->frames(), 0) << trial;
    }
  }
  // At least one trial must be refused, or the damage never reached anything the decoder checks
  // and the refusal branch went untested.
  EXPECT_GT(refused, 0);
}
