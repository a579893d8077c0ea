#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/material.h"
#include "platform/render/renderer_common.h"
#include "platform/render/static_part.h"

namespace platform {

using namespace culling;
using namespace render_common;

// The frame's items in place, and their drawing groups.

void Renderer::buildStaticPart() {
  if (!static_) static_ = std::make_unique<StaticPart>();
  StaticPart& part = *static_;
  part = StaticPart{};
  for (const Batch& b : batches_) {
    part.items.push_back({b.mesh.get(), b.material.get(), Mat4{}, b.bounds, b.castShadows, b.receiveShadows,
                          isTransparent(*b.material), b.drawFrom, b.drawTo, b.lodBounds});
    part.items.back().spans = b.spans.get();
    part.items.back().shadowOnly = b.shadowsOnly;
  }
  part.batchCount = part.items.size();
  // Grass only near the camera: a tuft of 25 to 55 cm is under three pixels tall beyond
  // kGrassReach m, so a chunk whose nearest point lies farther is not drawn.
  constexpr float kGrassReach = 80;
  for (const Batch& b : details_)
    part.items.push_back(
        {b.mesh.get(), b.material.get(), Mat4{}, b.bounds, false, true, false, 0, kGrassReach, b.bounds});
  std::unordered_map<const Material*, uint32_t> slots;
  for (size_t j = 0; j < part.items.size(); ++j) {
    const Material* m = part.items[j].material;
    auto [at, fresh] = slots.try_emplace(m, uint32_t(part.materials.size()));
    if (fresh) {
      part.materials.push_back(m);
      part.versions.push_back(m->version());
      part.firstPlace.push_back(uint32_t(2 * j));
    }
    part.materialSlot.push_back(at->second);
    part.culls.add(part.items[j].spans);
    part.tests.push_back(ItemTest::of(part.items[j]));
  }
  part.slotPlace.resize(part.materials.size());
}

// The frame's items: the moving ones and the merged ones (head_), then the static part.
void Renderer::placeItems() {
  StaticPart& part = *static_;
  bool changed = false;
  for (size_t k = 0; k < part.materials.size(); ++k)
    if (part.versions[k] != part.materials[k]->version()) {
      part.versions[k] = part.materials[k]->version();
      changed = true;
    }
  if (changed) {
    for (size_t j = 0; j < part.batchCount; ++j) {
      part.items[j].transparent = isTransparent(*part.items[j].material);
      part.tests[j] = ItemTest::of(part.items[j]);
    }
    part.inFrame = false;
  }
  const size_t head = head_.size();
  if (!part.inFrame || frame_.items.size() != head + part.items.size()) {
    frame_.items.resize(head);
    frame_.items.insert(frame_.items.end(), part.items.begin(), part.items.end());
    part.frameTests.resize(head);
    part.frameTests.insert(part.frameTests.end(), part.tests.begin(), part.tests.end());
    part.inFrame = true;
  }
  std::copy(head_.begin(), head_.end(), frame_.items.begin());
  for (size_t i = 0; i < head; ++i) part.frameTests[i] = ItemTest::of(head_[i]);
}

// Each item's drawing group: (its material's, its mesh's) first place in the frame's sequence
// of (material, mesh) pairs, item by item, which orders them as their first appearance does.
// The moving items are ranked by a map each frame; of the static part only its few materials
// are looked up among them. Each static item's mesh is its own (the batches' and the grass
// chunks' meshes are made here, one each), first seen at its item.
void Renderer::rankItems() {
  StaticPart& part = *static_;
  const size_t head = head_.size();
  groupKey_.resize(frame_.items.size());
  // A table at most a quarter full, of a power-of-two size; no pointer is null.
  size_t size = 64;
  while (size < 8 * head) size *= 2;
  ranks_.assign(size, {nullptr, 0});
  auto slot = [&](const void* p) {
    size_t h = size_t((uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9e3779b97f4a7c15ull) >> 32) & (size - 1);
    while (ranks_[h].first && ranks_[h].first != p) h = (h + 1) & (size - 1);
    return h;
  };
  auto placeOf = [&](const void* p, size_t place) {
    std::pair<const void*, uint32_t>& e = ranks_[slot(p)];
    if (!e.first) e = {p, uint32_t(place)};
    return e.second;
  };
  for (size_t i = 0; i < head; ++i) {
    const uint64_t material = placeOf(frame_.items[i].material, 2 * i);
    groupKey_[i] = material << 32 | placeOf(frame_.items[i].mesh, 2 * i + 1);
  }
  for (size_t k = 0; k < part.materials.size(); ++k) {
    const std::pair<const void*, uint32_t>& e = ranks_[slot(part.materials[k])];
    part.slotPlace[k] = e.first ? e.second : uint32_t(2 * head) + part.firstPlace[k];
  }
  for (size_t j = 0; j < part.items.size(); ++j)
    groupKey_[head + j] = uint64_t(part.slotPlace[part.materialSlot[j]]) << 32 | uint32_t(2 * (head + j) + 1);
}

}  // namespace platform
