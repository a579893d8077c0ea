// The PNG writer reports every failure to save a frame (open, write, flush, close) with the
// reason, and removes what a failed write left of a regular file.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/png_writer.h"
#include "support/temp_dir.h"

namespace {

platform::Image smallImage() {
  platform::Image img;
  img.width = 64;
  img.height = 64;
  img.channels = 4;
  img.pixels.assign(size_t(img.width) * img.height * img.channels, 0);
  // Noise, so that the compressed file is larger than one stdio buffer.
  uint32_t x = 12345;
  for (auto& p : img.pixels) p = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  return img;
}

TEST(PngWriter, WritesAPngFile) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "shot.png";
  std::string error;
  ASSERT_TRUE(platform::writePng(path.string(), smallImage(), error)) << error;
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST(PngWriter, EveryFailureSaysWhy) {
  testsupport::TempDir dir;
  struct stat st {};
  const bool haveFull = stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode);
  const struct {
    std::string path;
    platform::Image image;
    const char* reason;
  } cases[] = {
      {(dir.path() / "missing" / "shot.png").string(), smallImage(), "No such file or directory"},
      {dir.path().string(), smallImage(), "Is a directory"},
      {(dir.path() / "empty.png").string(), platform::Image{}, "no finished frame"},
      {haveFull ? "/dev/full" : "", smallImage(), "No space left on device"},
  };
  for (const auto& c : cases) {
    if (c.path.empty()) continue;  // no /dev/full on this machine
    std::string error;
    EXPECT_FALSE(platform::writePng(c.path, c.image, error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
  // The device is a device still: a failed write never removes what it did not create.
  if (haveFull) {
    EXPECT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
}

}  // namespace
