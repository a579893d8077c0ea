#include "scenes/level_previews.h"

#include "level/standing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/ui/gui.h"
#include "scenes/kit/kit.h"
#include "scenes/level_scene.h"
#include "scenes/level_table.h"

namespace scenes {

using platform::Color;
using platform::Vec2;
using platform::Vec3;
using platform::mathf::clamp01;

namespace {

constexpr float kMaxStretch = 2.5f;  // across-track scale at most this many times the along-track one
constexpr float kPadAlong = 12;      // px kept free left of the start and right of the finish
constexpr float kPadAcross = 14;     // px kept free above and below the track
constexpr float kDirtRadius = 1.9f;  // px: half the drawn dirt (a real 5 m dirt is under a pixel)
constexpr float kEdgeRadius = 3.0f;  // px: half the dirt with its darker edge
constexpr float kRelief = 3.0f;      // hill shading's height exaggeration
// Coarsest ground sampled for the map, m (about two pixels of the longest map); it is sampled
// about a pixel apart.
constexpr float kMaxCell = 16;

// Linear RGB in floats while drawing; the picture is written once at the end.
struct Canvas {
  int w, h;
  std::vector<Color> px;
  Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height)) {}
  Color& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
  void mix(int x, int y, Color c, float a) {
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
    a = std::min(a * c.a, 1.0f);
    Color& d = at(x, y);
    d = {d.r + (c.r - d.r) * a, d.g + (c.g - d.g) * a, d.b + (c.b - d.b) * a, 1};
  }
  // An anti-aliased disc of radius r px.
  void disc(Vec2 c, float r, Color colour) {
    for (int y = int(std::floor(c.y - r - 1)); y <= int(std::ceil(c.y + r + 1)); ++y)
      for (int x = int(std::floor(c.x - r - 1)); x <= int(std::ceil(c.x + r + 1)); ++x) {
        const float d = std::hypot(float(x) + 0.5f - c.x, float(y) + 0.5f - c.y);
        mix(x, y, colour, clamp01(r + 0.5f - d));
      }
  }
  // An anti-aliased stroke of half-width r px from a to b, round ends.
  void stroke(Vec2 a, Vec2 b, float r, Color colour) {
    const Vec2 ab = b - a;
    const float len2 = std::max(ab.x * ab.x + ab.y * ab.y, 1e-6f);
    const int x0 = int(std::floor(std::min(a.x, b.x) - r - 1)), x1 = int(std::ceil(std::max(a.x, b.x) + r + 1));
    const int y0 = int(std::floor(std::min(a.y, b.y) - r - 1)), y1 = int(std::ceil(std::max(a.y, b.y) + r + 1));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const Vec2 p{float(x) + 0.5f - a.x, float(y) + 0.5f - a.y};
        const float t = std::clamp((p.x * ab.x + p.y * ab.y) / len2, 0.0f, 1.0f);
        const float d = std::hypot(p.x - ab.x * t, p.y - ab.y * t);
        mix(x, y, colour, clamp01(r + 0.5f - d));
      }
  }
  // A polyline as one shape: each pixel takes its nearest distance to the line, so that the
  // overlapping segments of a translucent or anti-aliased stroke do not darken each other.
  void polyline(const std::vector<Vec2>& line, float r, Color colour) {
    std::vector<float> dist(px.size(), 1e9f);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const Vec2 a = line[i], ab = line[i + 1] - a;
      const float len2 = std::max(ab.x * ab.x + ab.y * ab.y, 1e-6f);
      const int x0 = std::max(0, int(std::floor(std::min(a.x, line[i + 1].x) - r - 1)));
      const int x1 = std::min(w - 1, int(std::ceil(std::max(a.x, line[i + 1].x) + r + 1)));
      const int y0 = std::max(0, int(std::floor(std::min(a.y, line[i + 1].y) - r - 1)));
      const int y1 = std::min(h - 1, int(std::ceil(std::max(a.y, line[i + 1].y) + r + 1)));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const Vec2 p{float(x) + 0.5f - a.x, float(y) + 0.5f - a.y};
          const float t = std::clamp((p.x * ab.x + p.y * ab.y) / len2, 0.0f, 1.0f);
          float& d = dist[size_t(y) * size_t(w) + size_t(x)];
          d = std::min(d, std::hypot(p.x - ab.x * t, p.y - ab.y * t));
        }
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) mix(x, y, colour, clamp01(r + 0.5f - dist[size_t(y) * size_t(w) + size_t(x)]));
  }
  platform::Image image() const {
    platform::Image img;
    img.width = w;
    img.height = h;
    img.pixels.reserve(px.size() * 4);
    for (const Color& c : px)
      for (float v : {c.r, c.g, c.b, 1.0f}) img.pixels.push_back(uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    img.version = 1;
    return img;
  }
};

