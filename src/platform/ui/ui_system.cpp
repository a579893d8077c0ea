#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gui.h"
#include "platform/ui/on_screen_joystick.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_graphic.h"

namespace platform {

UiSystem::UiSystem(Engine& engine, FontSystem& fonts, Input* input, Gui* gui)
    : engine_(engine), fonts_(fonts), input_(input), gui_(gui) {}

void UiSystem::collect() {
  items_.clear();
  // Root canvases only: a canvas inside another draws as part of it.
  canvases_.clear();
  for (Canvas* c : canvasIndex_.get(engine_))
    if (c->enabled() && !(c->node().parent() && c->node().parent()->getComponentInParent<Canvas>()))
      canvases_.push_back(c);
  std::stable_sort(canvases_.begin(), canvases_.end(),
                   [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });

  const Screen& screen = engine_.screen();
  for (Canvas* c : canvases_) {
    const float scale = c->scaleFactor(screen);
    const int sort = std::clamp(c->sortOrder, -500, 500);
    // Depth first, parents before children (children draw over their parents).
    auto walk = [&](auto&& self, Node& n, const Rect& parent, bool isRoot) -> void {
      if (!n.activeSelf() || n.pendingDestroy()) return;
      Rect r = parent;
      if (!isRoot)
        if (auto* rt = n.getComponent<RectTransform>()) {
          r = rt->computeRect(parent, scale);
          rt->setComputedRect(r);
        }
      items_.push_back({&n, r, scale, sort});
      for (int i = 0; i < n.childCount(); ++i) self(self, *n.child(i), r, false);
    };
    walk(walk, c->node(), Canvas::screenRect(screen), true);
  }
}

void UiSystem::layout() { collect(); }

void UiSystem::processInput() {
  // Controls answer to pointers and to the edges of their keys. In a frame with neither
  // there is nothing to hit-test, so nothing is laid out (drawing lays out for itself):
  // a headless ride pays nothing here.
  if (!input_ || (input_->pointers().empty() && !input_->anyKeyEdge())) {
    items_.clear();
    return;
  }
  collect();
  auto usable = [](Component* c) { return c && c->isActiveAndEnabled() && !c->pendingDestroy(); };

  for (const Pointer& p : input_->pointers()) {
    if (p.pressedThisFrame) {
      // The topmost element under the pointer that takes pointers; the press goes to the
      // control on it or on its nearest ancestor, else it is swallowed (a panel in front
      // of the riding controls shields them).
      for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (!it->rect.contains(p.position)) continue;
        Node& n = *it->node;
        bool target = n.getComponent<PressableControl>() || n.getComponent<OnScreenJoystick>();
        for (UiGraphic* g : n.getComponents<UiGraphic>()) target = target || (g->raycastTarget && usable(g));
        if (!target) continue;
        for (Node* up = &n; up; up = up->parent()) {
          if (auto* pc = up->getComponent<PressableControl>(); usable(pc)) {
            pc->pointerDown(p.id);
            break;
          }
          if (auto* js = up->getComponent<OnScreenJoystick>(); usable(js)) {
            auto* rt = up->getComponent<RectTransform>();
            const float scale = it->scale;
            js->begin(p.id, p.position, rt ? rt->rect() : it->rect, scale, input_);
            break;
          }
        }
        break;
      }
    }
    if (p.down && !p.pressedThisFrame) {
      for (auto& item : items_)
        if (auto* js = item.node->getComponent<OnScreenJoystick>(); usable(js) && js->pointer() == p.id)
          js->drag(p.position, item.rect, item.scale, input_);
    }
    if (p.releasedThisFrame) {
      for (auto& item : items_) {
        if (auto* pc = item.node->getComponent<PressableControl>()) pc->pointerUp(p.id);
        if (auto* js = item.node->getComponent<OnScreenJoystick>(); js && js->pointer() == p.id) js->end(input_);
      }
    }
  }

  // Bound keys, by their edges: a control that appears while its key is held is not
  // pressed by it (a panel opened with Escape is not closed by the same press).
  for (auto& item : items_) {
    auto* pc = item.node->getComponent<PressableControl>();
    if (!usable(pc)) continue;
    const std::vector<Key> keys = pc->keys;
    for (Key k : keys) {
      if (input_->getKeyDown(k) && usable(pc)) pc->keyDown(k);
      if (input_->getKeyUp(k)) pc->keyUp(k);
    }
  }
}

void UiSystem::appendCanvases(DrawList& list) {
  int index = 0;
  for (auto& item : items_) {
    UiDrawContext ctx{list, fonts_, item.scale, item.sortOrder * 1000000 + std::min(index, 999999)};
    for (UiGraphic* g : item.node->getComponents<UiGraphic>())
      if (g->enabled()) g->emit(item.rect, ctx);
    ++index;
  }
}

void UiSystem::render() {
  if (!drawing_) return;
  collect();
  if (out_) {
    appendCanvases(*out_);
  } else {
    own_.clear();
    appendCanvases(own_);
  }
}

void UiSystem::beginGui() {
  if (gui_) gui_->beginFrame();
}

void UiSystem::endGui() {
  items_.clear();  // the pass is over; nodes may go at the end of the frame
  if (!gui_ || !drawing_) return;
  DrawList& list = out_ ? *out_ : own_;
  for (const DrawBatch& b : gui_->drawList().batches()) list.add() = b;
}

}  // namespace platform
