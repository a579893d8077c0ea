#include "scenes/showcase.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/heightfield.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/terrain.h"
#include "platform/text/text3d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "riding/kelbo_test.h"
#include "scenes/bicycle.h"
#include "world/water_wave_scroll.h"

namespace scenes {

using namespace platform;

namespace {

// The slope: 240 m wide (x), 320 m long (z), falling about 1 m per 5 m downhill (+z).
constexpr int kSamplesX = 97, kSamplesZ = 129;
constexpr float kSizeX = 240, kSizeZ = 320;
constexpr Vec3 kOrigin{-120, 0, -40};
// The lake: a hollow beside the track, its surface at this height above the hollow's rim.
constexpr float kLakeX = 38, kLakeZ = 42, kLakeRadius = 22;

// The track's centre line x at distance z down the slope (metres).
float trackX(float z) { return 6 * std::sin(z * 0.035f) + 3 * std::sin(z * 0.011f + 1); }

float hash(int x, int z) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float(h & 0xffff) / 65535.0f;
}

// Smooth value noise, roughly -1..1.
float noise(float x, float z) {
  int ix = int(std::floor(x)), iz = int(std::floor(z));
  float fx = x - float(ix), fz = z - float(iz);
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  float a = hash(ix, iz), b = hash(ix + 1, iz), c = hash(ix, iz + 1), d = hash(ix + 1, iz + 1);
  float v = (a * (1 - s(fx)) + b * s(fx)) * (1 - s(fz)) + (c * (1 - s(fx)) + d * s(fx)) * s(fz);
  return v * 2 - 1;
}

std::shared_ptr<Heightfield> makeSlope() {
  auto hf = std::make_shared<Heightfield>();
  hf->countX = kSamplesX;
  hf->countZ = kSamplesZ;
  hf->sizeX = kSizeX;
  hf->sizeZ = kSizeZ;
  hf->origin = kOrigin;
  hf->heights.resize(size_t(kSamplesX) * kSamplesZ);
  for (int iz = 0; iz < kSamplesZ; ++iz)
    for (int ix = 0; ix < kSamplesX; ++ix) {
      float x = kOrigin.x + float(ix) * hf->cellX(), z = kOrigin.z + float(iz) * hf->cellZ();
      float h = 60 - 0.2f * (z - kOrigin.z);  // the fall line
      h += 7 * noise(x * 0.02f, z * 0.02f) + 2 * noise(x * 0.07f, z * 0.07f);
      float side = std::fabs(x - trackX(z));
      h += 0.0016f * side * side;  // a valley around the track
      // Flatten a shelf for the track so the ribbon lies on it.
      float shelf = mathf::clamp01((side - 3) / 6);
      float centre = 60 - 0.2f * (z - kOrigin.z) + 7 * noise(trackX(z) * 0.02f, z * 0.02f);
      h = centre + (h - centre) * shelf;
      // The lake's hollow.
      float dl = std::hypot(x - kLakeX, z - kLakeZ);
      if (dl < kLakeRadius + 8) h -= 5 * (1 - mathf::clamp01((dl - kLakeRadius * 0.6f) / (kLakeRadius * 0.4f + 8)));
      hf->heights[size_t(iz) * kSamplesX + size_t(ix)] = h;
    }
  return hf;
}

std::shared_ptr<Material> lit(Color c, float gloss = 0.1f) {
  auto m = std::make_shared<Material>(shaders::Standard, c);
  m->setFloat("_Glossiness", gloss);
  return m;
}

void addMesh(Node& n, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, bool isStatic = false) {
  auto& r = n.addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
  r.isStatic = isStatic;
}

}  // namespace

