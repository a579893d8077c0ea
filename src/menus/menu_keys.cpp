#include "menus/menu_keys.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "menus/camera_menu.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "playerdata/key_actions.h"

namespace menus {

using platform::Key;
using platform::Node;

void MenuKeys::tap(Node& button) {
  // Collect first: a tap may change what the node carries.
  std::vector<platform::Behaviour*> targets;
  for (const auto& c : button.components())
    if (auto* b = dynamic_cast<platform::Behaviour*>(c.get()); b && b->isActiveAndEnabled()) targets.push_back(b);
  for (platform::Behaviour* b : targets) b->onTap();
}

bool MenuKeys::blocked() const {
  for (Node* b : blockers)
    if (b && b->activeInHierarchy()) return true;
  for (const std::string& name : blockerNames)
    if (engine().find(name)) return true;
  return false;
}

const MenuKeys::Overlay* MenuKeys::overlayOf(const std::vector<platform::Ref<Node>>* buttons) const {
  for (const Overlay& o : overlays)
    if (&o.buttons == buttons) return &o;
  return nullptr;
}

const std::vector<platform::Ref<Node>>* MenuKeys::group() const {
  if (QuitPanel && QuitPanel->activeInHierarchy()) return &question;
  for (const Overlay& o : overlays)
    if (o.Panel && o.Panel->activeInHierarchy()) return &o.buttons;
  if (!camera) return &home;
  if (camera->singleplayer) return &single;
  if (camera->multiplayer) return &online;
  if (camera->settings) return &settings;
  if (camera->shop) return &garage;
  return &home;
}

Node* MenuKeys::highlighted() const {
  if (blocked() || group_ != group() || !group_) return nullptr;
  if (selected_ < 0 || selected_ >= int(group_->size())) return nullptr;
  Node* n = (*group_)[size_t(selected_)];
  return n && n->activeInHierarchy() ? n : nullptr;
}

void MenuKeys::step(int direction) {
  const int count = int(group_->size());
  for (int i = 1; i <= count; ++i) {
    int k = ((selected_ + direction * i) % count + count) % count;
    Node* n = (*group_)[size_t(k)];
    if (n && n->activeInHierarchy()) {
      selected_ = k;
      return;
    }
  }
}

void MenuKeys::update() {
  if (blocked()) {
    sinceBlocked_ = 0;
    return;
  }
  if (sinceBlocked_ < 1000) ++sinceBlocked_;
  const std::vector<platform::Ref<Node>>* now = group();
  if (now != group_) {
    // A new view starts on its first shown button.
    group_ = now;
    selected_ = -1;
    step(1);
  }
  if (group_->empty()) return;
  const platform::Input& in = input();
  using namespace playerdata;
  const bool arrowHeld = actionHeld(in, action::menuPrevious) || actionHeld(in, action::menuNext);
  int direction = 0;
  if (actionDown(in, action::menuPrevious)) direction = -1;
  if (actionDown(in, action::menuNext)) direction = 1;
  // The stick (and the keys that feed the same axes) steps once per push past the threshold.
  const float h = in.getAxis("Horizontal"), v = in.getAxis("Vertical");
  int stick = 0;
  if (h > stickThreshold || v < -stickThreshold) stick = 1;
  if (h < -stickThreshold || v > stickThreshold) stick = -1;
  if (!arrowHeld && stick != 0 && stick != stick_) direction = stick;
  stick_ = stick;
  if (direction != 0) step(direction);
  if (sinceBlocked_ <= kSettleFrames) return;
  if (Node* target = highlighted(); target && in.getButtonDown("Submit")) {
    tap(*target);
    return;
  }
  if (in.getButtonDown("Cancel")) {
    if (group_ == &question) {
      QuitPanel->setActive(false);
    } else if (const Overlay* o = overlayOf(group_)) {
      if (!o->buttons.empty() && o->buttons.front()) tap(*o->buttons.front());
    } else if (group_ != &home) {
      if (camera) camera->setViews(false, false, false, false);
    } else if (QuitPanel) {
      QuitPanel->setActive(true);
    }
  }
}

void MenuKeys::lateUpdate() {
  if (!highlight) return;
  Node* target = highlighted();
  highlight->setActive(target != nullptr);
  if (!target) return;
  // A frame behind the button's plate (a 3D text reads from its −z side; the plate stands
  // 0.02..0.04 local units behind it), the button's tap area with a margin of 0.05 m each
  // side, less on a small button (a panel close to the camera) so that the frame stays a rim.
  platform::Vec3 size{1, 0.3f, 0};
  if (auto* box = target->getComponent<platform::BoxCollider>()) size = box->size;
  const platform::Vec3 scale = target->lossyScale();
  const platform::Vec2 area{size.x * scale.x, size.y * scale.y};
  const float margin = std::min(0.1f, 0.3f * std::min(area.x, area.y));
  highlight->setPositionAndRotation(target->position() + target->forward() * (0.06f * scale.z), target->rotation());
  highlight->setLocalScale({area.x + margin, area.y + margin, 0.01f * scale.z});
}

void MenuKeys::dump(nlohmann::json& out) const {
  Node* h = highlighted();
  out["highlighted"] = h ? h->name : "";
}

}  // namespace menus
