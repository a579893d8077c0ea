#pragma once
// The rating-dialog bridge: each show creates a new object of the platform's rating plug-in
// class "CustomRating" and calls its "show" with the app's package identifier. Whether and
// when a dialog really appears is the plug-in's affair; without a bridge, or without the
// class, nothing happens and the caller carries on.

#include <memory>
#include <string>

namespace platform {
class Bridge;
class PlatformObject;
}  // namespace platform

namespace ads {

class RatePlugin {
 public:
  // The plug-in object created by the last show; none before the first.
  static std::shared_ptr<platform::PlatformObject> jo;

  // `bridge` is the engine's (EngineServices::bridge); null: nothing happens.
  static void show(platform::Bridge* bridge, const std::string& package_name);
};

// The app's package identifier, the one argument the game passes to the dialog.
inline constexpr const char* kPackageName = "com.Vornak.Trelvan";

}  // namespace ads
