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
#include "platform/text/text3d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "riding/kelbo_test.h"
#include "scenes/bicycle.h"
#include "scenes/kit/kit.h"
#include "world/water_wave_scroll.h"

namespace scenes {

using namespace platform;
using kit::addMesh;
using kit::lit;

namespace {

// The slope: 240 m wide (x), 320 m long (z), falling about 1 m per 5 m downhill (+z).
constexpr float kSizeX = 240, kSizeZ = 320;
constexpr Vec3 kOrigin{-120, 0, -40};
constexpr float kCell = 2.5f;  // m between terrain samples
// The lake: a hollow beside the track, its surface at this height above the hollow's rim.
constexpr float kLakeX = 38, kLakeZ = 42, kLakeRadius = 22;
constexpr uint32_t kSeed = 0;  // hills, forest and rocks

// The track's centre line x at distance z down the slope (metres).
float trackX(float z) { return 6 * std::sin(z * 0.035f) + 3 * std::sin(z * 0.011f + 1); }

// Height of the slope under the track's centre line at z, m.
float trackLevel(float z) {
  return 60 - 0.2f * (z - kOrigin.z) + 7 * kit::valueNoise(trackX(z) * 0.02f, z * 0.02f, kSeed);
}

float slopeHeight(float x, float z) {
  float h = 60 - 0.2f * (z - kOrigin.z);  // the fall line
  h += 7 * kit::valueNoise(x * 0.02f, z * 0.02f, kSeed) + 2 * kit::valueNoise(x * 0.07f, z * 0.07f, kSeed);
  const float side = std::fabs(x - trackX(z));
  h += 0.0016f * side * side;  // a valley around the track
  // Flatten a shelf for the track so the ribbon lies on it.
  const float shelf = mathf::clamp01((side - 3) / 6), centre = trackLevel(z);
  h = centre + (h - centre) * shelf;
  // The lake's hollow.
  const float dl = std::hypot(x - kLakeX, z - kLakeZ);
  if (dl < kLakeRadius + 8) h -= 5 * (1 - mathf::clamp01((dl - kLakeRadius * 0.6f) / (kLakeRadius * 0.4f + 8)));
  return h;
}

kit::TrackShape trackShape() {
  kit::TrackShape shape;
  shape.smooth = false;  // already a dense line
  for (float z = kOrigin.z + 4; z < kOrigin.z + kSizeZ - 4; z += 2)
    shape.points.push_back({{trackX(z), trackLevel(z), z}, 3.2f + 0.6f * std::sin(z * 0.05f)});
  return shape;
}

// Where the bicycle stands: m down the slope from the terrain's origin line.
constexpr float kBikeZ = 8;

// The lake.
void addLake(Scene& scene, const Heightfield* hf) {
  float lakeY = hf->heightAt(kLakeX, kLakeZ) + 2.2f;
  Node& lake = scene.createRoot("Water");
  lake.layer = layers::Water;
  lake.setPosition({kLakeX, lakeY, kLakeZ});
  auto& water =
      lake.addComponent<MeshRenderer>(Mesh::plane(2 * kLakeRadius + 16, 2 * kLakeRadius + 16, 8), makeWaterMaterial());
  water.castShadows = false;
  lake.addComponent<world::WaterWaveScroll>();
}

// A few rocks by the track and the forest, clear of the lake, the view and the lamp.
void addScenery(Scene& scene, const Heightfield* hf, const kit::Track& track, const kit::WeatherLook& look,
                const ShowcaseOptions& o) {
  kit::Scatter scatter(*hf, &track, kSeed);
  scatter.treeMargin = 3;
  const float lampZ = kBikeZ + 4, lampX = trackX(lampZ) + 3.2f;  // right of the track, clear of the sign
  if (o.night) kit::lamp(scene, "Lamp", {lampX, hf->heightAt(lampX, lampZ), lampZ}, 4, 18, 2.2f, &scatter);
  for (int i = 0; i < 14; ++i) {
    const float z = 10 + float(i) * 17, x = trackX(z) + (i % 2 ? 4.8f : -5.2f);
    const kit::Dice dice{kSeed};
    scatter.addRock({x, 0, z}, {0.9f + dice.unit(i, 3), 0.5f + 0.4f * dice.unit(i, 5), 0.8f + dice.unit(i, 9)},
                    dice.range(i, 11, 0, 360));
  }
  // The lake and the view from the camera stay clear of trees (the rocks stand where they are).
  scatter.keepClear({kLakeX, 0, kLakeZ}, kLakeRadius + 3);
  for (float z : {-30.0f, -18.0f, -6.0f}) scatter.keepClear({0, 0, z}, 16);
  const int trees = std::clamp(o.trees, 0, 2000);
  for (int planted = 0, k = 0; planted < trees && k < 20000; ++k)
    planted += scatter.treesIn(1, kOrigin.x + 4, kOrigin.z + 4, kOrigin.x + kSizeX - 4, kOrigin.z + kSizeZ - 4);
  scatter.cardsFrom = kit::fogLeaves(0.25f, look.fogDensity);
  scatter.build(scene, look.palette);
}

// The bicycle parked on the track a few metres ahead of the camera: the player's bicycle
// with its seated rider. A 1-in-5 slope is steeper than its hold brake holds, so the body is
// kinematic and stays where it is put; its controller still casts the wheel rays and sets
// the visual wheels and the fork on the slope's collider.
void parkBicycle(Scene& scene, const Heightfield* hf, const kit::SurfaceStyle& dirt) {
  const float bikeZ = kBikeZ;
  Node& bike = scene.createRoot("rigid_bike");
  float bx = trackX(bikeZ);
  float ahead = hf->heightAt(trackX(bikeZ + 1), bikeZ + 1), behind = hf->heightAt(trackX(bikeZ - 1), bikeZ - 1);
  float pitch = std::atan2(behind - ahead, 2.0f);  // radians, nose down the slope
  // Origin at axle height: a wheel radius above the dirt, measured square to the slope, and
  // the 0.02 m the visual wheels sit below their axles under the rider's weight.
  BicycleSettings settings;
  bike.setPosition({bx, hf->heightAt(bx, bikeZ) + dirt.lift + settings.wheelRadius / std::cos(pitch) + 0.02f, bikeZ});
  bike.setEulerAngles({pitch * kRad2Deg, std::atan2(trackX(bikeZ + 1) - trackX(bikeZ - 1), 2.0f) * kRad2Deg, 0});
  riding::KelboTest& parked = buildBicycle(bike, settings);
  bike.getComponent<RigidBody>()->isKinematic = true;
  // The showcase's own camera frames the scene: the bicycle's riding view stays off.
  if (Node* chase = bike.find("chase_camera")) {
    chase->tag = "Untagged";
    chase->setActive(false);
  }
  parked.cameraAgain = nullptr;
}

// The camera behind and above the bicycle, looking down the slope.
Node& addCamera(Scene& scene, const Heightfield* hf) {
  const float bikeZ = kBikeZ;
  Node& cam = scene.createRoot("Main Camera");
  cam.tag = "MainCamera";
  float cz = bikeZ - 6.5f, cx = trackX(cz) - 1.2f;
  cam.setPosition({cx, hf->heightAt(cx, cz) + 2.6f, cz});
  cam.setEulerAngles({13, 4, 0});
  auto& camera = cam.addComponent<Camera>();
  camera.fieldOfView = 60;
  camera.nearClipPlane = 0.1f;
  camera.farClipPlane = 600;
  return cam;
}

// A trail sign beside the track with a greeting in each of the nine interface languages,
// near the camera and square to its view, so that a person looking at a 1280x720 frame
// can read every script: white and yellow letters on a dark board, an em of 0.32 m seen
// from 8 m (about 25 pixels), the board across the upper left of the frame.
void addGreetingSign(Scene& scene, const Heightfield* hf, const Node& cam) {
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
void addTitle(Scene& scene, bool night) {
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
  if (night) text.text = "TRELVAN\nShowcase - night ride";
  text.fontSize = 28;
  text.color = Color(1, 1, 1, 1);
  text.alignment = TextAnchor::MiddleLeft;
}

}  // namespace

void buildShowcase(Scene& scene, const ShowcaseOptions& o) {
  // Look: a clear mountain day, or a night lit by a lamp.
  const kit::WeatherLook& look = kit::weatherLook(o.night ? kit::Weather::Night : kit::Weather::Sunny);
  const kit::Sky sky = kit::applyLook(scene, look);
  if (!o.night) sky.settings->fogDensity = 0.0045f;  // a smaller scene than a level: the far slope hazes sooner
  sky.sun->node().setEulerAngles({o.night ? 35.0f : 42.0f, -35, 0});

  // Terrain and the track.
  const kit::Track track(trackShape());
  auto hf = kit::sampleTerrain({.minX = kOrigin.x,
                                .minZ = kOrigin.z,
                                .maxX = kOrigin.x + kSizeX,
                                .maxZ = kOrigin.z + kSizeZ,
                                .cell = kCell,
                                .height = slopeHeight});
  kit::buildTerrain(scene, hf, look.palette, &track, {.coarsestFrom = kit::coarsestGroundFrom(look.fogDensity)});
  // Lifted a little more than on a level: the slope is steep for its 2.5 m terrain cells.
  const kit::SurfaceStyle dirt{.lift = 0.06f, .wornWidth = 1.0f, .wornWander = 0.3f};
  kit::buildTrack(scene, track, look.palette, dirt);

  addLake(scene, hf.get());
  addScenery(scene, hf.get(), track, look, o);
  parkBicycle(scene, hf.get(), dirt);
  const Node& cam = addCamera(scene, hf.get());
  if (o.texts) addGreetingSign(scene, hf.get(), cam);
  if (o.ui) addTitle(scene, o.night);
}

}  // namespace scenes
