#pragma once
// The interstitial request as game code calls it: "show an interstitial now if one may be
// shown". The advert manager serves it (it knows whether adverts are switched off); without a
// connected manager (EngineServices::interstitials null) the request does nothing.

namespace platform {

class Interstitials {
 public:
  virtual ~Interstitials() = default;
  virtual void InsterstitialGoster() = 0;
};

}  // namespace platform
