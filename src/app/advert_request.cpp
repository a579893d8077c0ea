/*
 * Turns the kind string into one request when the engine starts: "rating" goes straight to
 * RatePlugin, while the others go through the advert manager, which is added first if missing.
 */
#include "app/advert_request.h"

#include "ads/rate_plugin.h"
#include "ads/reklam.h"
#include "platform/core/engine.h"
#include "scenes/adverts.h"

namespace app {

namespace {

class AdvertRequest final : public Extension {
 public:
  explicit AdvertRequest(std::string kind) : kind_(std::move(kind)) {}

  void started(platform::Engine& engine) override {
    if (kind_ == "rating") {
      ads::RatePlugin::show(engine.services().bridge, ads::kPackageName);
      return;
    }
    // With no active scene no manager is added, and the static calls below do nothing while
    // `instance` is null.
    if (!ads::Reklam::instance && engine.scenes().activeScene())
      scenes::addAdvertManager(*engine.scenes().activeScene());
    if (kind_ == "interstitial") ads::Reklam::InsterstitialGoster();
    if (kind_ == "banner") ads::Reklam::BannerGoster();
  }

 private:
  std::string kind_;
};

}  // namespace

std::unique_ptr<Extension> makeAdvertRequest(const std::string& kind) { return std::make_unique<AdvertRequest>(kind); }

}  // namespace app
