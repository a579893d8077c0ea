// How much the detail levels pop while riding: a camera rides along a scene's track (at the
// chase camera's height, looking ahead down the line) and every frame is drawn twice, as
// built and with every place at its full mesh (Renderer::setDetailDistanceScale). Their
// difference is what the detail levels change in the picture; a switch shows as a jump of
// that difference from one frame to the next, while motion changes it only smoothly. Prints
// the largest jump (the mean over the worst 16x16 block of the frame-to-frame change of the
// difference, 0..255), the largest where a stand-in switched, where they happen and the
// stand-ins that switched there. Each frame is also drawn with the detail levels chosen
// where the camera stood a frame before (Renderer::holdDetailLevels): its difference from the
// frame as built is exactly what that frame's switches change, the pop a player sees.
//
//   build/bench/lod_pop --scene Level1 --quality 1 --from 0 --length 400
//   build/bench/lod_pop --scene test-track --save /tmp/pops   (PNGs of the worst frames)
//
// A few minutes per scene with the software renderer: not part of the tests.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/scene_run.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/image.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/png_writer.h"
#include "scenes/kit/track_path.h"

using namespace platform;

namespace {

constexpr int kBlock = 16;        // px, side of the blocks the jump is averaged over
constexpr int kVisibleStep = 24;  // of 255: a pixel that changes this much between frames is seen

struct Options {
  std::string scene = "Level1";
  int quality = 1;
  float from = 0, length = 400;  // m along the track
  float speed = 10;              // m/s, 60 frames a second
  int width = 1280, height = 720;
  std::string save;
};

// The worst block of |a - b| averaged over its pixels and colour channels, and where.
struct Jump {
  double value = 0;
  int bx = 0, by = 0;
  int visiblePixels = 0;  // pixels whose change reaches kVisibleStep in a channel
};

Jump worstBlock(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int w, int h) {
  Jump j;
  for (int by = 0; by + kBlock <= h; by += kBlock)
    for (int bx = 0; bx + kBlock <= w; bx += kBlock) {
      long sum = 0;
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x)
          for (int c = 0; c < 3; ++c) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c);
            sum += std::abs(a[i] - b[i]);
          }
      const double v = double(sum) / (kBlock * kBlock * 3);
      if (v > j.value) j = {v, bx, by, 0};
    }
  for (size_t p = 0; p + 2 < a.size(); p += 3) {
    bool seen = false;
    for (size_t c = 0; c < 3; ++c) seen |= std::abs(a[p + c] - b[p + c]) >= kVisibleStep;
    j.visiblePixels += seen;
  }
  return j;
}

std::string levelName(const DrawItem& it) {
  if (it.drawFrom <= 0) return "near";
  return it.drawTo < 1e29f ? "far from " + std::to_string(int(it.drawFrom)) + " m"
                           : "stand-in from " + std::to_string(int(it.drawFrom)) + " m";
}

struct Frame {
  float along = 0;
  Jump jump;
  std::string switched;
};

void savePng(const std::string& path, const Image& img) {
  std::string error;
  if (!writePng(path, img, error)) std::fprintf(stderr, "lod_pop: %s\n", error.c_str());
}

