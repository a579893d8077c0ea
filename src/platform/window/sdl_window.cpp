/*
 * Opens a window with an OpenGL context, trying several context kinds in turn, and translates
 * SDL's event queue into engine and input calls. Everything starts from open(), which leaves the
 * context current on the calling thread; the event pump then turns keys, pointers, pads and the
 * accelerometer into input state. The calls that swap, resize, switch the context or poll share
 * one recursive lock, because the pump calls some of the others while it holds it. Pointer 0 is
 * the mouse, and fingers are numbered from 1.
 */
#include "platform/window/sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// The pad's buttons speak in the default keys of the actions they serve (the D-pad's up is the
// pedal's and the menu's Up); once an action is rebound they press its key instead.
void padKey(Input& input, Key defaultKey, bool down) {
  // The lookup may give several keys, and all of them get the new state; an empty answer falls
  // back to the default key itself.
  const std::vector<Key> keys = input.bindings().followDefault(defaultKey);
  if (keys.empty()) input.setKey(defaultKey, down);
  for (Key k : keys) input.setKey(k, down);
}

// The three ranges rely on Key listing its letters, digits and function keys consecutively, as SDL
// does: SDLK_c lies 2 after SDLK_a and becomes Key::A + 2. Keys not handled here give None, which
// the pump drops.
Key keyOf(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
      return Key::Return;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_UP:
      return Key::UpArrow;
    case SDLK_DOWN:
      return Key::DownArrow;
    case SDLK_LEFT:
      return Key::LeftArrow;
    case SDLK_RIGHT:
      return Key::RightArrow;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RCTRL:
      return Key::RightControl;
    default:
      return Key::None;
  }
}

// A variable that is set but empty counts as absent.
bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Gamepad stick travel below this is noise (fraction of full travel).
constexpr float kStickDeadZone = 0.15f;

// Maps a raw axis value to -1..1. The clamp catches -32768, which divides to slightly less than
// -1. Past the dead zone the rest is stretched to the full range, so the output grows from 0
// instead of jumping to 0.15: a travel of 0.575 gives (0.575 - 0.15) / 0.85 = 0.5.
float stick(Sint16 v) {
  float f = std::clamp(float(v) / 32767.0f, -1.0f, 1.0f);
  if (std::abs(f) < kStickDeadZone) return 0;
  return (f - std::copysign(kStickDeadZone, f)) / (1 - kStickDeadZone);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& o, std::string& error) {
  bool offscreen = o.offscreen || !haveDisplay();
  // The hint must precede the init call, which is where SDL picks its video driver.
  if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no video driver: ") + SDL_GetError();
    return nullptr;
  }
  if (!offscreen) {
    // Optional: gamepads, and the accelerometer of a device that has one.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_InitSubSystem(SDL_INIT_SENSOR);
  }

  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->offscreen_ = offscreen;
  // SDL returns null when no driver is active, and a std::string must not be built from null.
  w->driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  int width = std::clamp(o.width, 64, 16384), height = std::clamp(o.height, 64, 16384);

  // Desktop OpenGL 3.3 core first, then OpenGL ES 3.0.
  // With a depth buffer, where the renderer may draw straight into the window; without, it
  // draws offscreen with its own depth and copies the picture over.
  struct Attempt {
    int profile, major, minor;
    bool gles;
    int depth;
  } attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false, 24},
                  {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false, 0},
                  {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true, 24},
                  {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true, 0}};
  std::string why;
  // SDL reads these attributes when it creates the window, so each attempt sets them first and
  // makes a window of its own. The first context that works ends the loop.
  for (const Attempt& a : attempts) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    if (o.msaaSamples > 0) {
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, o.msaaSamples);
    }
    // With high DPI allowed, the drawable can have more pixels than the window has points; the
    // pump's mouse conversion makes up for that.
    Uint32 flags = SDL_WINDOW_OPENGL | (offscreen ? 0 : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (o.fullscreen && !offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w->window_) {
      why += std::string(" window: ") + SDL_GetError();
      continue;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_) {
      w->gles_ = a.gles;
      break;
    }
    // The reasons of all failed attempts add up in the final error. Clearing the pointer keeps the
    // destructor from destroying this window a second time.
    why += std::string(" context: ") + SDL_GetError();
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
  }
  if (!w->context_) {
    error = "no OpenGL 3.3 or ES 3.0 context on driver '" + w->driver_ + "':" + why;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  // The swap interval set below applies to the current context, so this has to come first.
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // Adaptive vsync where the driver has it, else plain vsync, else none (the loop paces).
  w->vsync_ = false;
  // The plain interval is requested only when the adaptive one is refused, and offscreen neither
  // is.
  if (o.vsync && !offscreen) w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  // Set explicitly, because a driver's default may be to wait.
  if (!w->vsync_) SDL_GL_SetSwapInterval(0);
  // The requested size stays here as the fallback for drawableSize(); later resizes do not change
  // it.
  w->width_ = width;
  w->height_ = height;
  w->fullscreen_ = o.fullscreen && !offscreen;
  return w;
}