Color mul(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a}; }
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// How the weather tints the whole map: the night moonlit blue, rain a cool grey; and the
// colour of the side of a hill away from the light.
struct MapTint {
  Color all{1, 1, 1, 1};
  Color shadow{0.55f, 0.58f, 0.62f, 1};
  float grey = 0;  // 0..1: how much of the colour gives way to its grey before the tint
};
Color greyed(Color c, float t) {
  const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return kit::blend(c, {l, l, l, c.a}, t);
}
MapTint tintOf(kit::Weather w) {
  switch (w) {
    case kit::Weather::Night:
      return {{0.30f, 0.38f, 0.70f, 1}, {0.40f, 0.42f, 0.60f, 1}, 0.6f};
    case kit::Weather::Rain:
      return {{0.84f, 0.88f, 0.94f, 1}, {0.55f, 0.58f, 0.64f, 1}, 0.45f};
    case kit::Weather::Snow:
      return {{1, 1, 1, 1}, {0.62f, 0.68f, 0.80f, 1}};
    case kit::Weather::Sunny:
      break;
  }
  return {};
}

// The map's frame: along-track u and across-track v (m, v to the right of the riding
// direction) to picture px, and back.
struct Frame {
  Vec3 origin, along, across;  // world; along and across horizontal and unit
  float u0 = 0, v0 = 0;        // m at the picture's left edge and vertical middle
  float su = 1, sv = 1;        // px per m
  float left = 0, middle = 0;  // px
  Vec2 toPicture(Vec3 p) const {
    const Vec3 d = p - origin;
    const float u = d.x * along.x + d.z * along.z, v = d.x * across.x + d.z * across.z;
    return {left + (u - u0) * su, middle + (v - v0) * sv};
  }
  Vec3 toWorld(float px, float py) const {
    const float u = u0 + (px - left) / su, v = v0 + (py - middle) / sv;
    return origin + along * u + across * v;
  }
};

Frame frameFor(const kit::Track& track, const LevelPlan& plan, int width, int height) {
  Frame f;
  const Vec3 a = track.place(plan.runUp, 0).at, b = track.place(plan.finishAt, 0).at;
  Vec3 dir{b.x - a.x, 0, b.z - a.z};
  dir = dir.lengthSquared() > 1e-6f ? dir.normalized() : Vec3{0, 0, 1};
  f.origin = {a.x, 0, a.z};
  f.along = dir;
  f.across = {dir.z, 0, -dir.x};  // the right of +z is +x
  // Everything from the line's first point to the finish gate, with the dirt's width.
  float uMin = 1e9f, uMax = -1e9f, vMin = 1e9f, vMax = -1e9f;
  for (const kit::Track::Sample& s : track.samples()) {
    if (s.distance > plan.finishAt + 10) break;
    const Vec3 d = s.centre - f.origin;
    const float u = d.x * f.along.x + d.z * f.along.z, v = d.x * f.across.x + d.z * f.across.z;
    const float half = s.width * 0.5f;
    uMin = std::min(uMin, u - half), uMax = std::max(uMax, u + half);
    vMin = std::min(vMin, v - half), vMax = std::max(vMax, v + half);
  }
  const float uSpan = std::max(uMax - uMin, 1.0f), vSpan = std::max(vMax - vMin, 1.0f);
  float su = (float(width) - 2 * kPadAlong) / uSpan, sv = (float(height) - 2 * kPadAcross) / vSpan;
  if (sv < su)
    su = sv;  // wider than the picture's shape: one scale
  else
    sv = std::min(sv, su * kMaxStretch);
  f.su = su, f.sv = sv;
  f.u0 = uMin, f.v0 = (vMin + vMax) * 0.5f;
  f.left = (float(width) - uSpan * su) * 0.5f;
  f.middle = float(height) * 0.5f;
  return f;
}

