#include "app/display.h"

#include "platform/device/device.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/engine.h"
#include "platform/input/input_pump.h"

#ifdef TRELVAN_HAS_RENDER
#include "platform/render/renderer.h"
#include "platform/render/tap_picker.h"
#endif
#ifdef TRELVAN_HAS_WINDOW
#include "platform/render/gl_renderer.h"
#include "platform/window/sdl_window.h"
#endif
#ifdef TRELVAN_HAS_TEXT
#include "platform/text/font_system.h"
#include "platform/text/text3d_system.h"
#endif
#ifdef TRELVAN_HAS_UI
#include "platform/ui/gui.h"
#include "platform/ui/ui_system.h"
#endif

namespace app {

namespace {

#ifdef TRELVAN_HAS_RENDER

class Display : public Extension {
 public:
  Display(const Options& options, platform::Engine& engine, platform::InputPump& pump)
      : options_(options), engine_(engine) {
#ifdef TRELVAN_HAS_WINDOW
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
            std::fprintf(stderr, "trelvan: no display, drawing offscreen (%s, %s)\n", window_->videoDriver().c_str(),
                         gl->deviceName().c_str());
          renderer_ = std::move(gl);
        } else {
          std::fprintf(stderr, "trelvan: %s; running without drawing\n", gl->error().c_str());
          gl.reset();
          window_.reset();
        }
      } else {
        std::fprintf(stderr, "trelvan: no window (%s); running without drawing\n", error.c_str());
      }
    }
#endif
    if (!renderer_) renderer_ = std::make_unique<platform::NullRenderer>(engine);
    engine.services().renderer = renderer_.get();

#ifdef TRELVAN_HAS_TEXT
    fonts_ = std::make_unique<platform::FontSystem>();
    text3d_ = std::make_unique<platform::Text3DSystem>(engine, *fonts_);
    text3d_->setOutput(&renderer_->drawList());
#ifdef TRELVAN_HAS_UI
    gui_ = std::make_unique<platform::Gui>(*fonts_);
    if (!engine.services().gui) engine.services().gui = gui_.get();
    ui_ = std::make_unique<platform::UiSystem>(engine, *fonts_, engine.services().input, engine.services().gui);
    ui_->setOutput(&renderer_->drawList());
    engine.addSubsystem(ui_.get());
#endif
    engine.addSubsystem(text3d_.get());
#endif
    // Last: the renderer draws what the text and UI systems put in its list.
    engine.addSubsystem(renderer_.get());

#ifdef TRELVAN_HAS_WINDOW
    if (window_) {
      platform::SdlWindow* w = window_.get();
      pump.addFeeder([w, &engine](platform::Input& in) { w->pumpEvents(engine, in); });
      if (platform::Device* device = engine.services().device) device->setVibrateHandler([w] { w->rumble(400); });
    }
#endif
    taps_ = std::make_unique<platform::TapPicker>(engine, *renderer_);
    platform::TapPicker* taps = taps_.get();
    pump.addFeeder([taps](platform::Input& in) { (*taps)(in); });
  }

  ~Display() override {
    if (window_)
      if (platform::Device* device = engine_.services().device) device->setVibrateHandler(nullptr);
    engine_.removeSubsystem(renderer_.get());
    if (engine_.services().renderer == renderer_.get()) engine_.services().renderer = nullptr;
#ifdef TRELVAN_HAS_TEXT
    engine_.removeSubsystem(text3d_.get());
#endif
#ifdef TRELVAN_HAS_UI
    engine_.removeSubsystem(ui_.get());
    if (engine_.services().gui == gui_.get()) engine_.services().gui = nullptr;
#endif
  }

  bool beforeFrame(platform::Engine&) override {
    // Without vsync a windowed run paces itself to about 60 frames per second.
    bool paced = false;
#ifdef TRELVAN_HAS_WINDOW
    paced = window_ && !window_->vsync() && !window_->offscreen() && !options_.fixedFrameTime;
#endif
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
    if (!renderer_->screenshot(options_.screenshot))
      std::fprintf(stderr, "trelvan: no screenshot written to %s (%s backend)\n", options_.screenshot.c_str(),
                   renderer_->backendName());
  }

 private:
  const Options& options_;
  platform::Engine& engine_;
#ifdef TRELVAN_HAS_WINDOW
  std::unique_ptr<platform::SdlWindow> window_;
#endif
  std::unique_ptr<platform::Renderer> renderer_;
  std::unique_ptr<platform::TapPicker> taps_;
#ifdef TRELVAN_HAS_TEXT
  std::unique_ptr<platform::FontSystem> fonts_;
  std::unique_ptr<platform::Text3DSystem> text3d_;
#endif
#ifdef TRELVAN_HAS_UI
  std::unique_ptr<platform::Gui> gui_;
  std::unique_ptr<platform::UiSystem> ui_;
#endif
  std::chrono::steady_clock::time_point next_{};
};

#endif

}  // namespace

std::unique_ptr<Extension> makeDisplay(const Options& options, platform::Engine& engine, platform::InputPump& pump) {
#ifdef TRELVAN_HAS_RENDER
  return std::make_unique<Display>(options, engine, pump);
#else
  (void)options;
  (void)engine;
  (void)pump;
  return nullptr;
#endif
}

}  // namespace app
