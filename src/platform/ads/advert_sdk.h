#pragma once
// The advert SDK as the game's advert manager calls it: banner views and interstitials with
// load, show, hide, a loaded test, a closed event and destroy, and advert requests that may
// name test devices. Every result and event of a backend is delivered on the main thread,
// inside a frame (a backend that loads elsewhere hands its results over in the frame's input
// step). Errors are kept inside the SDK: a failed load leaves the advert unloaded.

#include <memory>
#include <string>
#include <vector>

namespace platform {

// One advert request. Test devices ask the network for test adverts on those devices.
struct AdRequest {
  std::vector<std::string> testDevices;
};

// Builds a request in the SDK's usual way: AdRequestBuilder().AddTestDevice(id).Build().
class AdRequestBuilder {
 public:
  AdRequestBuilder& AddTestDevice(std::string deviceId) {
    request_.testDevices.push_back(std::move(deviceId));
    return *this;
  }
  AdRequest Build() const { return request_; }

  // The identifier that stands for every emulator and desktop test run.
  static constexpr const char* kTestDeviceSimulator = "SIMULATOR";

 private:
  AdRequest request_;
};

// The smart banner takes the screen's full width and a height that follows the screen's.
enum class AdSize { SmartBanner };
enum class AdPosition { Top, Bottom };

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  // Shows the banner once an advert is in it; a banner shown before its advert arrives
  // appears when it does.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
};

class InterstitialAd;

// What the closed event passes: nothing beyond the event itself.
struct AdEventArgs {};

// A receiver of an interstitial's closed event. The event calls each registered receiver
// once per registration, as a multicast delegate does: registering twice calls twice.
class InterstitialClosedHandler {
 public:
  virtual ~InterstitialClosedHandler() = default;
  virtual void InterstitialDelegate(InterstitialAd& sender, const AdEventArgs& args) = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  // True from a successful load until the advert is shown.
  virtual bool IsLoaded() const = 0;
  // Shows a loaded advert full screen; does nothing when none is loaded.
  virtual void Show() = 0;
  // Takes the advert off the screen without a closed event and frees it; the object stays
  // safe to call (and does nothing) until it is deleted.
  virtual void Destroy() = 0;
  // The closed event (the player closed the advert).
  virtual void addClosedHandler(InterstitialClosedHandler& handler) = 0;
  // Removes one registration of `handler`; none: nothing happens.
  virtual void removeClosedHandler(InterstitialClosedHandler& handler) = 0;
};

class AdvertSdk {
 public:
  virtual ~AdvertSdk() = default;
  virtual std::unique_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
};

}  // namespace platform
