#pragma once
// The static part of a frame (see Renderer::StaticPart). Internal to the renderer's sources.

#include <cstdint>
#include <vector>

#include "platform/render/culling.h"
#include "platform/render/renderer.h"

namespace platform {

// The static part of a frame: the batches' items, then the grass's, the same from frame to
// frame until either is rebuilt (or a batch's material changes). The frame keeps them at the
// end of its items, so a frame with as many moving items as the last one writes only those.
struct Renderer::StaticPart {
  std::vector<DrawItem> items;
  size_t batchCount = 0;  // items [0, batchCount) are the batches, whose materials say transparent
  culling::SpanCulls culls;        // per item
  // The items' materials, each once, by first appearance: its version when last read and
  // its first place in the part's sequence of (material, mesh) pairs; per item its slot.
  std::vector<const Material*> materials;
  std::vector<uint64_t> versions;
  std::vector<uint32_t> firstPlace;
  std::vector<uint32_t> materialSlot;
  std::vector<uint32_t> slotPlace;   // per slot, this frame: the material's first place in the frame
  std::vector<culling::ItemTest> tests;       // per item
  std::vector<culling::ItemTest> frameTests;  // per item of the frame, ending with `tests`
  bool inFrame = false;              // frame_.items ends with `items`, frameTests with `tests`
};

}  // namespace platform
