// The maps of the levels that both choosers show: each drawn from its own level (its plan,
// ground and forest), fitted to the picture, made at first use and kept, and shown by the
// menu's start button and by the finish panel's chooser as the arrows browse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "level/level_selection.h"
#include "scenes/level_character.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/text/font_system.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/ui_system.h"
#include "riding/ride_fixture.h"
#include "scenes/kit/kit.h"
#include "scenes/level_previews.h"
#include "scenes/level_scene.h"
#include "scenes/level_table.h"
#include "scenes/scene_registry.h"

namespace {

using platform::Color;
using platform::Image;
using platform::Node;
using platform::Vec2;

Color pixel(const Image& img, Vec2 p) {
  const int x = std::clamp(int(p.x), 0, img.width - 1), y = std::clamp(int(p.y), 0, img.height - 1);
  const uint8_t* c = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
}
float distance(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }
float meanLuma(const Image& img) {
  double sum = 0;
  for (size_t i = 0; i + 3 < img.pixels.size(); i += 4)
    sum += 0.3 * img.pixels[i] + 0.59 * img.pixels[i + 1] + 0.11 * img.pixels[i + 2];
  return float(sum / double(img.pixels.size() / 4) / 255);
}

const scenes::LevelRow& row(int number) { return scenes::levelTable()[size_t(number - 1)]; }

// Each weather and the shortest and longest level, in both shapes: the riding line stays inside
// the picture, runs from the left to the right and fills most of it, and the dirt is drawn
// where the line is.
TEST(LevelMap, TheTrackFillsThePictureFromStartOnTheLeftToFinishOnTheRight) {
  for (auto [number, shape] : {std::pair{1, scenes::PreviewShape::Plate},
                               {3, scenes::PreviewShape::Plate},
                               {4, scenes::PreviewShape::Plate},
                               {5, scenes::PreviewShape::Plate},
                               {21, scenes::PreviewShape::Plate},
                               {1, scenes::PreviewShape::Panel},
                               {3, scenes::PreviewShape::Panel},
                               {21, scenes::PreviewShape::Panel}}) {
    SCOPED_TRACE("level " + std::to_string(number) + (shape == scenes::PreviewShape::Plate ? ", plate" : ", panel"));
    const scenes::LevelMap map = scenes::drawLevelMap(row(number), scenes::sizeOf(shape));
    const Image& img = map.image;
    ASSERT_EQ(img.width, scenes::sizeOf(shape).width);
    ASSERT_EQ(img.height, scenes::sizeOf(shape).height);
    ASSERT_EQ(img.pixels.size(), size_t(img.width * img.height * 4));
    ASSERT_GT(map.line.size(), 20u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (Vec2 p : map.line) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // Inside, clear of the marks' room at the edges.
    EXPECT_GE(minX, 8);
    EXPECT_LE(maxX, float(img.width) - 8);
    EXPECT_GE(minY, 8);
    EXPECT_LE(maxY, float(img.height) - 8);
    // Filling: most of the width, and the bends spread across a good part of the height (a
    // level's long straight stretch leaves them a little less).
    EXPECT_GT(maxX - minX, 0.8f * float(img.width));
    EXPECT_GT(maxY - minY, 0.2f * float(img.height));
    EXPECT_LT(map.start.x, 0.2f * float(img.width));
    EXPECT_GT(map.finish.x, 0.8f * float(img.width));
    EXPECT_EQ(map.checkpoints.size(), scenes::planLevel(row(number)).checkpoints.size());
    // Along the line, away from the marks, the picture shows the dirt's colour, not the ground.
    const scenes::kit::Palette& pal = scenes::kit::weatherLook(row(number).weather).palette;
    const bool night = row(number).weather == scenes::kit::Weather::Night;
    int onDirt = 0, samples = 0;
    for (size_t i = map.line.size() / 5; i < map.line.size() * 4 / 5; i += 7) {
      const Vec2 p = map.line[i];
      bool nearMark = false;
      for (Vec2 c : map.checkpoints) nearMark |= std::hypot(c.x - p.x, c.y - p.y) < 8;
      if (nearMark) continue;
      ++samples;
      const Color c = pixel(img, p);
      // At night the dirt is the light line on the dark ground.
      onDirt += night ? 0.3f * c.r + 0.59f * c.g + 0.11f * c.b > 1.5f * meanLuma(img)
                      : distance(c, pal.dirt) < distance(c, pal.grass);
    }
    ASSERT_GT(samples, 5);
    EXPECT_GT(onDirt, samples * 9 / 10);
  }
}

TEST(LevelMap, DifferentLevelsDifferAndTheSameLevelIsTheSameEveryTime) {
  const Image a = scenes::drawLevelMap(row(1)).image, a2 = scenes::drawLevelMap(row(1)).image;
  const Image b = scenes::drawLevelMap(row(2)).image;  // the same weather as level 1
  EXPECT_EQ(a.pixels, a2.pixels);
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); i += 4)
    differing +=
        std::abs(int(a.pixels[i]) - int(b.pixels[i])) + std::abs(int(a.pixels[i + 1]) - int(b.pixels[i + 1])) > 30;
  EXPECT_GT(differing, a.pixels.size() / 4 / 10) << "more than a tenth of the pixels";
}