// m of ground beyond the line's extent (across; 0.6 times that along) that the picture needs:
// at least the level's own 75.
float groundReach(const kit::Track& track, const Frame& f, int width, int height) {
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (const Vec3& q : track.centreLine()) {
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
    minZ = std::min(minZ, q.z), maxZ = std::max(maxZ, q.z);
  }
  float reach = 75;
  for (Vec2 c : {Vec2{0, 0}, Vec2{float(width), 0}, Vec2{0, float(height)}, Vec2{float(width), float(height)}}) {
    const Vec3 p = f.toWorld(c.x, c.y);
    reach = std::max({reach, minX - p.x, p.x - maxX, (minZ - p.z) / 0.6f, (p.z - maxZ) / 0.6f});
  }
  return reach + 10;
}

// The ground: grass mottled as the terrain is, lit from the picture's top left.
void paintGround(Canvas& cv, const Frame& f, const platform::Heightfield& ground, const kit::Palette& pal,
                 const MapTint& tint, uint32_t seed) {
  const Vec3 sunFrom = (f.across * -1.0f + f.along * -0.6f + Vec3{0, 1.1f, 0}).normalized();
  const float e = std::max(ground.cellX(), 1.0f);
  // The terrain's 18 m patches, widened where a pixel spans more than a few metres (a long
  // level), so that they read as patches rather than stripes.
  const float patchSize = std::max(18.0f, 8 / std::min(f.su, f.sv));
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      const Vec3 p = f.toWorld(float(x) + 0.5f, float(y) + 0.5f);
      const float dx = ground.heightAt(p.x + e, p.z) - ground.heightAt(p.x - e, p.z);
      const float dz = ground.heightAt(p.x, p.z + e) - ground.heightAt(p.x, p.z - e);
      const Vec3 n = Vec3{-dx * kRelief, 2 * e, -dz * kRelief}.normalized();
      const float lit = clamp01(n.x * sunFrom.x + n.y * sunFrom.y + n.z * sunFrom.z);
      const float patch = clamp01(0.5f + 0.8f * kit::valueNoise(p.x / patchSize, p.z / patchSize, seed + 11));
      Color c = kit::blend(pal.grass, pal.grassDry, patch);
      // Full light on ground facing the light; the far side of a hill in the shadow tint.
      const float k = 0.25f + 0.95f * lit;
      c = kit::blend(mul(c, tint.shadow), c, clamp01(k));
      c = kit::shade(c, 0.8f + 0.3f * lit);
      cv.at(x, y) = mul(greyed(c, tint.grey), tint.all);
    }
}

}  // namespace

