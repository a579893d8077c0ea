#pragma once
// The main menu's advert manager with its scene values, and the behaviours of its rate button
// and privacy-policy link.

namespace platform {
class Node;
class Scene;
}  // namespace platform

namespace ads {
class Reklam;
struct HouseCatalogue;
}  // namespace ads

namespace scenes {

// Adds the object "Reklam" with its manager: the house ad units, no test devices.
ads::Reklam& addAdvertManager(platform::Scene& scene);
// Makes `rate` the rate button (a `RateB`; its click is the button's own sound) and `policy`
// the privacy-policy link (a `url`), both 3D buttons of a menu station whose captions
// follow the stored language.
void addRateAndPolicy(platform::Node& rate, platform::Node& policy);
// What the house adverts may offer: the levels of the level table, the garage's riders and
// bike colours.
ads::HouseCatalogue houseCatalogue();

}  // namespace scenes
