#include "riding/time_text.h"

#include <cmath>

namespace riding {

namespace {
// A part in decimal, "0" in front when it has one character.
std::string twoDigits(float part) {
  std::string s = std::to_string(static_cast<long long>(part));
  return s.size() == 1 ? "0" + s : s;
}
}  // namespace

TimeText timeText(float seconds) {
  TimeText t;
  t.dk = twoDigits(seconds / 60.0f);
  t.saniye = twoDigits(std::fmod(seconds, 60.0f));
  t.salise = twoDigits(std::fmod(seconds * 100.0f, 100.0f));
  return t;
}

}  // namespace riding