// The weather reads from the picture: night darkest, then rain, sunny, snow brightest.
TEST(LevelMap, TheWeatherSetsTheTone) {
  const float night = meanLuma(scenes::drawLevelMap(row(3)).image);
  const float rain = meanLuma(scenes::drawLevelMap(row(4)).image);
  const float sunny = meanLuma(scenes::drawLevelMap(row(1)).image);
  const float snow = meanLuma(scenes::drawLevelMap(row(5)).image);
  EXPECT_LT(night, rain);
  EXPECT_LT(rain, sunny);
  EXPECT_LT(sunny, snow);
}

// The map's trees are the level's own, tree for tree, without sampling the level's ground.
TEST(LevelMap, TheTreesAreTheLevelsOwn) {
  for (int number : {1, 21}) {
    SCOPED_TRACE("level " + std::to_string(number));
    const scenes::LevelPlan plan = scenes::planLevel(row(number));
    const scenes::kit::Track track(plan.shape);
    auto ground = scenes::levelGround(track, row(number).seed, 2.5f, 75, &plan);
    scenes::kit::Scatter level(*ground, &track, row(number).seed);
    scenes::keepStartViewClear(level, track, plan);
    scenes::reserveStretch(track, plan, row(number), level);
    scenes::plantLevelForest(level, track, row(number));
    const auto map = scenes::levelTrees(track, plan, row(number));
    ASSERT_EQ(level.trees().size(), map.size());
    ASSERT_GT(map.size(), 100u);
    for (size_t i = 0; i < map.size(); ++i) {
      EXPECT_FLOAT_EQ(level.trees()[i].at.x, map[i].at.x);
      EXPECT_FLOAT_EQ(level.trees()[i].at.z, map[i].at.z);
    }
  }
}

TEST(LevelPreviews, EachIsMadeOnceAndSharedByBothChoosers) {
  const auto materials = scenes::levelPreviewMaterials();
  const auto images = scenes::levelPreviewImages();
  ASSERT_EQ(materials.size(), 21u);
  ASSERT_EQ(images.size(), 21u);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(materials[size_t(i)]->getTexture("_MainTex"), scenes::levelPreview(i).get());
    EXPECT_EQ(images[size_t(i)].get(), scenes::levelPreview(i, scenes::PreviewShape::Panel).get());
    EXPECT_EQ(materials[size_t(i)]->shader(), platform::shaders::Unlit);
  }
  const Image& seven = *scenes::levelPreview(6);
  scenes::makeLevelPreview(6);
  ASSERT_FALSE(seven.empty());
  const uint64_t version = seven.version;
  const std::vector<uint8_t> pixels = seven.pixels;
  EXPECT_FALSE(scenes::makeLevelPreview(6)) << "drawn once";
  EXPECT_EQ(seven.version, version);
  EXPECT_EQ(seven.pixels, scenes::drawLevelMap(row(7)).image.pixels) << "the cache holds the level's own map";
  EXPECT_EQ(scenes::levelPreview(99).get(), scenes::levelPreview(20).get()) << "out of range: clamped";
}