void buildShowcase(Scene& scene, const ShowcaseOptions& o) {
  auto hf = makeSlope();

  // Look: a clear mountain day, or a night lit by a lamp.
  Node& look = scene.createRoot("RenderSettings");
  auto& rs = look.addComponent<RenderSettings>();
  if (o.night) {
    rs.ambientColor = {0.10f, 0.12f, 0.20f, 1};
    rs.skyTopColor = {0.02f, 0.03f, 0.08f, 1};
    rs.skyHorizonColor = {0.10f, 0.12f, 0.22f, 1};
    rs.skyGroundColor = {0.03f, 0.03f, 0.05f, 1};
    rs.fogColor = {0.07f, 0.08f, 0.14f, 1};
    rs.fogDensity = 0.012f;
  } else {
    rs.ambientColor = {0.50f, 0.54f, 0.62f, 1};
    rs.skyTopColor = {0.20f, 0.42f, 0.80f, 1};
    rs.skyHorizonColor = {0.72f, 0.83f, 0.94f, 1};
    rs.skyGroundColor = {0.35f, 0.40f, 0.33f, 1};
    rs.fogColor = {0.70f, 0.80f, 0.90f, 1};
    rs.fogDensity = 0.0045f;
  }
  rs.terrainDetailDensity = 1;

  Node& sun = scene.createRoot("Sun");
  sun.setEulerAngles({o.night ? 35.0f : 42.0f, -35, 0});
  auto& sunLight = sun.addComponent<Light>();
  sunLight.type = LightType::Directional;
  sunLight.color = o.night ? Color(0.35f, 0.42f, 0.65f) : Color(1.0f, 0.94f, 0.82f);
  sunLight.intensity = o.night ? 0.25f : 1.05f;

  // Terrain and the track.
  Node& terrain = scene.createRoot("Terrain");
  terrain.tag = "Terrain";
  addMesh(terrain, Mesh::terrain(*hf), lit(Color(0.42f, 0.58f, 0.28f), 0.02f), true);
  auto& t = terrain.addComponent<Terrain>();
  t.heightfield = hf;
  std::vector<Vec3> path;
  std::vector<float> widths;
  for (float z = kOrigin.z + 4; z < kOrigin.z + kSizeZ - 4; z += 2) {
    float x = trackX(z);
    path.push_back({x, hf->heightAt(x, z), z});
    widths.push_back(3.2f + 0.6f * std::sin(z * 0.05f));
  }
  Node& track = scene.createRoot("Track");
  auto& trackRenderer =
      track.addComponent<MeshRenderer>(Mesh::ribbon(path, widths, 0.06f), lit(Color(0.55f, 0.42f, 0.30f), 0.02f));
  trackRenderer.isStatic = true;
  trackRenderer.castShadows = false;

  // The lake.
  float lakeY = hf->heightAt(kLakeX, kLakeZ) + 2.2f;
  Node& lake = scene.createRoot("Water");
  lake.layer = layers::Water;
  lake.setPosition({kLakeX, lakeY, kLakeZ});
  auto& water =
      lake.addComponent<MeshRenderer>(Mesh::plane(2 * kLakeRadius + 16, 2 * kLakeRadius + 16, 8), makeWaterMaterial());
  water.castShadows = false;
  lake.addComponent<world::WaterWaveScroll>();

  // The forest: pines and round trees, every part static so that each material is one draw.
  auto bark = lit(Color(0.36f, 0.25f, 0.16f), 0.02f);
  auto pine = lit(Color(0.16f, 0.36f, 0.18f), 0.03f);
  auto leafy = lit(Color(0.30f, 0.50f, 0.18f), 0.03f);
  auto trunk = Mesh::cylinder(0.22f, 2.4f, 8), cone = Mesh::cone(1.6f, 4.5f, 10), ball = Mesh::sphere(1.7f, 12, 8);
  int planted = 0;
  for (int i = 0; planted < std::clamp(o.trees, 0, 2000) && i < 20000; ++i) {
    float x = kOrigin.x + 4 + hash(i, 7) * (kSizeX - 8), z = kOrigin.z + 4 + hash(i, 13) * (kSizeZ - 8);
    if (std::fabs(x - trackX(z)) < 7) continue;                          // keep the track clear
    if (std::hypot(x - kLakeX, z - kLakeZ) < kLakeRadius + 3) continue;  // and the lake
    if (z < 6 && std::fabs(x) < 16) continue;                            // and the view
    float s = 0.75f + 0.6f * hash(i, 29);
    Node& tree = scene.createRoot("Tree" + std::to_string(planted));
    tree.setPosition({x, hf->heightAt(x, z) - 0.1f, z});
    tree.setLocalEulerAngles({0, hash(i, 31) * 360, 0});
    tree.setLocalScale({s, s, s});
    Node& tr = tree.addChild("trunk");
    tr.setLocalPosition({0, 1.2f, 0});
    addMesh(tr, trunk, bark, true);
    Node& crown = tree.addChild("crown");
    bool isPine = hash(i, 41) < 0.6f;
    crown.setLocalPosition({0, isPine ? 4.4f : 3.6f, 0});
    addMesh(crown, isPine ? cone : ball, isPine ? pine : leafy, true);
    ++planted;
  }

  // A few rocks by the track.
  auto stone = lit(Color(0.42f, 0.41f, 0.40f), 0.05f);
  auto rock = Mesh::sphere(1, 10, 6);
  for (int i = 0; i < 14; ++i) {
    float z = 10 + float(i) * 17, x = trackX(z) + (i % 2 ? 4.8f : -5.2f);
    Node& r = scene.createRoot("Rock" + std::to_string(i));
    r.setPosition({x, hf->heightAt(x, z) - 0.2f, z});
    r.setLocalScale({0.9f + hash(i, 3), 0.5f + 0.4f * hash(i, 5), 0.8f + hash(i, 9)});
    addMesh(r, rock, stone, true);
  }

  // The bicycle parked on the track a few metres ahead of the camera: the player's bicycle
  // with its seated rider. A 1-in-5 slope is steeper than its hold brake holds, so the body is
  // kinematic and stays where it is put; its controller still casts the wheel rays and sets
  // the visual wheels and the fork on the slope's collider.
  terrain.addComponent<TerrainCollider>().heightfield = hf;
  float bikeZ = 8;
  Node& bike = scene.createRoot("rigid_bike");
  float bx = trackX(bikeZ);
  float ahead = hf->heightAt(trackX(bikeZ + 1), bikeZ + 1), behind = hf->heightAt(trackX(bikeZ - 1), bikeZ - 1);
  float pitch = std::atan2(behind - ahead, 2.0f);  // radians, nose down the slope
  // Origin at axle height: a wheel radius above the ground, measured square to the slope, and
  // the 0.02 m the visual wheels sit below their axles under the rider's weight.
  BicycleSettings settings;
  bike.setPosition({bx, hf->heightAt(bx, bikeZ) + settings.wheelRadius / std::cos(pitch) + 0.02f, bikeZ});
  bike.setEulerAngles({pitch * kRad2Deg, std::atan2(trackX(bikeZ + 1) - trackX(bikeZ - 1), 2.0f) * kRad2Deg, 0});
  riding::KelboTest& parked = buildBicycle(bike, settings);
  bike.getComponent<RigidBody>()->isKinematic = true;
  // The showcase's own camera frames the scene: the bicycle's riding view stays off.
  if (Node* chase = bike.find("chase_camera")) {
    chase->tag = "Untagged";
    chase->setActive(false);
  }
  parked.cameraAgain = nullptr;

  // The camera behind and above the bicycle, looking down the slope.
  Node& cam = scene.createRoot("Main Camera");
  cam.tag = "MainCamera";
  float cz = bikeZ - 6.5f, cx = trackX(cz) - 1.2f;
  cam.setPosition({cx, hf->heightAt(cx, cz) + 2.6f, cz});
  cam.setEulerAngles({13, 4, 0});
  auto& camera = cam.addComponent<Camera>();
  camera.fieldOfView = 60;
  camera.nearClipPlane = 0.1f;
  camera.farClipPlane = 600;

  if (o.night) {
    Node& lamp = scene.createRoot("Lamp");
    float lz = bikeZ + 4, lx = trackX(lz) + 3.2f;  // right of the track, clear of the sign
    lamp.setPosition({lx, hf->heightAt(lx, lz) + 4, lz});
    auto& l = lamp.addComponent<Light>();
    l.type = LightType::Point;
    l.color = Color(1.0f, 0.78f, 0.45f);
    l.intensity = 2.2f;
    l.range = 18;
    Node& post = scene.createRoot("LampPost");
    post.setPosition({lx, hf->heightAt(lx, lz) + 2, lz});
    addMesh(post, Mesh::cylinder(0.07f, 4, 8), lit(Color(0.2f, 0.2f, 0.22f), 0.5f));
    Node& bulb = lamp.addChild("bulb");
    addMesh(bulb, Mesh::sphere(0.18f, 12, 8), std::make_shared<Material>(shaders::Unlit, Color(1.0f, 0.9f, 0.6f)));
  }

  // A trail sign beside the track with a greeting in each of the nine interface languages,
  // near the camera and square to its view, so that a person looking at a 1280x720 frame
  // can read every script: white and yellow letters on a dark board, an em of 0.32 m seen
  // from 8 m (about 25 pixels), the board across the upper left of the frame.
  if (o.texts) {
    constexpr float kSignAhead = 8.0f;  // m in front of the camera, along its heading
    constexpr float kSignLeft = 3.3f;   // m left of the camera
    constexpr float kColumn = 2.75f;    // m between text centres across the board
    constexpr float kRow = 0.62f;       // m between text centres down the board
    constexpr float kBoardWidth = 3 * kColumn + 0.3f, kBoardHeight = 3 * kRow + 0.45f;  // m
    const Vec3 eye = cam.position();
    const float heading = cam.eulerAngles().y;  // degrees
    const Vec3 ahead{std::sin(heading * kDeg2Rad), 0, std::cos(heading * kDeg2Rad)};
    const Vec3 right{ahead.z, 0, -ahead.x};
    const Vec3 foot = eye + ahead * kSignAhead - right * kSignLeft;
    const float ground = hf->heightAt(foot.x, foot.z);
    // The board's middle a little below the eye: high in the frame, clear of the track.
    const float boardMiddle = eye.y - 0.15f - ground;  // m above the sign's ground
    Node& sign = scene.createRoot("Sign");
    sign.setPosition({foot.x, ground, foot.z});
    sign.setEulerAngles({0, heading, 0});  // text reads from the node's -z side: towards the camera
    auto wood = lit(Color(0.40f, 0.27f, 0.16f), 0.05f);
    const float postHeight = boardMiddle + kBoardHeight / 2 + 0.5f;  // m, sunk 0.5 m into the slope
    for (float px : {-kBoardWidth / 2 + 0.4f, kBoardWidth / 2 - 0.4f}) {
      Node& post = sign.addChild("post");
      post.setLocalPosition({px, postHeight / 2 - 0.5f, 0.16f});
      addMesh(post, Mesh::box({0.16f, postHeight, 0.16f}), wood);
    }
    Node& board = sign.addChild("board");
    board.setLocalPosition({0, boardMiddle, 0.06f});
    addMesh(board, Mesh::box({kBoardWidth, kBoardHeight, 0.08f}), lit(Color(0.05f, 0.20f, 0.13f), 0.15f));
    Node& rim = sign.addChild("rim");  // a pale frame around the board
    rim.setLocalPosition({0, boardMiddle, 0.08f});
    addMesh(rim, Mesh::box({kBoardWidth + 0.14f, kBoardHeight + 0.14f, 0.06f}), lit(Color(0.85f, 0.83f, 0.76f), 0.1f));
    struct Greeting {
      const char* text;
      const char* language;
    } greetings[] = {
        {"Yokuş aşağı!", "tr"}, {"Downhill!", "en"},       {"Descente !", "fr"},
        {"Bergab!", "de"},      {"إلى الأسفل!", "ar"},     {"¡Cuesta abajo!", "es"},
        {"下坡冲刺！", "zh"},   {"Ladeira abaixo!", "pt"}, {"Под гору!", "ru"},
    };
    // White and a warm yellow in a checkerboard, so neighbouring cells read apart.
    const Color inks[] = {{1.0f, 1.0f, 1.0f}, {1.0f, 0.86f, 0.35f}};
    for (int i = 0; i < 9; ++i) {
      Node& n = sign.addChild(std::string("text_") + greetings[i].language);
      n.setLocalPosition({kColumn * float(i % 3 - 1), boardMiddle + kRow * float(1 - i / 3), 0.0f});
      auto& tx = n.addComponent<Text3D>();
      tx.text = greetings[i].text;
      tx.language = greetings[i].language;
      tx.color = inks[i % 2];
      tx.characterSize = 0.2f;  // an em of 16 x 0.2 / 10 = 0.32 m
      tx.fontSize = 16;
      tx.anchor = TextAnchor::MiddleCenter;
      tx.alignment = HAlign::Center;
    }
  }

  // The UI: a title panel at the bottom left of the screen (rect offsets count y down).
  if (o.ui) {
    Node& canvasNode = scene.createRoot("Canvas");
    canvasNode.tag = "canvas";
    canvasNode.layer = layers::UI;
    canvasNode.addComponent<Canvas>();
    canvasNode.addComponent<RectTransform>().stretch();
    Node& panel = canvasNode.addChild("Panel");
    panel.addComponent<RectTransform>().place({0, 1}, {24, -24}, {360, 96});
    panel.addComponent<Panel>().color = Color(0.05f, 0.08f, 0.12f, 0.62f);
    Node& title = panel.addChild("Title");
    title.addComponent<RectTransform>().stretch(12);
    auto& text = title.addComponent<UIText>();
    text.text = "TRELVAN\nShowcase - sunny slope";
    if (o.night) text.text = "TRELVAN\nShowcase - night ride";
    text.fontSize = 28;
    text.color = Color(1, 1, 1, 1);
    text.alignment = TextAnchor::MiddleLeft;
  }
}

}  // namespace scenes
