/*
 * Compares the stored language with the one last written and touches the node's text components
 * only when they differ, so the per-frame call is usually just a preference read.
 */
#include "ads/link_caption.h"

#include "ads/advert_texts.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"

namespace ads {

void LinkCaption::lateUpdate() {
  const int dil = prefs().getInt(playerdata::keys::dil);
  // shown_ starts at -1, so the first call writes for any other number.
  if (dil == shown_) return;
  shown_ = dil;
  const AdvertTexts& t = advertTexts(dil);
  const std::string caption = which == Which::Rate ? std::string("\u2605 ") + t.rateButton : t.policyButton;
  if (auto* text = node().getComponent<platform::UIText>()) {
    text->text = caption;
    text->language = t.language;
  }
  if (auto* text = node().getComponent<platform::Text3D>()) {
    text->text = caption;
    text->language = t.language;
  }
}

}  // namespace ads