LevelMap drawLevelMap(const LevelRow& row, PreviewSize size) {
  const int width = std::clamp(size.width, 16, 2048), height = std::clamp(size.height, 16, 2048);
  const LevelPlan plan = planLevel(row);
  const kit::Track track(plan.shape);
  const Frame f = frameFor(track, plan, width, height);
  // The level's own ground and forest, the ground sampled about as finely as the map shows it.
  const float cell = std::clamp(1.0f / std::sqrt(f.su * f.sv), 2.5f, kMaxCell);
  const auto ground = levelGround(track, row.seed, cell, groundReach(track, f, width, height), &plan);
  const std::vector<kit::Scatter::Tree> trees = levelTrees(track, plan, row);

  const kit::WeatherLook& look = kit::weatherLook(row.weather);
  const kit::Palette& pal = look.palette;
  const MapTint tint = tintOf(row.weather);
  const bool night = row.weather == kit::Weather::Night;
  Canvas cv(width, height);
  paintGround(cv, f, *ground, pal, tint, row.seed);

  LevelMap out;
  for (const kit::Track::Sample& s : track.samples()) {
    if (s.distance > plan.finishAt) break;
    const Vec2 p = f.toPicture(s.centre);
    // Every pixel or so is enough for the stroke.
    if (out.line.empty() || std::hypot(p.x - out.line.back().x, p.y - out.line.back().y) >= 1.0f) out.line.push_back(p);
  }
  out.line.push_back(f.toPicture(track.place(plan.finishAt, 0).at));

  // Tree shadows, then the dirt with its shadow and edge, then the crowns.
  const float treeScale = std::sqrt(f.su * f.sv);
  auto crown = [&](const kit::Scatter::Tree& t) {
    return std::clamp(kit::Scatter::kCrownRadius * t.scale * treeScale, 0.8f, 3.2f);
  };
  const Color shadowInk{0.02f, 0.03f, 0.02f, night ? 0.25f : 0.35f};
  // The dirt is drawn wider than it is, so it goes over the crowns beside it.
  for (const kit::Scatter::Tree& t : trees) cv.disc(f.toPicture(t.at) + Vec2{0.8f, 0.9f}, crown(t), shadowInk);
  for (const kit::Scatter::Tree& t : trees) {
    const Color c = kit::shade(t.kind == kit::TreeKind::Pine ? pal.pine : pal.leaves, t.tint * 0.9f);
    cv.disc(f.toPicture(t.at), crown(t), mul(greyed(c, tint.grey), tint.all));
  }
  std::vector<Vec2> shadowLine;
  for (Vec2 p : out.line) shadowLine.push_back(p + Vec2{0.6f, 0.8f});
  cv.polyline(shadowLine, kEdgeRadius + 0.6f, withAlpha(shadowInk, 0.5f));
  cv.polyline(out.line, kEdgeRadius, mul(kit::shade(pal.dirt, 0.55f), tint.all));
  // At night the dirt is drawn brighter than the tint, so that the line still reads.
  const Color dirt = night ? kit::blend(mul(pal.dirt, tint.all), pal.dirt, 0.6f) : mul(pal.dirt, tint.all);
  cv.polyline(out.line, kDirtRadius, dirt);

  // Checkpoints: ticks across the dirt in the checkpoint banners' orange.
  const Color orange{0.95f, 0.62f, 0.08f, 1}, ink{0.06f, 0.06f, 0.08f, 1};
  for (float d : plan.checkpoints) {
    const kit::Place pl = track.place(d, 0);
    const Vec2 c = f.toPicture(pl.at), side = f.toPicture(pl.at + pl.right) - c;
    const float len = std::max(std::hypot(side.x, side.y), 1e-4f);
    const Vec2 across = side * ((kEdgeRadius + 2.5f) / len);
    cv.stroke(c - across, c + across, 1.6f, ink);
    cv.stroke(c - across, c + across, 1.0f, orange);
    out.checkpoints.push_back(c);
  }
  // The start: a blue disc ringed white; the finish: a chequered flag on a red ring.
  out.start = f.toPicture(track.place(plan.runUp + 2, 0).at);
  cv.disc(out.start, 4.6f, ink);
  cv.disc(out.start, 3.8f, {1, 1, 1, 1});
  cv.disc(out.start, 2.8f, {0.10f, 0.22f, 0.48f, 1});
  out.finish = f.toPicture(track.place(plan.finishAt, 0).at);
  cv.disc(out.finish, 6.2f, ink);
  cv.disc(out.finish, 5.4f, {0.86f, 0.10f, 0.08f, 1});
  for (int y = -3; y < 3; ++y)
    for (int x = -3; x < 3; ++x) {
      const bool dark = ((x + 3) / 2 + (y + 3) / 2) % 2 != 0;
      cv.mix(int(std::floor(out.finish.x)) + x, int(std::floor(out.finish.y)) + y,
             dark ? Color{0.05f, 0.05f, 0.05f, 1} : Color{1, 1, 1, 1}, 1);
    }

  if (night) {
    // The lamps the level stands beside its gates, as warm pools of light.
    std::vector<float> gates{plan.runUp + 2};
    gates.insert(gates.end(), plan.checkpoints.begin(), plan.checkpoints.end());
    gates.push_back(plan.finishAt);
    for (float d : gates) {
      const Vec2 c = f.toPicture(track.place(d, track.at(d).width * 0.5f + 1.6f).at);
      for (float r = 11; r > 0; r -= 1) cv.disc(c, r, {1.0f, 0.82f, 0.45f, 0.05f});
    }
  }
  if (row.weather == kit::Weather::Rain) {
    // Streaks of rain over everything, thin and slanted.
    const kit::Dice dice{row.seed + 5};
    for (int i = 0; i < width * height / 350; ++i) {
      const Vec2 a{dice.range(i, 1, -10, float(width)), dice.range(i, 2, -10, float(height))};
      cv.stroke(a, a + Vec2{3.5f, 9}, 0.35f, {0.85f, 0.90f, 1.0f, 0.35f});
    }
  }

  // A soft dark rim, so that the map sits in its frame.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float ex = std::min(float(x) + 0.5f, float(width) - float(x) - 0.5f);
      const float ey = std::min(float(y) + 0.5f, float(height) - float(y) - 0.5f);
      const float rim = clamp01(1 - std::min(ex, ey) / 6);
      cv.mix(x, y, {0.02f, 0.02f, 0.03f, 1}, 0.55f * rim * rim);
    }
  out.image = cv.image();
  return out;
}

