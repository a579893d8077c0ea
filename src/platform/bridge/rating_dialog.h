#pragma once
// The store-rating dialog through the bridge to platform objects. Without a connected bridge
// (EngineServices::rating null) no dialog opens.

#include <string>

namespace platform {

class RatingDialog {
 public:
  virtual ~RatingDialog() = default;
  // Opens the store's rating dialog for the app `packageId` ("com.Vornak.Trelvan").
  virtual void show(const std::string& packageId) = 0;
};

}  // namespace platform
