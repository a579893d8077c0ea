#pragma once
// A preference store in a test's fresh directory; throws when it cannot be opened.

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/prefs/prefs.h"
#include "support/temp_dir.h"

namespace testsupport {

inline std::unique_ptr<platform::Prefs> prefsIn(const TempDir& dir) {
  std::string error;
  auto prefs = platform::Prefs::open(dir.path(), error);
  if (!prefs) throw std::runtime_error(error);
  return prefs;
}

}  // namespace testsupport
