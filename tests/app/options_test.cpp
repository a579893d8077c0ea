/*
 * Runs the command-line parser in-process on hand-built argument lists and checks the status it
 * returns, the options it fills in and the text of its errors. The cases go through one helper,
 * which supplies the program name and captures both output streams. A status of -1 means the
 * arguments were accepted, 0 that help or version was asked for, and 2 that the input was refused.
 * The default data directory comes from the process environment, so one case rewrites those
 * variables while it runs, and cases that give no directory depend on their values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "app/options.h"

namespace {
// Takes the list by value, so the insert below changes only this copy. The error text is copied
// out only when the caller passes err.
int parse(std::vector<const char*> args, app::Options& o, std::string* err = nullptr) {
  // Stands in for argv[0]: {"--frames", "25"} reaches the parser as three entries, with the
  // options starting at index 1.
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
  // Fatal on failure, because the next line dereferences the optional.
  ASSERT_TRUE(o.fixedFrameTime);
  EXPECT_DOUBLE_EQ(*o.fixedFrameTime, 0.02);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.dumpScene, "s.json");
  app::Options d;
  // Needs HOME or XDG_DATA_HOME to hold an absolute path in the test's environment; with neither,
  // no default directory exists and the status is 2.
  EXPECT_EQ(parse({}, d), -1);
  EXPECT_FALSE(d.fixedFrameTime);
  EXPECT_NE(d.dataDir.find("trelvan"), std::string::npos);
}

// Without HOME or XDG_DATA_HOME set to an absolute path there is no default directory: the
// game must not make one up relative to wherever it was started.
TEST(Options, NoHomeMeansNoDefaultDataDirectory) {
  // One absolute path in either variable is enough. Empty and relative values count the same as
  // unset ones.
  const struct {
    const char *xdg, *home;
    int status;
  } cases[] = {{nullptr, nullptr, 2}, {"", "", 2}, {"rel", "rel", 2}, {nullptr, "/h", -1}, {"/x", nullptr, -1}};
  // Copied into a string because the pointer from getenv may not stay valid once setenv changes
  // the variable.
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const auto& c : cases) {
    // A null value removes the variable, which setenv cannot express; the 1 overwrites a value
    // already there.
    auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    app::Options o;
    std::string err;
    EXPECT_EQ(parse({"--headless"}, o, &err), c.status) << (c.home ? c.home : "(unset)");
    if (c.status == 2) {
      EXPECT_NE(err.find("--data-dir"), std::string::npos) << err;
    }
    // A directory given on the command line needs no HOME.
    app::Options given;
    // Runs under each environment of the table, including those that have just given status 2.
    EXPECT_EQ(parse({"--data-dir", "/tmp/d"}, given), -1);
  }
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(Options, ServicesAddressIsASettingWithTheLoopbackDefault) {
  app::Options d;
  EXPECT_EQ(parse({}, d), -1);
  EXPECT_EQ(d.services, "127.0.0.1:7777");
  EXPECT_FALSE(d.servicesGiven) << "without --services the game may start a server of its own";
  app::Options o;
  EXPECT_EQ(parse({"--services", "127.0.0.1:8000"}, o), -1);
  EXPECT_EQ(o.services, "127.0.0.1:8000");
  EXPECT_TRUE(o.servicesGiven);
}

TEST(Options, BadInputIsAClearErrorWithStatusTwo) {
  // The port cases sit just outside the valid range: 0 is below 1 and 65536 is above 65535.
  const std::vector<std::vector<const char*>> bad = {{"--bogus"},
                                                     {"--frames", "x"},
                                                     {"--frames", "-3"},
                                                     {"--frames"},
                                                     {"--fixed-frame-time", "0"},
                                                     {"--fixed-frame-time", "nan"},
                                                     {"--real-clock", "--fixed-frame-time", "0.01"},
                                                     {"extra"},
                                                     {"--data-dir", ""},
                                                     {"--data-dir="},
                                                     {"--services", "nohost"},
                                                     {"--services", ":7777"},
                                                     {"--services", "h:"},
                                                     {"--services", "h:0"},
                                                     {"--services", "h:65536"},
                                                     {"--services", "h:12a"}};
  for (auto& args : bad) {
    // Fresh options for each case, so nothing set by an earlier list carries over.
    app::Options o;
    std::string err;
    EXPECT_EQ(parse(args, o, &err), 2) << args[0];
    EXPECT_NE(err.find("trelvan:"), std::string::npos) << args[0];
  }
  app::Options o;
  EXPECT_EQ(parse({"--help"}, o), 0);
  EXPECT_EQ(parse({"--version"}, o), 0);
}

// A value that is no number says so (not "out of range"); a number out of range still says that.
TEST(Options, NumbersAreReadAsNumbers) {
  // The messages are matched as substrings: "0" parses as a whole number and fails only on its
  // range, so that row looks for the range wording alone.
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"--frames", "abc"}, "--frames: 'abc' is not a whole number"},
      {{"--frames", "2.5"}, "--frames: '2.5' is not a whole number"},
      {{"--frames", "12x"}, "--frames: '12x' is not a whole number"},
      {{"--fixed-frame-time", "fast"}, "--fixed-frame-time: 'fast' is not a number"},
      {{"--ads-delay", "1s"}, "--ads-delay: '1s' is not a number"},
      {{"--frames", "0"}, "not in range"},
  };
  for (const auto& [args, message] : cases) {
    app::Options o;
    std::string err;
    EXPECT_EQ(parse(args, o, &err), 2) << args[1];
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
  app::Options o;
  EXPECT_EQ(parse({"--frames", "25", "--ads-delay", "0.5"}, o), -1);
  EXPECT_EQ(o.frames, 25);
  EXPECT_DOUBLE_EQ(o.adsDelay, 0.5);
}
