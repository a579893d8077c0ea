#pragma once
// Connects the level run's calls out (EngineServices::interstitials and ::rating) to the
// advert manager's class-wide interstitial request and to the rating-dialog bridge.

#include <string>

#include "platform/ads/interstitials.h"
#include "platform/bridge/rating_dialog.h"

namespace platform {
class Bridge;
}

namespace ads {

class AdvertHooks final : public platform::Interstitials, public platform::RatingDialog {
 public:
  // `bridge` may be null (no rating dialog).
  explicit AdvertHooks(platform::Bridge* bridge) : bridge_(bridge) {}
  void InsterstitialGoster() override;
  void show(const std::string& packageId) override;

 private:
  platform::Bridge* bridge_;
};

}  // namespace ads
