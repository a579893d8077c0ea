#include "level/ghost_rider.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "platform/render/mesh_renderer.h"
#include "playerdata/pref_keys.h"
#include "riding/keyboard_controls.h"

namespace level {

namespace {
// The ghost's tint: a pale blue that no bicycle colour of the garage has.
constexpr platform::Color kGhostTint{0.55f, 0.8f, 1.0f, 1};
}  // namespace

void GhostRider::awake() {
  if (prefs().getInt(playerdata::keys::ghost) == 1) {
    track.clear();
    return;
  }
  if (!track.empty()) return;
  const std::filesystem::path dir = prefs().dataDir();
  if (dir.empty() || scene < 1) return;
  std::string error;
  auto best = runfile::readFile((dir / runfile::bestRunFileName(scene)).string(), error);
  // A best run of another simulation version still shows where the player rode: its poses are
  // what was recorded, not a replay.
  if (best && best->scene == scene) track = std::move(best->track);
}

void GhostRider::show(bool on) {
  if (on == shown_) return;
  shown_ = on;
  for (const auto& c : node().children()) c->setActive(on);
}

// Every mesh of the bicycle and its rider, as they stand now relative to the bicycle, copied
// under the ghost with a translucent, tinted material of its own.
void GhostRider::copyLook() {
  copied_ = true;
  if (!bike) return;
  const platform::Quat toBike = bike->rotation().inverse();
  const platform::Vec3 origin = bike->position();
  const platform::Vec3 bikeScale = bike->lossyScale();
  std::vector<platform::Node*> stack{bike};
  while (!stack.empty()) {
    platform::Node* n = stack.back();
    stack.pop_back();
    for (const auto& c : n->children())
      if (c->activeSelf()) stack.push_back(c.get());
    auto* mr = n->getComponent<platform::MeshRenderer>();
    if (!mr || !mr->isActiveAndEnabled() || mr->shadowsOnly || !mr->mesh || !mr->sharedMaterial()) continue;
    platform::Node& part = node().addChild(n->name);
    part.layer = node().layer;
    part.setLocalPosition(toBike * (n->position() - origin));
    part.setLocalRotation(toBike * n->rotation());
    const platform::Vec3 s = n->lossyScale();
    part.setLocalScale({s.x / bikeScale.x, s.y / bikeScale.y, s.z / bikeScale.z});
    auto look = std::make_shared<platform::Material>(*mr->sharedMaterial());
    const platform::Color c = look->color();
    look->setColor({c.r * (1 - kTint) + kGhostTint.r * kTint, c.g * (1 - kTint) + kGhostTint.g * kTint,
                    c.b * (1 - kTint) + kGhostTint.b * kTint, kOpacity});
    auto& copy = part.addComponent<platform::MeshRenderer>(mr->mesh, std::move(look));
    copy.castShadows = false;
    copy.receiveShadows = false;
    part.setActive(shown_);
  }
}

void GhostRider::lateUpdate() {
  const float timer = controls ? controls->Timer : 0;
  if (track.empty() || timer <= 0) {
    show(false);
    return;
  }
  // The bicycle is posed by now (the animation ran this frame): its look at the go.
  if (!copied_) copyLook();
  // Between the two samples around the run timer; past the last, at the last (the finish).
  at_ = timer;
  auto next = std::upper_bound(track.begin(), track.end(), timer,
                               [](float t, const runfile::GhostSample& s) { return t < s.timer; });
  const runfile::GhostSample& b = next == track.end() ? track.back() : *next;
  const runfile::GhostSample& a = next == track.begin() ? b : *(next - 1);
  const float span = b.timer - a.timer;
  const float f = span > 0 ? std::clamp((timer - a.timer) / span, 0.0f, 1.0f) : 0.0f;
  const platform::Vec3 pa{a.pos[0], a.pos[1], a.pos[2]}, pb{b.pos[0], b.pos[1], b.pos[2]};
  const platform::Quat qa{a.rot[0], a.rot[1], a.rot[2], a.rot[3]}, qb{b.rot[0], b.rot[1], b.rot[2], b.rot[3]};
  node().setPosition(pa + (pb - pa) * f);
  node().setRotation(platform::slerp(qa, qb, f));
  show(true);
}

void GhostRider::dump(nlohmann::json& out) const {
  out["samples"] = track.size();
  out["timer"] = at_;
  out["shown"] = shown_;
}

}  // namespace level
