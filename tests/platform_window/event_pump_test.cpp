// The window's event pump turns the keys and gamepad events of the README's control table
// into the keys, axes and buttons the riding screen reads. Events are pushed into SDL's queue
// as a keyboard or pad would put them there.

#include <SDL.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "sdl_events.h"
#include "support/offscreen_window.h"

namespace {

using platform::Key;

class EventPump : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    window_ = testsupport::openOffscreenWindow(64, 64, why);
    if (!window_) GTEST_SKIP() << why;
    pump();
  }
  // Starts a frame and pumps what was pushed, as the input pump does every frame.
  void pump() {
    input_.beginFrame(1.0f / 60);
    window_->pumpEvents(engine_, input_);
  }
  void key(SDL_Keycode k, bool down) {
    windowtest::pushKey(k, down);
    pump();
  }
  void padButton(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = Uint8(b);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
    pump();
  }
  void padAxis(SDL_GameControllerAxis a, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = Uint8(a);
    e.caxis.value = value;
    SDL_PushEvent(&e);
    pump();
  }

  platform::Engine engine_;
  platform::Input input_;
  std::unique_ptr<platform::SdlWindow> window_;
};

// Each key of the table reaches the game as its key, held until released.
TEST_F(EventPump, KeysOfTheControlTable) {
  const struct {
    const char* control;
    SDL_Keycode sdl;
    Key key;
  } cases[] = {
      {"pedal", SDLK_UP, Key::UpArrow},
      {"pedal", SDLK_w, Key::W},
      {"pedal held", SDLK_2, Key::Alpha2},
      {"brake", SDLK_DOWN, Key::DownArrow},
      {"brake", SDLK_s, Key::S},
      {"steer left", SDLK_LEFT, Key::LeftArrow},
      {"steer left", SDLK_a, Key::A},
      {"steer right", SDLK_RIGHT, Key::RightArrow},
      {"steer right", SDLK_d, Key::D},
      {"hand brake", SDLK_SPACE, Key::Space},
      {"pause", SDLK_ESCAPE, Key::Escape},
      {"restart", SDLK_r, Key::R},
      {"main menu", SDLK_BACKSPACE, Key::Backspace},
      {"clear the rider", SDLK_l, Key::L},
  };
  for (const auto& c : cases) {
    key(c.sdl, true);
    EXPECT_TRUE(input_.getKey(c.key)) << c.control;
    key(c.sdl, false);
    EXPECT_FALSE(input_.getKey(c.key)) << c.control;
  }
}

// Backspace and the pad's Back button are the "Reset" button that goes back to the menu.
TEST_F(EventPump, BackspaceAndBackPressReset) {
  key(SDLK_BACKSPACE, true);
  pump();  // the button's edge shows at the start of the next frame
  EXPECT_TRUE(input_.getButtonDown("Reset"));
  key(SDLK_BACKSPACE, false);
  pump();
  EXPECT_FALSE(input_.getButton("Reset"));
  padButton(SDL_CONTROLLER_BUTTON_BACK, true);
  pump();
  EXPECT_TRUE(input_.getButtonDown("Reset"));
  padButton(SDL_CONTROLLER_BUTTON_BACK, false);
}

// The gamepad column: buttons act as the keys of the on-screen controls, the triggers as the
// pedal and brake keys, the left stick as the axes.
TEST_F(EventPump, GamepadColumnOfTheControlTable) {
  const struct {
    const char* control;
    SDL_GameControllerButton button;
    Key key;
  } buttons[] = {
      {"pedal", SDL_CONTROLLER_BUTTON_DPAD_UP, Key::UpArrow},
      {"brake", SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::DownArrow},
      {"steer left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::LeftArrow},
      {"steer right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::RightArrow},
      {"hand brake", SDL_CONTROLLER_BUTTON_B, Key::Space},
      {"restart", SDL_CONTROLLER_BUTTON_Y, Key::R},
      {"pause", SDL_CONTROLLER_BUTTON_START, Key::Escape},
  };
  for (const auto& c : buttons) {
    padButton(c.button, true);
    EXPECT_TRUE(input_.getKey(c.key)) << c.control;
    padButton(c.button, false);
    EXPECT_FALSE(input_.getKey(c.key)) << c.control;
  }
  padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  EXPECT_TRUE(input_.getKey(Key::UpArrow)) << "right trigger pedals";
  padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_FALSE(input_.getKey(Key::UpArrow));
  padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000);
  EXPECT_TRUE(input_.getKey(Key::DownArrow)) << "left trigger brakes";
  padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  EXPECT_FLOAT_EQ(input_.getAxis("Horizontal"), 1) << "left stick steers";
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
  EXPECT_FLOAT_EQ(input_.getAxis("Horizontal"), -1);
  padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32767);
  EXPECT_FLOAT_EQ(input_.getAxis("Vertical"), 1) << "left stick up pulls the front up";
  padAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_FLOAT_EQ(input_.getAxis("Vertical"), 0);
}

}  // namespace
