#pragma once
// The drawing service (engine.services().renderer) and its frame subsystem. Each frame it
// walks the scene tree once (cameras, lights, render settings, mesh renderers), merges
// static renderers that share a material into batches (culled in 16 m spans), groups small
// moving parts that lie together into merged draws, culls per camera and hands the result
// to a backend: the OpenGL one draws, the null one only counts. The draw list that
// text and UI fill during the frame is drawn over the scene at the end of the GUI pass, so
// the subsystems that fill it must come before the renderer in the engine's order.
//
// Bodies with `interpolate` set (and what hangs below them: meshes, cameras, lamps) are
// drawn at the physics world's draw pose, between the last two steps.
//
// Quality levels: 0 no shadows, coarse detail; 1 a 1024² sun shadow map; 2 a 2048² map
// with filtered edges, 4× multisampling and grass over terrains.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component_index.h"
#include "platform/core/engine.h"
#include "platform/render/draw_list.h"
#include "platform/render/horizon.h"
#include "platform/render/render_frame.h"

namespace platform {

class MeshRenderer;
class Terrain;
class RenderSettings;
class Light;
class Camera;

struct RenderStats {
  int drawCalls = 0;     // draws issued by the last frame (shadow, scene, sky, overlay)
  int items = 0;         // items after static batching
  int visibleItems = 0;  // summed over views
  int staticBatches = 0;
  size_t triangles = 0;  // drawn in the last frame, all passes
};

class Renderer : public Subsystem {
 public:
  explicit Renderer(Engine& engine);
  ~Renderer() override;

  static constexpr int kMaxQuality = 2;
  // Values outside 0..2 are clamped.
  void setQualityLevel(int level);
  int qualityLevel() const { return quality_; }

  // Scales every switch distance of the detail levels (far stand-ins, grass reach); 1 as
  // built. Tools that measure what the detail levels change draw the same view with a huge
  // scale (every place at its full mesh) to compare.
  void setDetailDistanceScale(float scale) { detailScale_ = std::max(scale, 1e-3f); }
  // While held, every detail level is chosen from where the cameras stood in the last frame
  // drawn unheld: tools draw one view both ways to see what a frame's switches change.
  void holdDetailLevels(bool hold) { holdDetail_ = hold; }
  // Whether a view skips what the ground hides (Terrain::hidesBehind); on as built. Tools
  // turn it off to compare.
  void setGroundOcclusion(bool on) { groundOcclusion_ = on; }
  // Whether small moving parts are drawn merged (RenderFrame::merged); on as built. Off, each
  // draws on its own, as tools and tests compare against.
  void setPartMerging(bool on) { partMerging_ = on; }

  // Filled by text and UI during the frame, drawn after the scene, cleared after drawing.
  DrawList& drawList() { return drawList_; }

  // Saves the last finished frame as a PNG; false when there is nothing to save or the
  // file cannot be written, with `error` saying why.
  virtual bool screenshot(const std::string& path, std::string& error) = 0;
  // The backend's name for logs ("gl", "null").
  virtual const char* backendName() const = 0;

  const RenderStats& stats() const { return stats_; }
  int drawCalls() const { return stats_.drawCalls; }
  // The frame gathered by the last render().
  const RenderFrame& lastFrame() const { return frame_; }

  // The nearest renderer's node hit by a ray from the main camera (or the first drawing
  // camera) through a screen point in pixels; nullptr when nothing is hit. Tests the
  // renderers' world bounds; objects on the IgnoreRaycast layer are not hit.
  Node* pick(float px, float py) const;
  Node* pickRay(const Ray& ray, float maxDistance = 1e6f) const;
  // The ray pick() casts through a screen point and how far it reaches (the camera's far
  // plane, m); false when there is no camera to cast from.
  bool screenRay(float px, float py, Ray& ray, float& maxDistance) const;

  // Subsystem.
  void render() override;
  void endGui() override;

 protected:
  // Draws the gathered scene; sets stats_.drawCalls / triangles for its passes.
  virtual void drawScene(const RenderFrame& frame) = 0;
  // Draws the draw list over the scene and finishes the frame (present, keep for a
  // screenshot); adds its draws to stats_.drawCalls.
  virtual void drawOverlay(const RenderFrame& frame, const DrawList& list) = 0;
  // Drawing size in pixels; by default the engine's screen.
  virtual void drawableSize(int& w, int& h) const;
  // Called before each frame's walk: a backend that draws on a thread of its own waits there
  // for the last frame, whose batches and meshes the walk may rebuild.
  virtual void waitForDrawing() {}
  // The draw list's non-empty batches in drawing order: the world batches as listed, then
  // the screen batches by `order` (stable), a textured one moved up behind the last earlier
  // one of its texture and matrix where it covers none of those in between; worldCount says
  // how many lead.
  static void overlayOrder(const DrawList& list, std::vector<const DrawBatch*>& out, size_t& worldCount);
  // The end of the run of batches from `from` (before `to`) drawn with one draw: one matrix
  // (world batches go up moved into the world, each by its own), one texture among them
  // (plain-colour batches join any).
  static size_t overlayRunEnd(const std::vector<const DrawBatch*>& order, size_t from, size_t to);
  // The texture of an overlay batch, nullptr for plain colour.
  static const Image* overlayTexture(const DrawBatch& b) {
    return b.texture && !b.texture->empty() ? b.texture : nullptr;
  }

