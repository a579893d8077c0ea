#pragma once
// The SDL2 window with its OpenGL context, and the event pump that feeds platform::Input.
// Without a display (no DISPLAY or WAYLAND_DISPLAY) the window opens on SDL's offscreen
// driver (EGL, Mesa's software renderer), so that drawing and screenshots still work.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/gl_surface.h"

struct SDL_Window;
struct _SDL_GameController;
struct _SDL_Sensor;

namespace platform {

struct WindowOptions {
  std::string title = "Trelvan";
  int width = 1280;  // pixels, 64..16384
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;    // wait for the display when it can
  int msaaSamples = 0;  // the window's own buffer; the renderer multisamples offscreen
  // Forces the offscreen driver even when a display exists (tests, screenshots).
  bool offscreen = false;
};

class SdlWindow : public GlSurface {
 public:
  // Opens the window and makes its context current; nullptr with `error` set when neither
  // a display nor the offscreen driver gives a usable OpenGL 3.3 or ES 3.0 context.
  static std::unique_ptr<SdlWindow> open(const WindowOptions& options, std::string& error);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // GlSurface.
  void drawableSize(int& width, int& height) const override;
  void present() override;
  bool isGles() const override { return gles_; }
  bool makeCurrent(bool current) override;

  // Polls the pending events: keys, mouse, touches, gamepads into `input`; a resize into
  // the engine's screen size; F11 toggles fullscreen; closing the window asks the engine
  // to quit.
  void pumpEvents(Engine& engine, Input& input);
  void setFullscreen(bool on);
  // Rumbles every open gamepad (the desktop's vibration).
  void rumble(int milliseconds);
  bool fullscreen() const { return fullscreen_; }
  // True when presenting waits for the display's refresh; without it the frame loop
  // should pace itself.
  bool vsync() const { return vsync_; }
  bool offscreen() const { return offscreen_; }
  const std::string& videoDriver() const { return driver_; }

 private:
  SdlWindow() = default;
  void openAccelerometer();
  SDL_Window* window_ = nullptr;
  std::vector<_SDL_GameController*> controllers_;
  _SDL_Sensor* accelerometer_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
  bool vsync_ = false;
  bool fullscreen_ = false;
  bool offscreen_ = false;
  std::string driver_;
  // Held while SDL talks to the display (events, swaps, the context): a renderer drawing on
  // a thread of its own swaps there while this thread polls, and Xlib takes one caller at
  // a time.
  mutable std::recursive_mutex display_;
  int width_ = 0, height_ = 0;
};

}  // namespace platform
