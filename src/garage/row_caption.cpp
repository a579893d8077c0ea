/*
 * Rebuilds the caption from the arrow's current index and the texts of the stored language, and
 * does nothing without a text component or an arrow.
 */
#include "garage/row_caption.h"

#include "ads/advert_texts.h"
#include "garage/rider_choice.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "platform/text/text3d.h"
#include "playerdata/pref_keys.h"

namespace garage {

void RowCaption::lateUpdate() {
  auto* text = node().getComponent<platform::Text3D>();
  if (!text || (!rider && !colour)) return;
  const ads::AdvertTexts& t = ads::advertTexts(prefs().getInt(playerdata::keys::dil));
  // Indices count from 0 and captions from 1, so a deger of 2 is passed on as 3.
  std::string caption = rider ? ads::numbered(t.rider, rider->deger + 1) : ads::numbered(t.colour, colour->deger + 1);
  if (text->text != caption) text->text = std::move(caption);
  text->language = t.language;
}

}  // namespace garage