platform::FontSystem& fonts() {
  static platform::FontSystem f;
  return f;
}

// The game's scenes with their UI, started in scene `index`.
struct Game {
  ridetest::RideWorld world;
  platform::UiSystem ui{world.engine, fonts(), &world.input, nullptr};
  explicit Game(int index) {
    world.engine.addSubsystem(&ui);
    scenes::registerScenes(world.engine.scenes());
    world.engine.scenes().loadSceneNow(index);
  }
  ~Game() {
    world.engine.shutdown();
    world.engine.removeSubsystem(&ui);
  }
  Node* find(const char* name) { return world.engine.find(name); }
};

std::vector<bool> drawn() {
  std::vector<bool> out;
  for (int i = 0; i < 21; ++i) out.push_back(!scenes::levelPreview(i)->empty());
  return out;
}

// The menu draws the shown level's map at once and its neighbours on the frames after, not all
// 21; an arrow's tap shows a drawn map in the same frame.
TEST(LevelPreviews, TheMenusStartButtonShowsTheMapOfTheLevelShown) {
  const std::vector<bool> before = drawn();
  Game game(0);
  game.world.frames(1);
  Node* start = game.find("Basla");
  ASSERT_NE(start, nullptr);
  auto* plate = start->getComponent<platform::MeshRenderer>();
  ASSERT_NE(plate, nullptr);
  auto texture = [&] { return plate->sharedMaterial()->getTexture("_MainTex"); };
  ASSERT_NE(texture(), nullptr);
  EXPECT_EQ(texture(), scenes::levelPreview(0).get());
  EXPECT_FALSE(texture()->empty()) << "level 1's map, drawn before the first frame was drawn";
  game.world.frames(3);
  const std::vector<bool> after = drawn();
  for (int i = 2; i < 20; ++i) EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << "level " << i + 1 << " not drawn";
  EXPECT_TRUE(after[1] && after[20]) << "the neighbours follow";

  Node* right = game.find("singleSagsol.sag");
  ASSERT_NE(right, nullptr);
  for (int step = 1; step <= 3; ++step) {
    right->getComponent<level::singleSagsol>()->onTap();
    game.world.frames(1);
    EXPECT_EQ(texture(), scenes::levelPreview(step).get());
    EXPECT_FALSE(texture()->empty()) << "level " << step + 1;
  }
}

TEST(LevelPreviews, TheFinishPanelsChooserShowsTheMapOfTheLevelShown) {
  Game game(4);
  Node* canvas = game.find("RidingCanvas");
  ASSERT_NE(canvas, nullptr);
  Node* panel = canvas->findDeep("FinishPanel");
  Node* preview = canvas->findDeep("levelSon.preview");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(preview, nullptr);
  auto* son = canvas->findDeep("levelSon")->getComponent<level::levelSon>();
  auto* picture = preview->getComponent<platform::RawImage>();
  panel->setActive(true);  // as the finish line shows it
  game.world.frames(1);
  ASSERT_EQ(picture->texture.get(), scenes::levelPreview(3, scenes::PreviewShape::Panel).get());
  EXPECT_FALSE(picture->texture->empty()) << "level 4's map";
  son->Sol();
  game.world.frames(1);
  EXPECT_EQ(picture->texture.get(), scenes::levelPreview(2, scenes::PreviewShape::Panel).get());
  EXPECT_FALSE(picture->texture->empty()) << "level 3's map";
}

}  // namespace
