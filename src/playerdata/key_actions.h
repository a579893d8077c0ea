#pragma once
// The game's rebindable actions: the riding screen's and the menu's, with their default keys
// (the control tables of the README) and the names the information panel shows.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Input;
class Prefs;
class KeyBindings;
enum class Key : uint16_t;
}  // namespace platform

namespace playerdata {

// Action ids, as stored ("bind.<id>.<slot>") and as the readers ask the map.
namespace action {
inline constexpr const char* pedal = "pedal";
inline constexpr const char* brake = "brake";
inline constexpr const char* steerLeft = "steerLeft";
inline constexpr const char* steerRight = "steerRight";
inline constexpr const char* handBrake = "handBrake";
inline constexpr const char* pause = "pause";
inline constexpr const char* restart = "restart";
inline constexpr const char* slowMotion = "slowMotion";
inline constexpr const char* mainMenu = "mainMenu";
inline constexpr const char* menuPrevious = "menuPrevious";
inline constexpr const char* menuNext = "menuNext";
inline constexpr const char* menuSubmit = "menuSubmit";
inline constexpr const char* menuCancel = "menuCancel";
}  // namespace action

// Fills the input's binding map with the defaults and ties the steering axis and the virtual
// buttons to their actions; then takes what `prefs` holds (when given).
void installKeyActions(platform::Input& input, const platform::Prefs* prefs);
// Writes every action's keys to the store.
void storeKeyActions(const platform::Input& input, platform::Prefs& prefs);
// The action's keys from the input's map; the defaults where the map lacks the action (an
// input the game has not filled, as a test's engine has).
std::vector<platform::Key> actionKeys(const platform::Input& input, const char* actionId);
bool actionHeld(const platform::Input& input, const char* actionId);
bool actionDown(const platform::Input& input, const char* actionId);
// An action's keys as the information panel writes them ("↑  W"); "-" when it has none.
std::string keysText(const platform::Input& input, const char* actionId);

}  // namespace playerdata
