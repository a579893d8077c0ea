/*
 * Keeps a flat list of actions, each with default and current keys, and answers lookups by
 * scanning it in the order they were added. rebind() turns down a key that another action of the
 * group holds, and load() drops the whole stored set if two actions of a group would share one.
 * Add the actions before load(), which reads the store only for those already listed. Pointers
 * from find() and Refusal::holder point into the list, so a later add() or load() can invalidate
 * them.
 */
#include "platform/input/key_bindings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "platform/input/input.h"

namespace platform {

void KeyBindings::add(std::string id, std::string group, std::string textKey, Keys defaults) {
  Action a{std::move(id), std::move(group), std::move(textKey), defaults, defaults};
  // The search uses a.id because id has been moved from. A replaced action keeps its place in the
  // list but loses any rebinding, as its keys start again from the defaults.
  if (Action* old = findMutable(a.id))
    *old = std::move(a);
  else
    actions_.push_back(std::move(a));
}

const KeyBindings::Action* KeyBindings::find(std::string_view id) const {
  for (const Action& a : actions_)
    if (a.id == id) return &a;
  return nullptr;
}

KeyBindings::Action* KeyBindings::findMutable(std::string_view id) {
  return const_cast<Action*>(std::as_const(*this).find(id));
}

std::vector<Key> KeyBindings::keys(std::string_view id) const {
  std::vector<Key> out;
  if (const Action* a = find(id))
    for (Key k : a->keys)
      if (k != Key::None) out.push_back(k);
  return out;
}

// Matches on the defaults but returns current keys: the first filled slot of each match, without
// repeats. If Up is a default of a riding action and of a later menu action, and the riding one is
// now on W, the result is W, Up.
std::vector<Key> KeyBindings::followDefault(Key defaultKey) const {
  std::vector<Key> out;
  if (defaultKey == Key::None) return out;
  for (const Action& a : actions_) {
    if (std::find(a.defaults.begin(), a.defaults.end(), defaultKey) == a.defaults.end()) continue;
    const auto first = std::find_if(a.keys.begin(), a.keys.end(), [](Key k) { return k != Key::None; });
    if (first != a.keys.end() && std::find(out.begin(), out.end(), *first) == out.end()) out.push_back(*first);
  }
  return out;
}

std::optional<KeyBindings::Refusal> KeyBindings::rebind(std::string_view id, Key key) {
  Action* target = findMutable(id);
  if (!target || key == Key::None || size_t(key) >= size_t(Key::Count)) return Refusal{nullptr, true};
  for (const Action& a : actions_) {
    if (&a == target || a.group != target->group) continue;
    if (std::find(a.keys.begin(), a.keys.end(), key) != a.keys.end()) return Refusal{&a, false};
  }
  // Both slots are emptied first, so {Up, W} rebound to Space becomes {Space, None}. The loop
  // above skips the target itself, so a key it already holds is accepted.
  target->keys = {};
  target->keys[0] = key;
  return std::nullopt;
}

void KeyBindings::resetToDefaults() {
  for (Action& a : actions_) a.keys = a.defaults;
}

std::string KeyBindings::storeKey(std::string_view id, int slot) {
  return "bind." + std::string(id) + "." + std::to_string(slot);
}

void KeyBindings::load(const std::function<std::optional<int>(const std::string&)>& read) {
  // Loaded into a copy and taken only when its groups hold no key twice: a store edited by
  // hand (or written by a later version) cannot leave one key driving two actions.
  std::vector<Action> loaded = actions_;
  for (Action& a : loaded)
    for (int s = 0; s < kSlots; ++s) {
      const std::optional<int> v = read(storeKey(a.id, s));
      // A missing value, 0 or a number out of range leaves the slot as it is now; only -1 empties
      // it.
      if (!v) continue;
      if (*v == -1)
        a.keys[size_t(s)] = Key::None;
      else if (*v > 0 && *v < int(Key::Count))
        a.keys[size_t(s)] = Key(*v);
    }
  for (size_t i = 0; i < loaded.size(); ++i) {
    for (size_t j = 0; j < loaded.size(); ++j) {
      if (i == j || loaded[i].group != loaded[j].group) continue;
      for (Key k : loaded[i].keys)
        if (k != Key::None && std::find(loaded[j].keys.begin(), loaded[j].keys.end(), k) != loaded[j].keys.end())
          return;
    }
  }
  actions_ = std::move(loaded);
}

void KeyBindings::store(const std::function<void(const std::string&, int)>& write) const {
  for (const Action& a : actions_)
    for (int s = 0; s < kSlots; ++s) {
      const Key k = a.keys[size_t(s)];
      // Empty slots are written too: after a rebind to one key, the -1 in slot 1 stops load() from
      // leaving a second default key in place.
      write(storeKey(a.id, s), k == Key::None ? -1 : int(k));
    }
}

namespace {
const std::pair<const char*, Key> kNamed[] = {{"Space", Key::Space},
                                              {"Return", Key::Return},
                                              {"Escape", Key::Escape},
                                              {"Backspace", Key::Backspace},
                                              {"Tab", Key::Tab},
                                              {"Up", Key::UpArrow},
                                              {"Down", Key::DownArrow},
                                              {"Left", Key::LeftArrow},
                                              {"Right", Key::RightArrow},
                                              {"Left Shift", Key::LeftShift},
                                              {"Right Shift", Key::RightShift},
                                              {"Left Ctrl", Key::LeftControl},
                                              {"Right Ctrl", Key::RightControl}};
const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const kFunction[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
}  // namespace

std::string_view keyName(Key k) {
  const int i = int(k);
  // The subtraction needs letters, digits and function keys to be numbered without gaps in Key, in
  // the order of these tables: Key::A + 2 gives "C".
  if (k >= Key::A && k <= Key::Z) return kLetters[i - int(Key::A)];
  if (k >= Key::Alpha0 && k <= Key::Alpha9) return kDigits[i - int(Key::Alpha0)];
  if (k >= Key::F1 && k <= Key::F12) return kFunction[i - int(Key::F1)];
  for (const auto& [n, key] : kNamed)
    if (key == k) return n;
  return "";
}

Key keyFromName(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return Key(int(Key::A) + (c - 'A'));
    if (c >= 'a' && c <= 'z') return Key(int(Key::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return Key(int(Key::Alpha0) + (c - '0'));
  }
  // Unlike single letters, these names and the F keys must match exactly, so "f1" gives Key::None.
  for (const auto& [n, k] : kNamed)
    if (name == n) return k;
  for (size_t f = 0; f < std::size(kFunction); ++f)
    if (name == kFunction[f]) return Key(int(Key::F1) + int(f));
  return Key::None;
}

}  // namespace platform
