/*
 * Checks the device layer: how it settles the player's language, reads processor and memory
 * figures, passes on vibrate and quit calls, and opens web addresses. The parsing is tested
 * through static functions that take text or a lookup function, so those tables do not depend on
 * the machine running them. Devices built from a DeviceInfo report imposed figures, while a
 * default-built one probes the real machine. Address opening is covered in two halves: openURL's
 * filter in front of a recording launcher, then the xdg-open launcher itself, run as a real
 * process against a script placed on PATH.
 */
#include "platform/device/device.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::Device;
using platform::DeviceInfo;
using platform::Language;

// ---------------------------------------------------------------------------------------------
// Language

struct LocaleCase {
  const char* locale;
  Language expected;
};

// Letter case and the separator (_ or -) do not matter, and a codeset or @ modifier is ignored.
// For Chinese a script tag outranks the region, so zh-Hant-CN is Traditional although zh_CN is
// Simplified. Other is for a well-formed code without an entry of its own (nl, fil); text that is
// not a language code, such as "english" or "1234", is Unknown.
TEST(DeviceLanguage, FromLocale) {
  const LocaleCase cases[] = {
      {"tr_TR.UTF-8", Language::Turkish},
      {"tr", Language::Turkish},
      {"en_US.UTF-8", Language::English},
      {"en_GB", Language::English},
      {"EN_us", Language::English},
      {"fr_CA.ISO-8859-1", Language::French},
      {"de_DE@euro", Language::German},
      {"ar_EG.UTF-8", Language::Arabic},
      {"es_MX", Language::Spanish},
      {"pt_BR.UTF-8", Language::Portuguese},
      {"pt-PT", Language::Portuguese},
      {"ru_RU.KOI8-R", Language::Russian},
      {"zh", Language::ChineseSimplified},
      {"zh_CN.UTF-8", Language::ChineseSimplified},
      {"zh_SG", Language::ChineseSimplified},
      {"zh_Hans", Language::ChineseSimplified},
      {"zh-Hans-HK", Language::ChineseSimplified},
      {"zh_TW.UTF-8", Language::ChineseTraditional},
      {"zh_HK", Language::ChineseTraditional},
      {"zh_MO", Language::ChineseTraditional},
      {"zh_Hant", Language::ChineseTraditional},
      {"zh-Hant-CN", Language::ChineseTraditional},
      {"zh_tw", Language::ChineseTraditional},
      {"ja_JP.UTF-8", Language::Japanese},
      {"nl_NL.UTF-8", Language::Other},
      {"fil_PH", Language::Other},
      {"C", Language::Unknown},
      {"C.UTF-8", Language::Unknown},
      {"POSIX", Language::Unknown},
      {"", Language::Unknown},
      {"   ", Language::Unknown},
      {"1234", Language::Unknown},
      {"_US", Language::Unknown},
      {"english", Language::Unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Device::languageFromLocale(c.locale), c.expected) << '"' << c.locale << '"';
  }
}

struct EnvCase {
  const char* name;
  // A name absent from the map is an unset variable, which differs from one present with an empty
  // value; the cases cover both.
  std::map<std::string, std::string> env;
  Language expected;
};

