#pragma once
// The key binding map: every rebindable action with its default keys, its current keys and
// the localisation key of its name. The game fills it once (its own table of actions), loads
// what the player stored, and every reader asks it for an action's keys instead of naming a
// key. Actions of one group (the riding screen, the menu) may not share a key; actions of
// different groups may (Up pedals while riding and moves the menu's highlight).
//
// Storage is one int per action and slot under "bind.<action>.<slot>": the Key's number, or
// -1 for an empty slot. An absent or unknown value keeps the default, so a store written
// before an action existed reads as the defaults.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cstdint>

namespace platform {

enum class Key : uint16_t;  // input.h

class KeyBindings {
 public:
  static constexpr int kSlots = 2;
  using Keys = std::array<Key, kSlots>;  // Key::None (0) marks an empty slot

  struct Action {
    std::string id;       // "pedal"
    std::string group;    // "riding", "menu"
    std::string textKey;  // its name in the localisation asset
    Keys defaults{};
    Keys keys{};
  };

  // Adds an action bound to its defaults (a second add of the same id replaces it).
  void add(std::string id, std::string group, std::string textKey, Keys defaults);

  const std::vector<Action>& actions() const { return actions_; }
  const Action* find(std::string_view id) const;
  // The action's keys, empty slots left out; empty for an unknown action.
  std::vector<Key> keys(std::string_view id) const;
  // The keys of an action named by `defaultKey` among its defaults, in every group: where a
  // device that speaks in fixed keys (the gamepad's D-pad) should press.
  std::vector<Key> followDefault(Key defaultKey) const;

  // Binds `key` alone to the action. Refused, nothing changed, when another action of the
  // same group holds the key: returns that action. Unknown action or Key::None: refused with
  // nullptr and `unknown` set.
  struct Refusal {
    const Action* holder = nullptr;
    bool unknown = false;
  };
  std::optional<Refusal> rebind(std::string_view id, Key key);
  void resetToDefaults();

  // Reading and writing the store, through the caller's int store.
  static std::string storeKey(std::string_view id, int slot);
  void load(const std::function<std::optional<int>(const std::string&)>& read);
  void store(const std::function<void(const std::string&, int)>& write) const;

 private:
  Action* findMutable(std::string_view id);
  std::vector<Action> actions_;
};

// A key's name as the player reads it and as input scripts write it ("Up", "W", "F1").
std::string_view keyName(Key k);
// The key a name means (case-insensitive for single letters); Key::None when none.
Key keyFromName(std::string_view name);

}  // namespace platform
