#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/options.h"

namespace {
int parse(std::vector<const char*> args, app::Options& o, std::string* err = nullptr) {
  args.insert(args.begin(), "trelvan");
  std::ostringstream out, e;
  int r = app::parseOptions(int(args.size()), args.data(), o, out, e);
  if (err) *err = e.str();
  return r;
}
}  // namespace

TEST(Options, ValuesAndDefaults) {
  app::Options o;
  EXPECT_EQ(parse({"--headless", "--frames", "100", "--scene", "test-track", "--fixed-frame-time", "0.02", "--data-dir",
                   "/tmp/x", "--dump-scene", "s.json"},
                  o),
            -1);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 100);
  EXPECT_EQ(o.scene, "test-track");
  ASSERT_TRUE(o.fixedFrameTime);
  EXPECT_DOUBLE_EQ(*o.fixedFrameTime, 0.02);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.dumpScene, "s.json");
  app::Options d;
  EXPECT_EQ(parse({}, d), -1);
  EXPECT_FALSE(d.fixedFrameTime);
  EXPECT_NE(d.dataDir.find("trelvan"), std::string::npos);
}

TEST(Options, BadInputIsAClearErrorWithStatusTwo) {
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},  {"--frames", "x"},           {"--frames", "-3"},
      {"--frames"}, {"--fixed-frame-time", "0"}, {"--fixed-frame-time", "nan"},
      {"extra"}};
  for (auto& args : bad) {
    app::Options o;
    std::string err;
    EXPECT_EQ(parse(args, o, &err), 2) << args[0];
    EXPECT_NE(err.find("trelvan:"), std::string::npos) << args[0];
  }
  app::Options o;
  EXPECT_EQ(parse({"--help"}, o), 0);
  EXPECT_EQ(parse({"--version"}, o), 0);
}
