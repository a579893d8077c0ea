#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"

using namespace platform;

namespace {
// Captures the lines for one test and puts the log back as it was.
struct LogLines : ::testing::Test {
  std::vector<std::string> lines;
  log::Level was = log::threshold();
  void SetUp() override {
    log::setSink([this](log::Level, const std::string& line) { lines.push_back(line); });
  }
  void TearDown() override {
    log::setSink({});
    log::setThreshold(was);
  }
};
}  // namespace

// One line format for every level and source; levels below the threshold are dropped.
TEST_F(LogLines, FormatAndThreshold) {
  log::setThreshold(log::Level::Info);
  log::info("trelvan-services", "listening on %s:%d", "127.0.0.1", 7777);
  log::warning("audio", "sound '%s': %s", "chain", "not found");
  log::error("trelvan", "unknown scene '%s'", "99");
  log::debug("services", "not shown");
  log::setThreshold(log::Level::Debug);
  log::debug("services", "%d packets", 3);
  log::setThreshold(log::Level::Error);
  log::warning("text", "not shown either");
  const std::vector<std::string> want = {
      "trelvan-services: listening on 127.0.0.1:7777",
      "audio: warning: sound 'chain': not found",
      "trelvan: error: unknown scene '99'",
      "services: debug: 3 packets",
  };
  EXPECT_EQ(lines, want);
}

// A long message is written whole, however long the formatted text gets.
TEST_F(LogLines, LongMessagesAreWhole) {
  log::setThreshold(log::Level::Info);
  const std::string long_(5000, 'x');
  log::info("trelvan", "%s|%s", long_.c_str(), long_.c_str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "trelvan: " + long_ + "|" + long_);
}
