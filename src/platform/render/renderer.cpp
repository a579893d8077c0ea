#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"

#include "platform/render/culling.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer_common.h"
#include "platform/render/static_part.h"
#include "platform/render/terrain.h"

namespace platform {

using namespace culling;
using namespace render_common;

namespace {

// Distance in metres past which the fog hides everything: the shader's fog keeps
// exp(-(density · d)²) of a surface's own colour, under 2 % beyond 2 / density, where the sky
// behind it is mostly the fog's colour too (a far ridge against the sky differs from it by
// a few steps of 8-bit colour). The view's far plane comes in to there, and culling with it.
float fogReach(const SceneLook& look) {
  if (!look.fog || look.fogDensity <= 0) return 1e30f;
  return 2.0f / look.fogDensity;
}

}  // namespace

Renderer::Renderer(Engine& engine) : engine_(engine) {
  detailMaterial_ = std::make_shared<Material>(shaders::Standard, Color::white());
  detailMaterial_->setFloat("_Glossiness", 0.0f);
}
Renderer::~Renderer() = default;

void Renderer::setQualityLevel(int level) { quality_ = std::clamp(level, 0, kMaxQuality); }

void Renderer::drawableSize(int& w, int& h) const {
  w = engine_.screen().width;
  h = engine_.screen().height;
}

// Bodies with `interpolate` set are drawn between their last two physics steps, so that
// frames faster than the 50 Hz step do not show the body standing still for one frame and
// jumping in the next. Everything else is drawn where its node is.
Mat4 Renderer::drawMatrix(const Node& node) const {
  const PhysicsWorld* physics = engine_.services().physics;
  if (!physics) return node.localToWorld();
  Vec3 p;
  Quat r;
  physics->drawPose(node, p, r);
  // drawPose hands back the node's own pose untouched when nothing is interpolated; the
  // node's full matrix keeps any shear from non-uniform scales above it.
  if (p == node.position() && r == node.rotation()) return node.localToWorld();
  // PhysicsWorld::drawTransform(node), without asking for the pose again.
  return Mat4::trs(p, r, node.lossyScale());
}

void Renderer::drawPose(const Node& node, Vec3& position, Quat& rotation) const {
  if (const PhysicsWorld* physics = engine_.services().physics) {
    physics->drawPose(node, position, rotation);
  } else {
    position = node.position();
    rotation = node.rotation();
  }
}

// Enabled drawing components, in tree order. Static renderers go to the batches as they
// are: their bounds and matrices are the batch's, built once. Only the others pay for a
// pose and world bounds each frame.
void Renderer::collect() {
  statics_.clear();
  terrains_.clear();
  for (MeshRenderer* mr : meshRenderers_.get(engine_)) {
    if (!mr->enabled() || !mr->mesh || !mr->sharedMaterial() || mr->mesh->indices.empty()) continue;
    if (mr->isStatic) {
      statics_.push_back(mr);
      continue;
    }
    Mat4 model = drawMatrix(mr->node());
    Bounds wb = mr->mesh->bounds().transformed(model);
    const Material* mat = mr->sharedMaterial().get();
    head_.push_back(
        {mr->mesh.get(), mat, model, wb, mr->castShadows, mr->receiveShadows, isTransparent(*mat), 0, 1e30f, {}});
    head_.back().shadowOnly = mr->shadowsOnly;
  }
  for (Camera* cam : cameraIndex_.get(engine_))
    if (cam->enabled()) cameras_.push_back(cam);
  for (Light* light : lightIndex_.get(engine_))
    if (light->enabled()) lights_.push_back(light);
  for (RenderSettings* rs : settingsIndex_.get(engine_))
    if (rs->enabled()) {
      settings_ = rs;
      break;
    }
  for (Terrain* t : terrainIndex_.get(engine_))
    if (t->enabled()) terrains_.push_back(t);
}
void Renderer::groundHorizon(const ViewData& v) {
  horizon_.clear();
  if (!groundOcclusion_) return;
  // The ground under the eye that hides what lies behind it, placed where its heightfield
  // says (its node does not move it).
  const Terrain* ground = nullptr;
  for (const Terrain* t : terrains_) {
    const Heightfield* hf = t->heightfield.get();
    if (!t->hidesBehind || !hf || !(t->node().localToWorld() == Mat4{})) continue;
    if (v.eye.x >= hf->origin.x && v.eye.z >= hf->origin.z && v.eye.x <= hf->origin.x + hf->sizeX &&
        v.eye.z <= hf->origin.z + hf->sizeZ) {
      ground = t;
      break;
    }
  }
  if (!ground) return;
  if (minimaOf_ != ground->heightfield) {
    minimaOf_ = ground->heightfield;
    minima_.build(*minimaOf_);
  }
  // The eye stands clear of the ground by more than the near plane, so that no sight line
  // meets the ground before the near plane cuts it.
  horizon_.build(*minimaOf_, minima_, ground->drawnBelow, v.eye, v.viewProjection, v.farPlane, v.nearPlane + 0.25f);
}

// The frame's look: ambient light, fog and sky from the scene's render settings.
void Renderer::readLook() {
  SceneLook& look = frame_.look;
  look = SceneLook{};
  if (settings_) {
    look.ambient = settings_->ambientColor;
    look.fog = settings_->fog;
    look.fogColor = settings_->fogColor;
    look.fogDensity = mathf::clamp(settings_->fogDensity, 0, 0.5f);
    look.skyTop = settings_->skyTopColor;
    look.skyHorizon = settings_->skyHorizonColor;
    look.skyGround = settings_->skyGroundColor;
    look.detailDensity = mathf::clamp01(settings_->terrainDetailDensity);
  }
}

// View v of camera `cam` at aspect ratio `aspect`: its matrices and planes from where the
// camera is drawn.
ViewData Renderer::viewOf(const Camera* cam, float aspect) const {
  ViewData v;
  v.camera = cam;
  // A camera carried by an interpolated body (a helmet view) moves with its drawing.
  Vec3 eye;
  Quat look;
  drawPose(cam->node(), eye, look);
  v.view = Mat4::trs(eye, look, Vec3::one()).inverse();
  v.nearPlane = cam->safeNear();
  v.farPlane = std::max(v.nearPlane * 2, std::min(cam->safeFar(), fogReach(frame_.look)));
  v.projection = Mat4::perspective(cam->safeFov(), aspect > 1e-4f ? aspect : 1, v.nearPlane, v.farPlane);
  v.viewProjection = v.projection * v.view;
  v.eye = eye;
  v.forward = look * Vec3::forward();
  v.clearMode = cam->clearMode;
  v.clearColor = cam->clearColor;
  return v;
}

// What view v draws of the frame's items (the first `head` moving, the rest the static
// part's, culled span by span): into v.visible the opaque ones, into `transparent` the others.
void Renderer::cullView(ViewData& v, size_t head, std::vector<uint32_t>& transparent) {
  const SpanCulls& culls = static_->culls;
  const std::vector<ItemTest>& tests = static_->frameTests;
  const Vec3 eye = v.eye;
  Frustum fr(v.viewProjection);
  v.parts.reset(frame_.items.size());
  groundHorizon(v);
  const ViewSeen inView{fr, horizon_};
  const size_t viewIndex = frame_.views.size();
  if (detailEyes_.size() <= viewIndex) detailEyes_.resize(viewIndex + 1, eye);
  if (!holdDetail_) detailEyes_[viewIndex] = eye;
  const Vec3 detailEye = detailEyes_[viewIndex];
  for (uint32_t i = 0; i < tests.size(); ++i) {
    const ItemTest& it = tests[i];
    if ((it.flags & (ItemTest::kViewMerged | ItemTest::kShadowOnly)) || !fr.intersects(it.world) ||
        !inRange(it, detailEye, detailScale_) || horizon_.hides(it.world) ||
        (i >= head && !cullSpans(it, culls, i - head, i, inView, v.parts, detailEye, detailScale_)))
      continue;
    (it.flags & ItemTest::kTransparent ? transparent : v.visible).push_back(i);
  }
}

// The order view v draws its items in: the opaque ones (v.visible) by depth band, then by
// drawing group; after them the transparent ones far to near.
void Renderer::orderView(ViewData& v, std::vector<uint32_t>& transparent) {
  const std::vector<ItemTest>& tests = static_->frameTests;
  const Vec3 eye = v.eye;
  // Opaque: near to far in bands of kDepthBand m (the nearest point of each item's bounds),
  // so that the depth test spares the shading of what is hidden; within a band grouped by
  // material then mesh to spare state changes, in the order they first appear in the
  // frame's items. Not by address: where two surfaces meet at the same depth the first
  // drawn shows, and that must not depend on where the heap put them.
  constexpr float kDepthBand = 8;
  band_.resize(frame_.items.size());
  for (uint32_t i : v.visible) {
    const Bounds& b = tests[i].world;
    const Vec3 c{std::clamp(eye.x, b.min.x, b.max.x), std::clamp(eye.y, b.min.y, b.max.y),
                 std::clamp(eye.z, b.min.z, b.max.z)};
    band_[i] = uint32_t(std::min((c - eye).length() / kDepthBand, 1e6f));
  }
  std::sort(v.visible.begin(), v.visible.end(), [&](uint32_t a, uint32_t b) {
    if (band_[a] != band_[b]) return band_[a] < band_[b];
    const uint64_t x = groupKey_[a], y = groupKey_[b];
    return x != y ? x < y : a < b;
  });
  // Transparent: far to near.
  std::sort(transparent.begin(), transparent.end(), [&](uint32_t a, uint32_t b) {
    return (tests[a].world.center() - eye).lengthSquared() > (tests[b].world.center() - eye).lengthSquared();
  });
  v.visible.insert(v.visible.end(), transparent.begin(), transparent.end());
}

// The sun and the kMaxLamps lamps nearest the first view's eye that light something in view.
void Renderer::pickLamps() {
  Vec3 eye = frame_.views.empty() ? Vec3{} : frame_.views[0].eye;
  std::vector<std::pair<float, LightData>> lamps;
  // A lamp whose reach lies wholly outside every view lights nothing drawn: it takes no
  // place among the kMaxLamps, and every lit pixel is spared its turn of the lamp loop.
  std::vector<Frustum> viewFrusta;
  for (const ViewData& v : frame_.views) viewFrusta.emplace_back(v.viewProjection);
  auto lightsAView = [&](Vec3 p, float range) {
    const Bounds reach{p - Vec3{range, range, range}, p + Vec3{range, range, range}};
    return viewFrusta.empty() ||
           std::any_of(viewFrusta.begin(), viewFrusta.end(), [&](const Frustum& f) { return f.intersects(reach); });
  };
  for (const Light* l : lights_) {
    Color c = scaled(l->color, mathf::clamp(l->intensity, 0, 8));
    if (l->type == LightType::Directional) {
      if (frame_.hasSun) continue;
      frame_.hasSun = true;
      frame_.sunShadows = l->shadows;
      frame_.sun = {{}, l->node().forward().normalized(), c, 0};
    } else {
      Vec3 p;
      Quat r;
      drawPose(l->node(), p, r);  // a lamp on an interpolated body (a bicycle's headlamp)
      const float range = std::max(l->range, 0.01f);
      if (!lightsAView(p, range)) continue;
      lamps.push_back({(p - eye).lengthSquared(), {p, {}, c, range}});
    }
  }
  std::sort(lamps.begin(), lamps.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < lamps.size() && i < size_t(RenderFrame::kMaxLamps); ++i)
    frame_.lamps.push_back(lamps[i].second);
}

// The sun's shadow map over the first view, and the items that cast into it (of the first
// `head` moving, the rest the static part's).
void Renderer::gatherShadowCasters(size_t head) {
  const SpanCulls& culls = static_->culls;
  const std::vector<ItemTest>& tests = static_->frameTests;
  Vec3 eye = frame_.views.empty() ? Vec3{} : frame_.views[0].eye;
  Vec3 fwd = frame_.views.empty() ? Vec3::forward() : frame_.views[0].forward;
  // The shadow map covers a square around the part of the view nearest the camera.
  if (quality_ >= 1 && frame_.hasSun && frame_.sunShadows && !frame_.views.empty()) {
    float radius = quality_ >= 2 ? 45.0f : 35.0f;  // metres
    Vec3 centre = eye + fwd * (radius * 0.7f);
    Vec3 dir = frame_.sun.direction;
    Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up();
    Mat4 lightView = Mat4::lookAt(centre - dir * (radius * 3), centre, up);
    // Snap the centre to whole shadow texels so that edges do not crawl as the camera moves.
    float texel = 2 * radius / float(quality_ >= 2 ? 2048 : 1024);
    Vec3 lc = lightView.transformPoint(centre);
    float sx = std::round(lc.x / texel) * texel - lc.x, sy = std::round(lc.y / texel) * texel - lc.y;
    // Along the light, the box reaches 1.5 radii either side of the centre: what the map
    // receives on lies within it, and what stands farther towards the sun casts onto
    // ground outside the map.
    Mat4 proj = Mat4::orthographic(-radius + sx, radius + sx, -radius + sy, radius + sy, radius * 1.5f, radius * 4.5f);
    frame_.shadowViewProjection = proj * lightView;
    const Frustum fr(frame_.shadowViewProjection), seen(frame_.views[0].viewProjection);
    // The map's depth is 3 radii.
    const ShadowSeen castsSeen{fr, seen, dir * (radius * 3)};
    frame_.shadowParts.reset(frame_.items.size());
    for (uint32_t i = 0; i < tests.size(); ++i) {
      const ItemTest& it = tests[i];
      if ((it.flags & (ItemTest::kCasts | ItemTest::kShadowMerged | ItemTest::kTransparent)) != ItemTest::kCasts ||
          !inRange(it, detailEyes_[0], detailScale_) || !castsSeen(it.world) ||
          (i >= head &&
           !cullSpans(it, culls, i - head, i, castsSeen, frame_.shadowParts, detailEyes_[0], detailScale_)))
        continue;
      frame_.shadowCasters.push_back(i);
    }
  }
}

void Renderer::gather() {
  head_.clear();
  frame_.views.clear();
  frame_.lamps.clear();
  frame_.shadowCasters.clear();
  frame_.hasSun = false;
  frame_.sunShadows = false;
  frame_.quality = quality_;
  drawableSize(frame_.width, frame_.height);
  cameras_.clear();
  lights_.clear();
  settings_ = nullptr;

  collect();
  mergeParts(head_.size());
  const bool batchesRebuilt = rebuildStaticBatches(statics_);
  if (rebuildDetails(terrains_) || batchesRebuilt || !static_) buildStaticPart();
  placeItems();
  const size_t head = head_.size();

  readLook();

  // Views in depth order; the first drawing camera also places the shadow map and picks
  // the lamps.
  std::stable_sort(cameras_.begin(), cameras_.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  rankItems();
  float aspect = frame_.height > 0 ? float(frame_.width) / float(frame_.height) : 1;
  for (const Camera* cam : cameras_) {
    ViewData v = viewOf(cam, aspect);
    std::vector<uint32_t> transparent;
    cullView(v, head, transparent);
    orderView(v, transparent);
    frame_.views.push_back(std::move(v));
  }
  pickLamps();
  gatherShadowCasters(head);

  stats_ = RenderStats{};
  stats_.items = int(frame_.items.size());
  stats_.staticBatches = int(batches_.size());
  for (const ViewData& v : frame_.views) stats_.visibleItems += int(v.visible.size());
}

void Renderer::render() {
  waitForDrawing();
  gather();
  drawScene(frame_);
}

void Renderer::endGui() {
  drawOverlay(frame_, drawList_);
  drawList_.clear();
}

}  // namespace platform
