#include "ads/link_caption.h"

#include "ads/advert_texts.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"

namespace ads {

void LinkCaption::start() {
  auto* text = node().getComponent<platform::UIText>();
  if (!text) return;
  const AdvertTexts& t = advertTexts(prefs().getInt(playerdata::keys::dil));
  text->text = which == Which::Rate ? std::string("\u2605 ") + t.rateButton : t.policyButton;
  text->language = t.language;
}

}  // namespace ads
