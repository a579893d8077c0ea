/*
 * Steps a test button through a fixed ring of language names, looking up one text on each tap.
 */
#include "playerdata/test_gui.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "platform/resources/string_table.h"
#include "playerdata/presentation.h"

namespace playerdata {

std::string nextTestLanguage(std::string_view name) {
  static constexpr std::array<std::string_view, 9> ring = {"English", "French",  "German",     "TR",     "Arabic",
                                                           "Spanish", "Chinese", "Porteguese", "Russian"};
  auto it = std::find(ring.begin(), ring.end(), name);
  if (it == ring.end()) return std::string(name);
  // The increment happens inside the comparison, so the end test already sees the next position:
  // after Russian it is the end, and the ring restarts at English.
  return std::string(++it == ring.end() ? ring.front() : *it);
}

void TestGUI::onTap() {
  playSound(&node());
  platform::StringTable table(resources(), "", currentLang);
  currentLang = nextTestLanguage(currentLang);
  setText(singleplayer, table.get("singleplayer"));
}

void TestGUI::dump(nlohmann::json& out) const { out["currentLang"] = currentLang; }

}  // namespace playerdata