// The context goes before its window, and pads and sensor are closed before their subsystems shut
// down.
SdlWindow::~SdlWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  if (accelerometer_) SDL_SensorClose(accelerometer_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

// If either side comes back as zero or less, both are replaced by the size the window was opened
// with, so callers get a positive size.
void SdlWindow::drawableSize(int& w, int& h) const {
  std::lock_guard<std::recursive_mutex> lock(display_);
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) {
    w = width_;
    h = height_;
  }
}

void SdlWindow::present() {
  std::lock_guard<std::recursive_mutex> lock(display_);
  SDL_GL_SwapWindow(window_);
}

// Passing false detaches the context from the calling thread. A context can be current on one
// thread at a time, so a thread must let go before another takes it.
bool SdlWindow::makeCurrent(bool current) {
  std::lock_guard<std::recursive_mutex> lock(display_);
  return SDL_GL_MakeCurrent(window_, current ? static_cast<SDL_GLContext>(context_) : nullptr) == 0;
}

// The flag changes only if SDL accepts the switch, so fullscreen() keeps telling the actual mode.
// Offscreen the call does nothing.
void SdlWindow::setFullscreen(bool on) {
  std::lock_guard<std::recursive_mutex> lock(display_);
  if (offscreen_ || on == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

// The low-frequency motor runs at three quarters (0xC000 of 0xFFFF), the high-frequency one at
// full strength. A negative time counts as 0.
void SdlWindow::rumble(int milliseconds) {
  for (SDL_GameController* c : controllers_)
    SDL_GameControllerRumble(c, 0xC000, 0xFFFF, Uint32(std::max(milliseconds, 0)));
}

// Runs at each pump and returns at once when a sensor is open or the sensor subsystem was not
// started, as offscreen. Otherwise it searches again, so a sensor that appears later is still
// found.
void SdlWindow::openAccelerometer() {
  if (accelerometer_ || !SDL_WasInit(SDL_INIT_SENSOR)) return;
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
      accelerometer_ = SDL_SensorOpen(i);
      // A sensor that fails to open leaves null, and the search goes on to the next one.
      if (accelerometer_) return;
    }
}

// Empties the queue under the display lock. The helpers called from here lock it again, which is
// why the mutex is recursive.
void SdlWindow::pumpEvents(Engine& engine, Input& input) {
  // long: one switch over the SDL event types the game answers to, each a few lines
  std::lock_guard<std::recursive_mutex> lock(display_);
  openAccelerometer();
  SDL_Event e;
  // Touch positions arrive as fractions of the window: 0.5 across a 1920 pixel drawable is 960.
  auto toScreen = [&](float nx, float ny) {
    int w = 0, h = 0;
    drawableSize(w, h);
    return Vec2{nx * float(w), ny * float(h)};
  };
  // Mouse coordinates are in window points; the game works in drawable pixels.
  auto mouseToPixels = [&](int x, int y) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    drawableSize(dw, dh);
    // A window 1280 points wide with a 2560 pixel drawable gives a factor of 2, so x = 100 becomes
    // 200. A window size of 0 gives a factor of 1 instead of a division by zero.
    float sx = ww > 0 ? float(dw) / float(ww) : 1, sy = wh > 0 ? float(dh) / float(wh) : 1;
    return Vec2{float(x) * sx, float(y) * sy};
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        engine.requestQuit();
        break;
      case SDL_WINDOWEVENT:
        // One resize can raise both events; the second just stores the same values. The size is
        // asked for anew because the event carries window points, not pixels.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          int w = 0, h = 0;
          drawableSize(w, h);
          engine.screen().width = w;
          engine.screen().height = h;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Key releases go to another window once focus is lost, so without this a held key would
          // stay down.
          input.releaseAll();
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        // Repeats are skipped, or holding the key would flip the mode back and forth. F11 still
        // reaches the input below as an ordinary key.
        if (down && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) setFullscreen(!fullscreen_);
        Key k = keyOf(e.key.keysym.sym);
        if (k != Key::None && !e.key.repeat) input.setKey(k, down);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events under this id; without the test a finger would
        // press twice, as pointer 0 and as its own pointer.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          input.pointerDown(0, mouseToPixels(e.button.x, e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          input.pointerUp(0, mouseToPixels(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) input.pointerMove(0, mouseToPixels(e.motion.x, e.motion.y));
        break;
      case SDL_FINGERDOWN:
        // Leaves 0 to the mouse: finger id 2005 becomes pointer 6. Down, motion and up must use
        // the same formula, or a release would miss its press.
        input.pointerDown(1 + int(e.tfinger.fingerId % 1000), toScreen(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERMOTION:
        input.pointerMove(1 + int(e.tfinger.fingerId % 1000), toScreen(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        input.pointerUp(1 + int(e.tfinger.fingerId % 1000), toScreen(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, whereas in the removal event it is an instance id. SDL
        // also sends this event for pads already plugged in at the start.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        for (auto it = controllers_.begin(); it != controllers_.end(); ++it)
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
            SDL_GameControllerClose(*it);
            controllers_.erase(it);
            // A pad that is gone sends no releases, so whatever it held is let go here. The erase
            // has invalidated the iterator, hence the break.
            input.releaseAll();
            break;
          }
        break;
      case SDL_SENSORUPDATE:
        // Other sensors may report through the same event; only the opened one counts.
        if (accelerometer_ && e.sensor.which == SDL_SensorGetInstanceID(accelerometer_)) {
          // SDL reports m/s^2 in the device's axes; the game reads units of g.
          input.setAcceleration(Vec3{e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]} / SDL_STANDARD_GRAVITY,
                                true);
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
          input.setAxis("Horizontal", AxisSource::Gamepad, stick(e.caxis.value));
        // SDL's vertical axis grows downwards, so the sign is turned: a stick pushed fully up
        // gives +1.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
          input.setAxis("Vertical", AxisSource::Gamepad, -stick(e.caxis.value));
        // Triggers pedal and brake as the Up and Down keys do (half travel presses).
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) padKey(input, Key::UpArrow, e.caxis.value > 16384);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) padKey(input, Key::DownArrow, e.caxis.value > 16384);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) {
          input.setButton("Jump", AxisSource::Gamepad, down);
          input.setButton("Submit", AxisSource::Gamepad, down);
        }
        // B does two things: it is Cancel here and presses Space's key in the switch below.
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) input.setButton("Cancel", AxisSource::Gamepad, down);
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) input.setButton("Reset", AxisSource::Gamepad, down);
        // The pad's buttons act as the keys the on-screen controls are bound to.
        switch (e.cbutton.button) {
          case SDL_CONTROLLER_BUTTON_DPAD_UP:
            padKey(input, Key::UpArrow, down);
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            padKey(input, Key::DownArrow, down);
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            padKey(input, Key::LeftArrow, down);
            break;
          case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            padKey(input, Key::RightArrow, down);
            break;
          case SDL_CONTROLLER_BUTTON_B:
            padKey(input, Key::Space, down);
            break;
          case SDL_CONTROLLER_BUTTON_Y:
            padKey(input, Key::R, down);
            break;
          case SDL_CONTROLLER_BUTTON_START:
            padKey(input, Key::Escape, down);
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace platform
