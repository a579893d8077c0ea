#pragma once
// The main menu's advert manager with its scene values, and, until the menu's stations
// place them, a rate button and a privacy-policy link on the menu canvas.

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
// Adds "RateButton" (a `RateB` with its click sound) and "PolicyLink" (a `url`) at the
// bottom right of `canvas`.
void addRateAndPolicy(platform::Node& canvas);
// What the house adverts may offer: the levels of the level table, the garage's riders and
// bike colours.
ads::HouseCatalogue houseCatalogue();

}  // namespace scenes
