#include "platform/core/ref.h"

#include <cassert>
#include <vector>

namespace platform::ref_slots {

namespace {
struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: the null Ref
  std::vector<uint32_t> free;
  size_t used = 0;
};
// Never destroyed: objects held by statics (a room listener) release their slots during exit,
// after every function-local static would be gone.
Table& table() {
  static Table* t = new Table;
  return *t;
}
void publish(const Table& t) {
  gSlots = t.slots.data();
  gSlotCount = t.slots.size();
}
}  // namespace

// Constant-initialised: until the first slot is taken every lookup reads as missing.
const Slot* gSlots = nullptr;
size_t gSlotCount = 0;

RefId acquire(void* target) {
  assert(target && "a Ref needs a target");
  Table& t = table();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = uint32_t(t.slots.size());
    t.slots.push_back({});
    publish(t);
  }
  t.slots[index].target = target;
  ++t.used;
  return RefId{index, t.slots[index].generation};
}

void release(RefId id) {
  Table& t = table();
  if (id.index == 0 || id.index >= t.slots.size()) return;
  Slot& s = t.slots[id.index];
  if (s.generation != id.generation || !s.target) return;  // released already
  s.target = nullptr;
  ++s.generation;
  t.free.push_back(id.index);
  --t.used;
}

size_t inUse() { return table().used; }

}  // namespace platform::ref_slots
