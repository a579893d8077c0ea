/*
 * Finds the node under a screen point by casting a camera ray through the live node trees and
 * keeping the nearest hit on a renderer's world bounds, not its triangles.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace platform {

namespace {
// Taps are rare; walking the live tree here (rather than keeping last frame's renderers)
// cannot meet an object destroyed since.
void pickIn(Node& n, const Ray& ray, float& bestT, Node*& best) {
  // Returning here drops the whole subtree, so testing each node's own flag is enough: its
  // ancestors have already passed.
  if (!n.activeSelf() || n.pendingDestroy()) return;
  if (n.layer != layers::IgnoreRaycast)
    for (MeshRenderer* mr : n.getComponents<MeshRenderer>()) {
      if (!mr->enabled() || mr->shadowsOnly || !mr->mesh || mr->mesh->indices.empty()) continue;
      float t = mr->worldBounds().raycast(ray.origin, ray.direction);
      // With a limit of 100, hits at 40, 25 and 25 leave the first 25; a hit at exactly 100 is
      // refused.
      if (t >= 0 && t < bestT) {
        bestT = t;
        best = &n;
      }
    }
  for (const auto& ch : n.children()) pickIn(*ch, ray, bestT, best);
}
}  // namespace

Node* Renderer::pickRay(const Ray& ray, float maxDistance) const {
  Node* best = nullptr;
  float bestT = maxDistance;
  SceneManager& sm = engine_.scenes();
  if (Scene* s = sm.activeScene())
    for (const auto& r : s->roots()) pickIn(*r, ray, bestT, best);
  // bestT carries over, so a survivor wins only when strictly nearer than the active scene's hit.
  for (const auto& r : sm.survivors().roots()) pickIn(*r, ray, bestT, best);
  return best;
}

bool Renderer::screenRay(float px, float py, Ray& ray, float& maxDistance) const {
  const Camera* cam = Camera::main(engine_);
  if (!cam && !frame_.views.empty()) cam = frame_.views[0].camera;
  if (!cam) return false;
  int w = frame_.width, h = frame_.height;
  if (w <= 0 || h <= 0) drawableSize(w, h);  // before the first frame
  ray = cam->screenPointToRay(px, py, float(w), float(h));
  maxDistance = cam->safeFar();
  return true;
}

Node* Renderer::pick(float px, float py) const {
  Ray r;
  float reach = 0;
  if (!screenRay(px, py, r, reach)) return nullptr;
  return pickRay(r, reach);
}

}  // namespace platform