namespace {

// The run's maps: the table never changes while the game runs, so neither do they.
struct PreviewCache {
  std::array<std::array<std::shared_ptr<platform::Image>, kLevelTableSize>, 2> images;  // by PreviewShape
  PreviewCache() {
    for (auto& shape : images)
      for (auto& i : shape) i = std::make_shared<platform::Image>();
  }
};
PreviewCache& cache() {
  static PreviewCache c;
  return c;
}
int clampIndex(int index) { return std::clamp(index, 0, kLevelTableSize - 1); }

}  // namespace

const std::shared_ptr<platform::Image>& levelPreview(int index, PreviewShape shape) {
  return cache().images[size_t(shape)][size_t(clampIndex(index))];
}

bool makeLevelPreview(int index, PreviewShape shape) {
  platform::Image& img = *levelPreview(index, shape);
  if (!img.empty()) return false;
  const uint64_t version = img.version;
  img = drawLevelMap(levelTable()[size_t(clampIndex(index))], sizeOf(shape)).image;
  // A new version, so that drawing uploads it even where an empty picture was seen before.
  img.version = version + 1;
  return true;
}

std::vector<std::shared_ptr<platform::Material>> levelPreviewMaterials() {
  std::vector<std::shared_ptr<platform::Material>> out;
  for (int i = 0; i < kLevelTableSize; ++i) {
    auto m = std::make_shared<platform::Material>(platform::shaders::Unlit, Color::white());
    m->setTexture("_MainTex", levelPreview(i).get());
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<std::shared_ptr<const platform::Image>> levelPreviewImages() {
  const auto& panel = cache().images[size_t(PreviewShape::Panel)];
  return {panel.begin(), panel.end()};
}

std::vector<int> levelPrices() {
  std::vector<int> out;
  for (const LevelRow& row : levelTable()) out.push_back(row.price);
  return out;
}

void setLevelTargets(level::LevelStanding& standing) {
  standing.ZamanEniyi.clear();
  standing.NormalZaman.clear();
  for (const LevelRow& row : levelTable()) {
    standing.ZamanEniyi.push_back(row.ZamanEniyi);
    standing.NormalZaman.push_back(row.NormalZaman);
  }
}

void LevelPreviewPainter::paint() {
  // A run with nothing to draw on (headless) draws no pictures either.
  if (const platform::Gui* g = engine().services().gui; g && !g->drawing()) return;
  const int n = kLevelTableSize, index = clampIndex(shown ? shown() : 0);
  // The level shown at once (it is drawn this frame); a neighbour at most per frame after.
  if (makeLevelPreview(index, shape)) return;
  for (int i : {(index + 1) % n, (index + n - 1) % n})
    if (makeLevelPreview(i, shape)) return;
}

}  // namespace scenes