// LANGUAGE comes first, then LC_ALL, LC_MESSAGES and LANG. A variable without a usable entry is
// passed over, but C or POSIX is an answer and ends the search: LC_ALL=C with LANG=de_DE gives
// Unknown, not German.
TEST(DeviceLanguage, FromEnvironmentInPrecedenceOrder) {
  const EnvCase cases[] = {
      {"nothing set", {}, Language::Unknown},
      {"LANG only", {{"LANG", "de_DE.UTF-8"}}, Language::German},
      {"LC_MESSAGES over LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, Language::French},
      {"LC_ALL over LC_MESSAGES",
       {{"LC_ALL", "ru_RU"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}},
       Language::Russian},
      {"LANGUAGE over everything", {{"LANGUAGE", "tr_TR"}, {"LC_ALL", "ru_RU"}, {"LANG", "de_DE"}}, Language::Turkish},
      {"first entry of LANGUAGE", {{"LANGUAGE", "zh_TW:zh_CN:en"}, {"LANG", "en_US"}}, Language::ChineseTraditional},
      {"empty entries of LANGUAGE skipped", {{"LANGUAGE", "::pt_BR:en"}}, Language::Portuguese},
      {"empty LANGUAGE ignored", {{"LANGUAGE", ""}, {"LANG", "es_ES"}}, Language::Spanish},
      {"LANGUAGE of only colons ignored", {{"LANGUAGE", ":"}, {"LANG", "es_ES"}}, Language::Spanish},
      {"empty LC_ALL ignored", {{"LC_ALL", ""}, {"LANG", "ar_SA"}}, Language::Arabic},
      {"C in LC_ALL wins over LANG", {{"LC_ALL", "C"}, {"LANG", "de_DE"}}, Language::Unknown},
      {"POSIX in LANG", {{"LANG", "POSIX"}}, Language::Unknown},
  };
  for (const auto& c : cases) {
    // Stands in for getenv: null when unset, otherwise a pointer into the case's own map, which
    // outlives the call.
    const auto lookup = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(Device::languageFromEnvironment(lookup), c.expected) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Hardware figures

TEST(DeviceHardware, ImposedFiguresAreReported) {
  const Device device(DeviceInfo{8, 2400, 3000, Language::ChineseTraditional});
  EXPECT_EQ(device.processorCount(), 8);
  EXPECT_EQ(device.processorFrequencyMHz(), 2400);
  EXPECT_EQ(device.systemMemoryMB(), 3000);
  EXPECT_EQ(device.deviceLanguage(), Language::ChineseTraditional);
}

// Negative figures come back as 0, the same value that stands for an unknown frequency, so callers
// have one value to test for.
TEST(DeviceHardware, NegativeFiguresReadAsUnknown) {
  const Device device(DeviceInfo{-1, -2400, -5, Language::English});
  EXPECT_EQ(device.processorCount(), 0);
  EXPECT_EQ(device.processorFrequencyMHz(), 0);
  EXPECT_EQ(device.systemMemoryMB(), 0);
}

// The bounds are loose because the figures come from whatever machine runs the test.
TEST(DeviceHardware, ProbedFiguresArePlausible) {
  const Device device;
  EXPECT_GE(device.processorCount(), 1);
  EXPECT_GE(device.systemMemoryMB(), 64);
  EXPECT_GE(device.processorFrequencyMHz(), 0);  // 0 on machines that do not say
  EXPECT_LT(device.processorFrequencyMHz(), 100000);
}

// The figure is rounded to the nearest MHz, not cut off: 1800500 kHz is 1800.5 MHz and gives 1801,
// and 999 kHz gives 1. Surrounding white space is accepted, but trailing text such as "kHz" makes
// the whole reading 0.
TEST(DeviceHardware, MaxFrequencyFileInKHz) {
  const std::pair<const char*, int> cases[] = {
      {"2400000\n", 2400}, {"1800500", 1801}, {"  3600000  \n", 3600}, {"999", 1}, {"", 0},
      {"abc", 0},          {"-2400000", 0},   {"2400000 kHz", 0},
  };
  for (const auto& [text, mhz] : cases) EXPECT_EQ(Device::frequencyFromMaxFreqKHz(text), mhz) << '"' << text << '"';
}

// Cores may report different speeds, so the highest counts: 2445.406 and 3100.000 give 3100.
// Fractions round, as 1799.6 to 1800.
TEST(DeviceHardware, CpuInfoTakesLargestCpuMHz) {
  const std::pair<const char*, int> cases[] = {
      {"processor\t: 0\ncpu MHz\t\t: 2445.406\nprocessor\t: 1\ncpu MHz\t\t: 3100.000\n", 3100},
      {"cpu MHz\t\t: 1799.6\n", 1800},
      {"processor\t: 0\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd\n", 0},  // ARM: no figure
      {"cpu MHz\t\t: unknown\n", 0},
      {"", 0},
  };
  for (const auto& [text, mhz] : cases) EXPECT_EQ(Device::frequencyFromCpuInfo(text), mhz) << text;
}

// ---------------------------------------------------------------------------------------------
// Vibration and quitting

TEST(DeviceActions, VibrateCallsHandlerOnceEachTime) {
  Device device(DeviceInfo{});
  device.vibrate();  // no handler: nothing happens
  int calls = 0;
  device.setVibrateHandler([&] { ++calls; });
  device.vibrate();
  device.vibrate();
  EXPECT_EQ(calls, 2);
}

TEST(DeviceActions, QuitIsRequestedOnlyAfterQuit) {
  Device device(DeviceInfo{});
  EXPECT_FALSE(device.quitRequested());
  device.quit();
  EXPECT_TRUE(device.quitRequested());
}

// ---------------------------------------------------------------------------------------------
// Web addresses

TEST(DeviceOpenURL, OnlyPlainWebAddressesReachTheLauncher) {
  // The explicit length 21 covers the 20 characters up to the last slash plus the NUL, which a
  // plain C string would lose. The literal with \x85 is split because the following "a" would
  // otherwise be read as another hex digit. The last address is over the limit by the length of
  // its prefix.
  const std::pair<std::string, bool> cases[] = {
      {"https://example.com/privacy", true},
      {"http://example.com", true},
      {"HTTPS://Example.com/a?b=1&c=2#top", true},
      {"https://example.com/?q=$(id);x=`id`|y&z", true},  // harmless: never seen by a shell
      {"file:///etc/passwd", false},
      {"http://x y", false},
      {"; rm -rf", false},
      {"; rm -rf /", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"https:example.com", false},
      {" https://example.com", false},
      {"https://example.com\n--help", false},
      {"https://example.com\t", false},
      {std::string("https://example.com/\0x", 21), false},
      {"https://example.com/\x7f", false},
      {"https://ex\xc2\x85"
       "ample.com",
       false},  // a C1 control in UTF-8
      {"-https://example.com", false},
      {"", false},
      {"https://example.com/" + std::string(Device::kMaxUrlLength, 'a'), false},
  };
  // A new device and list for each case, so that a launch cannot be counted towards a later
  // address.
  for (const auto& [url, accepted] : cases) {
    Device device(DeviceInfo{});
    std::vector<std::string> launched;
    device.setUrlLauncher([&](const std::string& u) {
      launched.push_back(u);
      return true;
    });
    EXPECT_EQ(device.openURL(url), accepted) << url;
    // An accepted address arrives exactly once and unchanged; a refused one never reaches the
    // launcher.
    EXPECT_EQ(launched, accepted ? std::vector<std::string>{url} : std::vector<std::string>{}) << url;
  }
}

TEST(DeviceOpenURL, LauncherFailureIsReported) {
  Device device(DeviceInfo{});
  device.setUrlLauncher([](const std::string&) { return false; });
  EXPECT_FALSE(device.openURL("https://example.com"));
}

// Runs xdg-open through PATH: a stand-in script in a temp dir records its arguments.
class XdgOpenTest : public testing::Test {
 protected:
  // PATH is copied into a string because the pointer from getenv may not survive the later setenv.
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    record_ = dir_.path() / "args";
  }
  // Runs even when an assertion ends the test early, so the changed PATH does not leak into later
  // tests.
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

  // The script writes its argument count and first argument to a temporary name and then renames
  // it, so waitForRecord never finds a half-written record.
  void installStandIn() {
    const fs::path script = dir_.path() / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$#\" \"$1\" > '"
                          << record_.string() << ".tmp' && mv '" << record_.string() << ".tmp' '" << record_.string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    // The old PATH stays behind the temp dir because the script itself needs mv.
    setenv("PATH", (dir_.path().string() + ":" + savedPath_).c_str(), 1);
  }

  // The launched process is detached: wait for it to leave its record (at most 10 s).
  std::string waitForRecord() {
    // On timeout the file cannot be opened and the result is an empty string, which fails the
    // caller's comparison.
    for (int n = 0; n < 1000 && !fs::exists(record_); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  testsupport::TempDir dir_;
  std::string savedPath_;
  fs::path record_;
};

TEST_F(XdgOpenTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  installStandIn();
  // ${IFS} stands in for a space, which openURL would refuse; a shell would expand it and run
  // touch.
  const std::string url = "https://example.com/?a=$(touch${IFS}pwned)&b=`touch${IFS}pwned`;touch${IFS}pwned";
  ASSERT_TRUE(Device::launchWithXdgOpen(url));
  // The leading 1 is the argument count: the address was not split.
  EXPECT_EQ(waitForRecord(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "pwned"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(XdgOpenTest, MissingXdgOpenIsReportedAsFailure) {
  setenv("PATH", dir_.path().c_str(), 1);  // an empty directory
  EXPECT_FALSE(Device::launchWithXdgOpen("https://example.com"));
}

TEST_F(XdgOpenTest, LeavesNoChildToReap) {
  installStandIn();
  ASSERT_TRUE(Device::launchWithXdgOpen("https://example.com"));
  // The record shows that the script has run, so the check below does not pass merely for coming
  // too early.
  waitForRecord();
  // The intermediate child was reaped and the browser process is not ours.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  // With WNOHANG a running child would give 0 and an unreaped one its process id; ECHILD means
  // this process has no children at all. A child left by another test in the same program would
  // also fail this.
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
