/*
 * Keeps menu scales and texts in step with values held elsewhere, by polling them in lateUpdate.
 * The two text classes remember what they last wrote for, so the string table is opened just when
 * the language or level differs. Both also run from start, which fills the text before the first
 * late update.
 */
#include "menus/menu_texts.h"

#include <nlohmann/json.hpp>

#include "ads/advert_texts.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "platform/resources/string_table.h"
#include "platform/text/text3d.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "playerdata/item_loader.h"
#include "playerdata/pref_keys.h"

namespace menus {

void SizeAsScale::lateUpdate() {
  auto* rect = node().getComponent<platform::RectTransform>();
  // The test also rejects a NaN reference and prevents division by zero. With reference 200, a
  // width of 159 gives scale 0.795; z is kept.
  if (!rect || !(reference > 0)) return;
  const platform::Vec3 s = node().localScale();
  node().setLocalScale({rect->sizeDelta.x / reference, rect->sizeDelta.y / reference, s.z});
}

void TableText::lateUpdate() {
  const int dil = prefs().getInt(playerdata::keys::dil);
  if (dil == shown_) return;
  // Stored before the checks below, so a language without an entry or text is tried once, not
  // every frame.
  shown_ = dil;
  auto* text = node().getComponent<platform::Text3D>();
  auto* uiText = node().getComponent<platform::UIText>();
  const std::optional<std::string_view> name = playerdata::entryNameFor(dil);
  if ((!text && !uiText) || !name) return;
  const platform::StringTable table(resources(), "", std::string(*name));
  const std::string s = table.get(key);
  if (s.empty()) return;
  const char* language = ads::advertTexts(dil).language;
  if (text) text->text = s, text->language = language;
  if (uiText) uiText->text = s, uiText->language = language;
}

void TableText::dump(nlohmann::json& out) const { out["key"] = key; }

void LevelName::lateUpdate() {
  // With no chooser bound, level 0 is used.
  const int level = shown ? shown() : 0, dil = prefs().getInt(playerdata::keys::dil);
  if (level == shownLevel_ && dil == shownLanguage_) return;
  shownLevel_ = level, shownLanguage_ = dil;
  auto* text = node().getComponent<platform::Text3D>();
  auto* uiText = node().getComponent<platform::UIText>();
  const std::optional<std::string_view> name = playerdata::entryNameFor(dil);
  if ((!text && !uiText) || !name) return;
  const platform::StringTable table(resources(), "", std::string(*name));
  // Keys count from 1: index 0 reads "level.name.1", index 20 "level.name.21".
  const std::string s = table.get("level.name." + std::to_string(level + 1));
  const char* language = ads::advertTexts(dil).language;
  if (text) text->text = s, text->language = language;
  if (uiText) uiText->text = s, uiText->language = language;
}

void LevelName::dump(nlohmann::json& out) const { out["level"] = shownLevel_; }

}  // namespace menus
