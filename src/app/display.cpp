#include "app/display.h"

#include "platform/device/device.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/engine.h"
#include "platform/input/input_pump.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"

#include "platform/render/gl_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/tap_picker.h"
#include "platform/text/font_system.h"
#include "platform/text/text3d_system.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_system.h"
#include "platform/window/sdl_window.h"
#include "platform/log/log.h"

namespace app {

namespace {

class Display : public Extension, public PlayerKeys {
 public:
  Display(const Options& options, platform::Engine& engine, platform::InputPump& pump)
      : options_(options), engine_(engine) {
    if (!options.headless) {
      platform::WindowOptions wo;
      wo.width = engine.screen().width;
      wo.height = engine.screen().height;
      std::string error;
      window_ = platform::SdlWindow::open(wo, error);
      if (window_) {
        auto gl = std::make_unique<platform::GlRenderer>(engine, *window_);
        if (gl->ok()) {
          int w = 0, h = 0;
          window_->drawableSize(w, h);
          engine.screen().width = w;
          engine.screen().height = h;
          if (window_->offscreen())
            platform::log::info("trelvan", "no display, drawing offscreen (%s, %s)", window_->videoDriver().c_str(),
                         gl->deviceName().c_str());
          // Drawn on the renderer's own thread: the driver's work on a frame (on a software
          // renderer, all its vertices and triangles) goes on while the next one is played.
          if (!gl->drawOnThread()) platform::log::info("trelvan", "drawing on the main thread");
          // Only a screenshot reads a frame back; without one the frames go straight into
          // the window.
          gl->keepFrames(!options.screenshot.empty());
          renderer_ = std::move(gl);
        } else {
          platform::log::warning("trelvan", "%s; running without drawing", gl->error().c_str());
          gl.reset();
          window_.reset();
        }
      } else {
        platform::log::warning("trelvan", "no window (%s); running without drawing", error.c_str());
      }
    }
    if (!renderer_) renderer_ = std::make_unique<platform::NullRenderer>(engine);
    engine.services().renderer = renderer_.get();

    fonts_ = std::make_unique<platform::FontSystem>();
    gui_ = std::make_unique<platform::Gui>(*fonts_);
    if (!engine.services().gui) engine.services().gui = gui_.get();
    ui_ = std::make_unique<platform::UiSystem>(engine, *fonts_, engine.services().input, engine.services().gui);
    // The UI takes part in every run: its controls answer to pointers and keys. Only a
    // window draws; without one (--headless, or no display to open) nothing lays out
    // texts, fills draw lists, gathers meshes or batches them, and the renderer serves
    // taps alone.
    const bool drawing = window_ != nullptr;
    engine.addSubsystem(ui_.get());
    if (drawing) {
      text3d_ = std::make_unique<platform::Text3DSystem>(engine, *fonts_);
      text3d_->setOutput(&renderer_->drawList());
      ui_->setOutput(&renderer_->drawList());
      engine.addSubsystem(text3d_.get());
      // Last: the renderer draws what the text and UI systems put in its list.
      engine.addSubsystem(renderer_.get());
    } else {
      ui_->setDrawing(false);
      gui_->setDrawing(false);
    }

    if (window_ && options.replayRun) {
      // A replay: the window's events are read before each frame into the player's own input
      // (also while the replay holds its frames), never into the game's.
      replaying_ = true;
    } else if (window_) {
      platform::SdlWindow* w = window_.get();
      pump.addFeeder([w, &engine](platform::Input& in) { w->pumpEvents(engine, in); });
      if (platform::Device* device = engine.services().device) device->setVibrateHandler([w] { w->rumble(400); });
    }
    taps_ = std::make_unique<platform::TapPicker>(engine, *renderer_);
    platform::TapPicker* taps = taps_.get();
    pump.addFeeder([taps](platform::Input& in) { (*taps)(in); });
  }

  ~Display() override {
    if (window_)
      if (platform::Device* device = engine_.services().device) device->setVibrateHandler(nullptr);
    engine_.removeSubsystem(renderer_.get());
    if (engine_.services().renderer == renderer_.get()) engine_.services().renderer = nullptr;
    if (text3d_) engine_.removeSubsystem(text3d_.get());
    engine_.removeSubsystem(ui_.get());
    if (engine_.services().gui == gui_.get()) engine_.services().gui = nullptr;
  }

  // The stored graphics quality, as the first launch chose it from the hardware, takes effect
  // from the first frame (the first scene has run that block by now). Until the settings
  // buttons come, nothing else applies it. No stored choice, or one outside 0..2, keeps the
  // engine's default (1): nothing chose a level then.
  void started(platform::Engine& engine) override {
    const platform::Prefs* prefs = engine.services().prefs;
    if (!prefs || !prefs->hasKey(playerdata::keys::quality)) return;
    const int quality = prefs->getInt(playerdata::keys::quality);
    if (quality >= 0 && quality <= platform::Renderer::kMaxQuality) renderer_->setQualityLevel(quality);
  }

  const platform::Input* playerInput() const override { return replaying_ ? &player_ : nullptr; }

  bool beforeFrame(platform::Engine& engine) override {
    if (replaying_) {
      player_.beginFrame(0);
      window_->pumpEvents(engine, player_);
      // The replay paces itself, at its speed.
      return true;
    }
    // Without vsync a windowed run paces itself to about 60 frames per second.
    bool paced = false;
    paced = window_ && !window_->vsync() && !window_->offscreen() && !options_.fixedFrameTime;
    if (paced) {
      using clock = std::chrono::steady_clock;
      constexpr auto kFrame = std::chrono::microseconds(16667);
      auto now = clock::now();
      if (next_ > now) std::this_thread::sleep_until(next_);
      next_ = std::max(next_ + kFrame, now);
    }
    return true;
  }

  void finished(platform::Engine&) override {
    if (options_.screenshot.empty()) return;
    std::string error;
    if (!renderer_->screenshot(options_.screenshot, error)) {
      platform::log::error("trelvan", "no screenshot written to %s: %s", options_.screenshot.c_str(), error.c_str());
      status_ = 1;
    }
  }

  int exitStatus() const override { return status_; }

 private:
  const Options& options_;
  platform::Engine& engine_;
  std::unique_ptr<platform::SdlWindow> window_;
  std::unique_ptr<platform::Renderer> renderer_;
  std::unique_ptr<platform::TapPicker> taps_;
  std::unique_ptr<platform::FontSystem> fonts_;
  std::unique_ptr<platform::Text3DSystem> text3d_;
  std::unique_ptr<platform::Gui> gui_;
  std::unique_ptr<platform::UiSystem> ui_;
  std::chrono::steady_clock::time_point next_{};
  bool replaying_ = false;
  platform::Input player_;
  int status_ = 0;  // 1 once the screenshot could not be written
};

}  // namespace

std::unique_ptr<Extension> makeDisplay(const Options& options, platform::Engine& engine, platform::InputPump& pump) {
  return std::make_unique<Display>(options, engine, pump);
}

}  // namespace app
