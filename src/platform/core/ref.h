#pragma once
// Safe references to scene objects. A Ref names a node or a component by a slot and the
// slot's generation; it reads as missing (nullptr, false) from the moment its target is
// destroyed (Engine::destroy, or the unload of its scene), so whoever keeps one across
// frames skips a missing object without checking anything else. Slots are reused with a
// new generation, so a stale Ref never reaches a newer object in its old slot.
//
// Scene objects are made, destroyed and reached from the game thread only; the slot table
// takes no lock.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform {

class Node;
class Component;

// A slot of the table and the generation it had when its target took it.
struct RefId {
  uint32_t index = 0;  // 0: no slot
  uint32_t generation = 0;
  bool operator==(const RefId&) const = default;
};

namespace ref_slots {
struct Slot {
  void* target = nullptr;
  uint32_t generation = 1;
};
// The table, read inline by every Ref (a bounds check and a compare per access).
extern const Slot* gSlots;
extern size_t gSlotCount;

// A new slot for a target (a Node* or a Component*, as void*).
RefId acquire(void* target);
// The target is gone (or going): every Ref to it reads as missing; the slot is free again.
void release(RefId id);
// The target of a live slot, nullptr once released.
inline void* lookup(RefId id) {
  if (id.index >= gSlotCount) return nullptr;
  const Slot& s = gSlots[id.index];
  return s.generation == id.generation ? s.target : nullptr;
}
// Slots in use, for tests of the table itself.
size_t inUse();
}  // namespace ref_slots

template <class T>
class Ref {
  using Bare = std::remove_const_t<T>;

 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? idOf(*target) : RefId{}) {}
  Ref(T& target) : id_(idOf(target)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  // The target, or nullptr once it is destroyed (or for an empty Ref).
  T* get() const {
    void* raw = ref_slots::lookup(id_);
    if (!raw) return nullptr;
    if constexpr (std::is_same_v<Bare, Node>)
      return static_cast<Node*>(raw);
    else if constexpr (std::is_base_of_v<Component, Bare>)
      return static_cast<T*>(static_cast<Component*>(raw));
    else  // an interface that components implement
      return dynamic_cast<T*>(static_cast<std::conditional_t<true, Component, T>*>(raw));
  }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  // True while the target lives; needs no complete type.
  explicit operator bool() const { return ref_slots::lookup(id_) != nullptr; }
  void reset() { id_ = {}; }
  RefId id() const { return id_; }

  // Compares targets: two Refs to one object are equal; every missing target equals nullptr.
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, Bare* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, const Bare* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }

 private:
  static RefId idOf(T& target) {
    if constexpr (std::is_same_v<Bare, Node> || std::is_base_of_v<Component, Bare>) {
      return target.refId();
    } else {
      using C = std::conditional_t<true, Component, T>;  // complete where used
      const auto* c = dynamic_cast<const C*>(&target);
      return c ? c->refId() : RefId{};
    }
  }
  RefId id_;
};

}  // namespace platform