  Engine& engine_;
  RenderStats stats_;
  RenderFrame frame_;

 private:
  // The frame, step by step: what the tree holds, the static part, the look, each view culled
  // and ordered, the lamps, the shadow casters.
  void gather();
  void readLook();
  ViewData viewOf(const Camera* cam, float aspect) const;
  void cullView(ViewData& v, size_t head, std::vector<uint32_t>& transparent);
  void orderView(ViewData& v, std::vector<uint32_t>& transparent);
  void pickLamps();
  void gatherShadowCasters(size_t head);
  Mat4 drawMatrix(const Node& node) const;
  void drawPose(const Node& node, Vec3& position, Quat& rotation) const;
  void collect();
  // Each true when it rebuilt.
  bool rebuildStaticBatches(const std::vector<MeshRenderer*>& statics);
  bool rebuildDetails(const std::vector<Terrain*>& terrains);
  void mergeParts(size_t movingCount);
  void buildStaticPart();
  void placeItems();
  void rankItems();
  // Makes horizon_ for view v, or clears it where no ground hides anything.
  void groundHorizon(const ViewData& v);

  int quality_ = 1;
  float detailScale_ = 1;
  bool holdDetail_ = false;
  bool groundOcclusion_ = true;
  bool partMerging_ = true;
  std::vector<Vec3> detailEyes_;  // per view: where its detail levels are chosen from
  DrawList drawList_;

  // What the tree holds for drawing, walked again only when the tree changes shape.
  ComponentIndex<MeshRenderer> meshRenderers_;
  ComponentIndex<Camera> cameraIndex_;
  ComponentIndex<Light> lightIndex_;
  ComponentIndex<RenderSettings> settingsIndex_;
  ComponentIndex<Terrain> terrainIndex_;

  // Per-frame scratch, kept to reuse its memory.
  std::vector<const Camera*> cameras_;
  const RenderSettings* settings_ = nullptr;
  std::vector<const Light*> lights_;
  std::vector<MeshRenderer*> statics_;
  std::vector<Terrain*> terrains_;
  GroundHorizon horizon_;                        // of the view being gathered
  std::shared_ptr<const Heightfield> minimaOf_;  // the ground whose lowest heights minima_ holds
  HeightMinima minima_;
  std::vector<DrawItem> head_;      // the moving renderers' items, then the merged ones
  std::vector<uint64_t> groupKey_;  // per item: material's first place << 32 | mesh's first place
  std::vector<uint32_t> band_;      // per item: distance band from the view's eye
  // The moving items' materials and meshes at their first place in the frame's sequence of
  // (material, mesh) pairs, item by item: a table of open addressing, emptied each frame.
  std::vector<std::pair<const void*, uint32_t>> ranks_;
  // Merging moving parts: per group its kind (material, receives shadows, shadow pass),
  // bounds and parts; few enough groups that a list beats a map.
  struct PartGroup {
    const Material* material;
    bool receiveShadows, shadowPass;
    Bounds bounds;
    std::vector<uint32_t> parts;
  };
  std::vector<PartGroup> partGroups_;
  size_t partGroupCount_ = 0;
  Mesh mergedMesh_;                              // what merged items point at: the backend builds their vertices
  Material paintedMaterial_{shaders::Standard};  // painted merged items' (MergedParts::painted)

  // Static batches, rebuilt when the set of static renderers changes.
  struct Batch {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    bool castShadows, receiveShadows;
    Bounds bounds;
    float drawFrom = 0, drawTo = 1e30f;  // m from the eye to lodBounds, see DrawItem
    Bounds lodBounds;
    std::shared_ptr<std::vector<MeshSpan>> spans;  // see DrawItem; nullptr for a small batch
    bool shadowsOnly = false;                      // see MeshRenderer::shadowsOnly
  };
  uint64_t staticKey_ = 0;
  std::vector<Batch> batches_;
  // Grass over terrains (quality 2), rebuilt when the terrains or the density change.
  uint64_t detailKey_ = 0;
  std::vector<Batch> details_;
  std::shared_ptr<Material> detailMaterial_;
  // The batches' and the grass's items as the frame lists them after the moving ones, with
  // what culls their spans, built when either is rebuilt (see renderer.cpp).
  struct StaticPart;
  std::unique_ptr<StaticPart> static_;
};

// The headless backend: the same walk, batching and culling, no drawing. Its draw-call
// count is the count the OpenGL backend would issue for the same frame.
class NullRenderer : public Renderer {
 public:
  using Renderer::Renderer;
  bool screenshot(const std::string&, std::string& error) override {
    error = "a headless run draws nothing to save";
    return false;
  }
  const char* backendName() const override { return "null"; }

 protected:
  void drawScene(const RenderFrame& frame) override;
  void drawOverlay(const RenderFrame& frame, const DrawList& list) override;
};

}  // namespace platform