// Around a block, two frames side by side, four times larger.
void saveZoom(const std::string& path, const Image& before, const Image& after, const Jump& at) {
  constexpr int kCropW = 160, kCropH = 120, kZoom = 4;
  const int w = after.width, h = after.height;
  const int cx = std::clamp(at.bx + kBlock / 2 - kCropW / 2, 0, std::max(0, w - kCropW));
  const int cy = std::clamp(at.by + kBlock / 2 - kCropH / 2, 0, std::max(0, h - kCropH));
  Image zoom{2 * kCropW * kZoom, kCropH * kZoom, 4,
             std::vector<uint8_t>(size_t(2 * kCropW * kZoom) * size_t(kCropH * kZoom) * 4, 255), 0};
  for (int y = 0; y < zoom.height; ++y)
    for (int x = 0; x < zoom.width; ++x) {
      const Image& from = x < kCropW * kZoom ? before : after;
      const int sx = std::min(w - 1, cx + (x % (kCropW * kZoom)) / kZoom);
      const int sy = std::min(h - 1, cy + y / kZoom);
      for (int c = 0; c < 3; ++c)
        zoom.pixels[(size_t(y) * size_t(zoom.width) + size_t(x)) * 4 + size_t(c)] =
            from.pixels[(size_t(sy) * size_t(w) + size_t(sx)) * 4 + size_t(c)];
    }
  savePng(path, zoom);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"How much the detail levels pop along a scene's track"};
  app.add_option("--scene", o.scene, "test-track, showcase, Level1..Level21 or RaceTrack");
  app.add_option("--quality", o.quality, "0..2")->check(CLI::Range(0, 2));
  app.add_option("--from", o.from, "m along the track where the ride starts");
  app.add_option("--length", o.length, "m ridden")->check(CLI::PositiveNumber);
  app.add_option("--speed", o.speed, "m/s")->check(CLI::PositiveNumber);
  app.add_option("--width", o.width)->check(CLI::Range(64, 4096));
  app.add_option("--height", o.height)->check(CLI::Range(64, 4096));
  app.add_option("--save", o.save,
                 "directory for PNGs of the worst jump: the frame before, the frame, the frame at full detail");
  CLI11_PARSE(app, argc, argv);
  if (!o.save.empty()) std::filesystem::create_directories(o.save);

  const auto& choices = benchsupport::sceneChoices();
  auto choice = std::find_if(choices.begin(), choices.end(), [&](const auto& c) { return c.name == o.scene; });
  if (choice == choices.end()) {
    std::fprintf(stderr, "lod_pop: no scene %s\n", o.scene.c_str());
    return 2;
  }
  SdlWindow* w = benchsupport::window(2, o.width, o.height);
  if (!w) return 1;
  benchsupport::SceneRun run;
  auto gl = std::make_unique<GlRenderer>(run.engine, *w);
  if (!gl->ok()) {
    std::fprintf(stderr, "lod_pop: %s\n", gl->error().c_str());
    return 1;
  }
  GlRenderer& renderer = *gl;
  run.start(std::move(gl), choice->build, o.quality, o.width, o.height);
  // Drawn here, twice a frame, not by the engine's frame.
  run.engine.removeSubsystem(&renderer);
  Scene& scene = *run.engine.scenes().activeScene();
  Node* trackNode = scene.find("track");
  const auto* path = trackNode ? trackNode->getComponent<scenes::TrackPath>() : nullptr;
  if (!path || path->points.size() < 2) {
    std::fprintf(stderr, "lod_pop: %s has no track\n", o.scene.c_str());
    return 2;
  }
  std::vector<Node*> stack;
  for (const auto& r : scene.roots()) stack.push_back(r.get());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (Camera* c : n->getComponents<Camera>()) c->setEnabled(false);
    for (const auto& c : n->children()) stack.push_back(c.get());
  }
  Node& eyeNode = scene.createRoot("LodProbeCamera");
  eyeNode.addComponent<Camera>().fieldOfView = 62;
  const auto names = benchsupport::materialNames(scene);

  const int frames = std::max(2, int(o.length / o.speed * 60));
  std::vector<int16_t> diff, previous;
  std::set<uint32_t> shownBefore;
  std::vector<Frame> worst;
  Frame atSwitch;  // the largest jump in a frame where a stand-in switched
  std::vector<double> jumps;
  Image built, full, lastBuilt, held;
  std::vector<int16_t> heldPixels, builtPixels;
  std::vector<double> pops;
  Frame worstPop;
  int visiblePops = 0;
  auto channels = [](const Image& img, std::vector<int16_t>& out) {
    out.resize(img.pixels.size() / 4 * 3);
    for (size_t p = 0, q = 0; p + 3 < img.pixels.size(); p += 4, q += 3)
      for (size_t c = 0; c < 3; ++c) out[q + c] = int16_t(img.pixels[p + c]);
  };
  for (int f = 0; f < frames; ++f) {
    const float s = o.from + o.speed * float(f) / 60;
    // The chase camera's place: 2.3 m over the dirt, aiming 7.6 m ahead and 1.2 m up.
    const Vec3 eye = path->pointAt(s) + Vec3{0, 2.3f, 0}, target = path->pointAt(s + 7.6f) + Vec3{0, 1.2f, 0};
    eyeNode.setPosition(eye);
    eyeNode.setRotation(Quat::lookRotation(target - eye));
    run.engine.frame(1.0 / 60);
    renderer.drawList().clear();  // no HUD: the pictures differ only in their detail
    renderer.setDetailDistanceScale(1);
    renderer.holdDetailLevels(true);
    renderer.render();
    renderer.endGui();
    renderer.readFrame(held);
    renderer.holdDetailLevels(false);
    renderer.render();
    renderer.endGui();
    renderer.readFrame(built);
    channels(held, heldPixels);
    channels(built, builtPixels);
    const Jump pop = worstBlock(builtPixels, heldPixels, o.width, o.height);
    pops.push_back(pop.value);
    visiblePops += pop.visiblePixels > 0;
    if (pop.value > worstPop.jump.value) {
      worstPop = {s, pop, {}};
      if (!o.save.empty()) {
        savePng(o.save + "/worst-pop-before.png", held);
        savePng(o.save + "/worst-pop.png", built);
        saveZoom(o.save + "/worst-pop-zoom.png", held, built, pop);
      }
    }
    std::set<uint32_t> shown;
    const RenderFrame& rf = renderer.lastFrame();
    if (!rf.views.empty())
      for (uint32_t i : rf.views[0].visible)
        if (rf.items[i].drawFrom > 0 || rf.items[i].drawTo < 1e29f) shown.insert(i);
    std::string switched;
    for (uint32_t i : shown)
      if (!shownBefore.count(i)) {
        auto n = names.find(rf.items[i].material);
        switched += " " + (n == names.end() ? std::string("?") : n->second) + "(" + levelName(rf.items[i]) + ")";
      }
    renderer.setDetailDistanceScale(1e9f);
    renderer.render();
    renderer.endGui();
    renderer.readFrame(full);
    diff.assign(size_t(o.width) * size_t(o.height) * 3, 0);
    for (size_t p = 0, q = 0; p + 3 < built.pixels.size() && q + 2 < diff.size(); p += 4, q += 3)
      for (size_t c = 0; c < 3; ++c) diff[q + c] = int16_t(built.pixels[p + c] - full.pixels[p + c]);
    if (f > 0) {
      const Jump j = worstBlock(diff, previous, o.width, o.height);
      jumps.push_back(j.value);
      if (!switched.empty() && j.value > atSwitch.jump.value) atSwitch = {s, j, switched};
      worst.push_back({s, j, switched});
      std::sort(worst.begin(), worst.end(), [](const Frame& a, const Frame& b) { return a.jump.value > b.jump.value; });
      if (worst.size() > 5) worst.pop_back();
      if (!o.save.empty() && worst.front().along == s) {
        savePng(o.save + "/worst-previous.png", lastBuilt);
        savePng(o.save + "/worst.png", built);
        savePng(o.save + "/worst-full-detail.png", full);
        // The jump itself, four times as bright.
        Image jump{o.width, o.height, 4, std::vector<uint8_t>(size_t(o.width) * size_t(o.height) * 4, 255), 0};
        for (size_t q = 0, p = 0; q + 2 < diff.size(); q += 3, p += 4)
          for (size_t c = 0; c < 3; ++c)
            jump.pixels[p + c] = uint8_t(std::min(255, 4 * std::abs(diff[q + c] - previous[q + c])));
        savePng(o.save + "/worst-jump.png", jump);
        saveZoom(o.save + "/worst-zoom.png", lastBuilt, built, worst.front().jump);
      }
    }
    previous.swap(diff);
    shownBefore.swap(shown);
    lastBuilt = built;
  }
  std::sort(jumps.begin(), jumps.end());
  const auto pct = [&](double q) { return jumps.empty() ? 0.0 : jumps[size_t(q * double(jumps.size() - 1))]; };
  std::printf("lod_pop: %s quality %d, %.0f..%.0f m at %.1f m/s, %d frames of %dx%d\n", o.scene.c_str(), o.quality,
              o.from, o.from + o.length, o.speed, frames, o.width, o.height);
  std::printf("largest jump %.2f  p99 %.2f  median %.2f  (mean of the worst %dx%d block, 0..255)\n",
              worst.empty() ? 0.0 : worst.front().jump.value, pct(0.99), pct(0.5), kBlock, kBlock);
  std::sort(pops.begin(), pops.end());
  std::printf(
      "switch pops (a frame against the same frame with the last frame's detail levels): largest %.2f at %.1f m "
      "at (%d, %d), %d pixels changed by %d or more; p99 %.2f; %d of %d frames change a pixel by %d or more\n",
      worstPop.jump.value, worstPop.along, worstPop.jump.bx, worstPop.jump.by, worstPop.jump.visiblePixels,
      kVisibleStep, pops.empty() ? 0.0 : pops[size_t(0.99 * double(pops.size() - 1))], visiblePops, int(pops.size()),
      kVisibleStep);
  // Between switches the difference moves with the view (a near trunk passing a far card):
  // the largest jump where something switched is the pop itself.
  std::printf("largest jump where a detail level switched %.2f at %.1f m:%s\n", atSwitch.jump.value, atSwitch.along,
              atSwitch.switched.empty() ? " nothing switched" : atSwitch.switched.c_str());
  for (const Frame& f : worst)
    std::printf("  at %6.1f m: %5.2f at (%d, %d), %d pixels changed by %d or more; switched in:%s\n", f.along,
                f.jump.value, f.jump.bx, f.jump.by, f.jump.visiblePixels, kVisibleStep,
                f.switched.empty() ? " nothing" : f.switched.c_str());
  return 0;
}
