/*
 * Builds the canvas a rider sees while riding and turns touches, keys and axes into calls on one
 * keyboardControls object. buildRidingHud lays out the widgets first, then adds the behaviours
 * that need them, and last hands the nodes to the controls object and the caller. From then on the
 * buttons act through bound callbacks, while small per-frame behaviours shape steering by speed,
 * feed a tilt from the keys, move the joystick's knob and fade the touch controls. The callbacks
 * hold plain pointers, so the controls and the bicycle must live as long as the canvas.
 */
#include "scenes/riding_hud.h"

#include "scenes/hud_parts.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/image.h"
#include "platform/ui/canvas.h"
#include "platform/ui/on_screen_joystick.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "playerdata/key_actions.h"
#include "riding/keyboard_controls.h"

namespace scenes {

using platform::Color;
using platform::Key;
using platform::Node;
using platform::Vec2;

namespace {

// A white disc with a soft edge, tinted per control: round buttons and the joystick.
std::shared_ptr<platform::Image> discImage(int size, float ringWidth) {
  // Every channel starts at 255 and only alpha is written afterwards, so the image stays pure
  // white and a tint shows unchanged. A ringWidth of 0 gives a filled disc; above 0 the inner part
  // is cut away too.
  auto img = std::make_shared<platform::Image>();
  img->width = img->height = size;
  img->channels = 4;
  img->pixels.assign(size_t(size) * size_t(size) * 4, 255);
  const float c = float(size) * 0.5f, r = c - 1;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The half pixel measures from the pixel's centre. With size 128 and ringWidth 5, c is 64
      // and r is 63: alpha is full for distances from 59 to 62 and falls to nothing at 58 and at
      // 63.
      const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c);
      float a = std::clamp(r - d, 0.0f, 1.0f);  // outer edge, one pixel of anti-aliasing
      if (ringWidth > 0) a *= std::clamp(d - (r - ringWidth), 0.0f, 1.0f);
      img->pixels[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3] = uint8_t(a * 255);
    }
  img->version = 1;
  return img;
}

// The stamina icon's lightning bolt, white on clear, as a polygon in units of the image's side
// (x right, y down), filled with 4 x 4 samples a pixel for a smooth edge.
std::shared_ptr<platform::Image> boltImage(int size) {
  static constexpr Vec2 kBolt[] = {{0.42f, 0.03f}, {0.76f, 0.03f}, {0.56f, 0.39f}, {0.82f, 0.39f},
                                   {0.30f, 0.97f}, {0.44f, 0.55f}, {0.18f, 0.55f}};
  constexpr int kN = int(std::size(kBolt));
  // Even-odd test: each polygon edge that crosses the point's height to the right of the point
  // flips the answer, so an odd number of crossings means inside. The height comparison also skips
  // level edges, which would otherwise divide by zero.
  auto inside = [](float x, float y) {
    bool in = false;
    for (int i = 0, j = kN - 1; i < kN; j = i++) {
      const Vec2 a = kBolt[i], b = kBolt[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
  auto img = std::make_shared<platform::Image>();
  img->width = img->height = size;
  img->channels = 4;
  img->pixels.assign(size_t(size) * size_t(size) * 4, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          hits += inside((float(x) + (float(sx) + 0.5f) / 4) / float(size),
                         (float(y) + (float(sy) + 0.5f) / 4) / float(size));
      // Coverage becomes alpha: 16 hits give 255, 8 give 127 and none give 0. The multiplication
      // comes before the integer division, or every partly covered pixel would drop to 0.
      img->pixels[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3] = uint8_t(hits * 255 / 16);
    }
  img->version = 1;
  return img;
}

}  // namespace

namespace hud {

// One filled disc and one ring 5 pixels wide serve every button, stretched to its size: on a
// 68-unit button the ring is about 2.7 units wide.
Kit::Kit() : disc(discImage(128, 0)), ring(discImage(128, 5)) {}

std::vector<Key> actionKeysOf(const Node& n, const char* actionId) {
  // Stands in when the engine has no input service, so the lookup still has an object to read. The
  // keys come back by value, as they are at the time of the call.
  static const platform::Input unfilled;
  const platform::Input* in = n.engine().services().input;
  return playerdata::actionKeys(in ? *in : unfilled, actionId);
}

Node& element(Node& parent, const char* name, Vec2 topLeft, Vec2 size) {
  Node& n = parent.addChild(name);
  n.layer = platform::layers::UI;
  auto& rt = n.addComponent<platform::RectTransform>();
  // Anchors and pivot all sit in the parent's top left corner, so topLeft is a plain offset from
  // there, x right and y down, and the element keeps its size whatever the parent's.
  rt.anchorMin = rt.anchorMax = {0, 0};
  rt.pivot = {0, 0};
  rt.anchoredPosition = topLeft;
  rt.sizeDelta = size;
  return n;
}

platform::UIText& label(Node& n, const std::string& text, int size, Color color, platform::TextAnchor align) {
  auto& t = n.addComponent<platform::UIText>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.alignment = align;
  t.wrap = false;
  // Text must not catch presses: a glyph lies over its button's face, and the touch has to reach
  // the face below.
  t.raycastTarget = false;
  // A dark rim: the white counters and words read on snow, sky and lit fog as on grass.
  t.outline = kTextOutline;
  return t;
}

Node& fillChild(Node& parent, const char* name, float inset) {
  Node& n = parent.addChild(name);
  n.layer = platform::layers::UI;
  // Unlike element(), this follows the parent's size, staying `inset` units inside each edge.
  n.addComponent<platform::RectTransform>().stretch(inset);
  return n;
}

// A round button: a dark translucent disc, a light ring, and a glyph.
Node& roundButton(const Kit& kit, Node& parent, const char* name, Vec2 topLeft, float size, const char* glyph,
                  Color tint) {
  // The face is the one part that still takes touches; the ring and the glyph over it are switched
  // off for them. The glyph's size is cut to a whole number: a 68-unit button gets 28.
  Node& n = element(parent, name, topLeft, {size, size});
  auto& face = n.addComponent<platform::RawImage>();
  face.texture = kit.disc;
  face.color = tint;
  auto& ring = fillChild(n, "ring").addComponent<platform::RawImage>();
  ring.texture = kit.ring;
  ring.color = {1, 1, 1, 0.55f};
  ring.raycastTarget = false;
  label(fillChild(n, "glyph"), glyph, int(size * 0.42f));
  n.addComponent<platform::PressableControl>();
  return n;
}

// The node must already have a PressableControl, as roundButton gives it; the result is
// dereferenced without a check.
platform::PressableControl& control(Node& n) { return *n.getComponent<platform::PressableControl>(); }

}  // namespace hud

using namespace hud;

void HudResume::Resume() {
  // Sets the scale to 1 outright, not to whatever it was before the pause.
  time().setTimeScale(1);
  if (panel) panel->setActive(false);
}

void KeyboardTilt::awake() {
  // Empty key lists take the keyboard off the Vertical axis for as long as this canvas lives;
  // pedal and brake keys act through their buttons instead. The input service is shared, so
  // onDestroy has to put the axis keys back.
  if (platform::Input* in = engine().services().input) in->setAxisKeys("Vertical", {}, {});
}

void KeyboardTilt::onDestroy() {
  if (platform::Input* in = engine().services().input) in->resetAxisKeys();
}

void KeyboardTilt::lateUpdate() {
  platform::Input& in = input();
  // A real sensor wins. Without one, the steering axis is written as sideways acceleration and the
  // other two components are kept: an axis of 0.5 with gPerUnit 0.6 gives x = 0.3.
  if (in.hasAccelerometer()) return;
  platform::Vec3 g = in.acceleration();
  g.x = std::clamp(in.getAxis("Horizontal") * platform::mathf::clamp01(gPerUnit), -1.0f, 1.0f);
  in.setAcceleration(g, false);
}

float KeySteering::shareAt(float kmh) {
  // The ramp's position: 0 up to kSlowKmh, 1 from kFastKmh on, straight in between. Rolling
  // backwards counts like rolling forwards. The share therefore runs from 1 down to kFastShare,
  // and rateAt uses the same ramp, so both change over the same speeds.
  const float t = platform::mathf::clamp01((std::fabs(kmh) - kSlowKmh) / (kFastKmh - kSlowKmh));
  return platform::mathf::lerp(1.0f, kFastShare, t);
}

float KeySteering::rateAt(float kmh) {
  const float t = platform::mathf::clamp01((std::fabs(kmh) - kSlowKmh) / (kFastKmh - kSlowKmh));
  return platform::mathf::lerp(kSlowRate, kFastRate, t);
}

void KeySteering::update() {
  platform::Input& in = input();
  const float kmh = riding::KelboTest::bikeSpeed;
  // Set again each frame because both values follow the current speed.
  in.setAxisKeyResponse("Horizontal", rateAt(kmh), shareAt(kmh));

  // Buttons mode: of the three things a finger can do (hold left, hold right, let go), do
  // the one that brings the input record's steering nearest to the keys' axis this frame.
  // Without a steering key the buttons are left to the fingers.
  platform::PressableControl* want = nullptr;
  // Keyboard source only, so a gamepad's stick never presses the on-screen buttons. At 0 nothing
  // is wanted, and a button still held from an earlier frame is released below.
  const float target = in.getAxis("Horizontal", platform::AxisSource::Keyboard);
  riding::controlHub* hub = controls ? controls->outsideControls : nullptr;
  if (hub && !controls->joy && !controls->Accelo && target != 0) {
    const float h = hub->Horizontal;
    const float step = riding::keyboardControls::kSteerRate * time().deltaTime();
    // How far the steering would be from the target after one frame of moving towards -1, 0 or 1.
    auto miss = [&](float towards) { return std::fabs(platform::mathf::moveTowards(h, towards, step) - target); };
    // Letting go is the first choice and a button must be strictly better. At h 0.5, target 0.3
    // and step 0.1, letting go and holding left both reach 0.4, so nothing is held; with target
    // 0.6, holding right lands on it and wins. A step of 0 makes all three equal, which also
    // releases the buttons.
    float best = miss(0);
    if (left && miss(-1) < best) want = left, best = miss(-1);
    if (right && miss(1) < best) want = right;
  }
  // held_ remembers the button as the key it was pressed with, so that keyUp gets the same key as
  // keyDown did. An unchanged choice returns early, and a change releases the old button before
  // pressing the new one.
  platform::PressableControl* holding = held_ == Key::LeftArrow ? left : (held_ == Key::RightArrow ? right : nullptr);
  if (holding == want) return;
  if (holding) holding->keyUp(held_);
  held_ = Key::None;
  if (want) {
    held_ = want == left ? Key::LeftArrow : Key::RightArrow;
    want->keyDown(held_);
  }
}

void KeySteering::onDestroy() {
  // The response set in update() lives in the shared input service; without this, the last speed's
  // values would outlast the canvas.
  if (platform::Input* in = engine().services().input) in->setAxisKeyResponse("Horizontal", 3, 1);
}

void KnobFollowsAxes::lateUpdate() {
  // While a finger drags the joystick, the knob belongs to it; otherwise the knob shows the axes,
  // whichever device moves them.
  if (!joystick || joystick->dragging() || !joystick->knob) return;
  platform::Input& in = input();
  Vec2 v{in.getAxis("Horizontal"), in.getAxis("Vertical")};
  const float len = std::hypot(v.x, v.y);
  // Keeps diagonals inside the circle: (1, 1) becomes about (0.71, 0.71), which at a range of 59
  // puts the knob some 42 units along each axis. The y sign flips below because the canvas counts
  // downwards.
  if (len > 1) v = {v.x / len, v.y / len};
  if (auto* rt = joystick->knob->getComponent<platform::RectTransform>())
    rt->anchoredPosition = {v.x * joystick->movementRange, -v.y * joystick->movementRange};
}

void ControlsFade::start() {
  // The alphas found now become the full-strength values that each fade multiplies, so this has to
  // run once the widgets have their colours and before any fade has changed them.
  tinted_.clear();
  auto collect = [&](const std::vector<platform::Ref<Node>>& roots, float floor) {
    std::vector<Node*> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // The pass over the controls, at floor 0, stops at an indicator and leaves out its whole
      // subtree. Otherwise the knob, a child of the joystick, would be listed twice and its two
      // floors would fight over one alpha.
      if (!n || (floor == 0 && std::find(indicators.begin(), indicators.end(), n) != indicators.end())) continue;
      if (auto* img = n->getComponent<platform::RawImage>()) tinted_.push_back({img, &img->color, img->color.a, floor});
      if (auto* txt = n->getComponent<platform::UIText>()) tinted_.push_back({txt, &txt->color, txt->color.a, floor});
      for (const auto& c : n->children()) stack.push_back(c.get());
    }
  };
  collect(indicators, platform::mathf::clamp01(indicatorShare));
  collect(controls, 0);
}

void ControlsFade::update() {
  platform::Input& in = input();
  // Only new presses count, so a finger resting on the screen does not keep the controls up once a
  // key is used. The last kind of input decides and the target stays until the other kind is used;
  // a touch wins when both come in one frame.
  const bool touched = std::any_of(in.pointers().begin(), in.pointers().end(),
                                   [](const platform::Pointer& p) { return p.pressedThisFrame; });
  constexpr float kStickDeadZone = 0.2f;
  const bool pad = std::fabs(in.getAxis("Horizontal", platform::AxisSource::Gamepad)) > kStickDeadZone ||
                   std::fabs(in.getAxis("Vertical", platform::AxisSource::Gamepad)) > kStickDeadZone;
  if (touched)
    target_ = 1;
  else if (in.anyKeyEdge() || pad)
    target_ = 0;
  // Real time: the controls come back while the game is paused too.
  const float step = fadeSeconds > 0 ? time().unscaledDeltaTime() / fadeSeconds : 1;
  const float was = alpha_;
  alpha_ = platform::mathf::moveTowards(alpha_, target_, step);
  if (alpha_ == was && !tinted_.empty()) return;
  for (const Tinted& t : tinted_)
    if (t.owner) t.color->a = t.alpha * platform::mathf::lerp(t.floor, 1, alpha_);
}

void ControlsFade::dump(nlohmann::json& out) const {
  out["alpha"] = alpha_;
  out["hidden"] = hidden();
}

namespace {

// Stamina: a dark frame, the fill (shrinks towards its left end), a bolt on a small dark
// disc just left of the frame, the percentage. The icon is the frame's child: the race
// track finds its panels by the canvas's child indices.
void addStamina(const Kit& kit, Node& canvas, RidingHud& hud) {
  constexpr float kIcon = 36, kBar = kMargin + kIcon + 8;  // the bar starts right of the icon
  Node& frame = element(canvas, "StaminaFrame", {kBar, kMargin + 6}, {300, 24});
  frame.addComponent<platform::Panel>().color = {0.04f, 0.05f, 0.07f, 0.6f};
  frame.getComponent<platform::Panel>()->raycastTarget = false;
  Node& fill = frame.addChild("StamiaBar");
  fill.layer = platform::layers::UI;
  auto& fillRect = fill.addComponent<platform::RectTransform>();
  fillRect.stretch(3);
  // The pivot on the left edge is what makes the bar shrink leftwards. Moving it changes what
  // anchoredPosition refers to, so the position is set again after it: 3 units in, matching the
  // inset.
  fillRect.pivot = {0, 0.5f};
  fillRect.anchoredPosition = {3, 0};
  auto& fillImage = fill.addComponent<platform::RawImage>();
  fillImage.color = {0.38f, 0.86f, 0.30f, 0.95f};
  fillImage.raycastTarget = false;
  // The offset is relative to the frame: kMargin - kBar is -44, which brings the icon back to the
  // screen margin, and -6 undoes the frame's own drop so that both share one centre line.
  Node& icon = element(frame, "StaminaIcon", {kMargin - kBar, -6}, {kIcon, kIcon});
  {
    auto& face = icon.addComponent<platform::RawImage>();
    face.texture = kit.disc;
    face.color = {0.06f, 0.08f, 0.11f, 0.55f};
    face.raycastTarget = false;
    auto& ring = fillChild(icon, "ring").addComponent<platform::RawImage>();
    ring.texture = kit.ring;
    ring.color = {1, 1, 1, 0.55f};
    ring.raycastTarget = false;
    auto& bolt = fillChild(icon, "bolt", 6).addComponent<platform::RawImage>();
    bolt.texture = boltImage(64);
    bolt.color = {0.98f, 0.86f, 0.25f, 1};
    bolt.raycastTarget = false;
  }
  // The word under the bar (the localisation gives it the player's language); a child of
  // the frame too, and small enough for the longest word to stay on one line.
  Node& word = element(frame, "stamina", {0, 25}, {300, 26});
  label(word, "Stamina", 20, {1, 1, 1, 0.9f}, platform::TextAnchor::MiddleLeft).wrap = false;
  hud.staminaLabel = &word;
  hud.staminaIcon = &icon;
  hud.staminaBar = &fill;
  // Right-aligned in a box that ends 2 units before the percent sign, so the number grows to the
  // left and the sign stays put between 9 and 100.
  hud.staminaText = &element(canvas, "te", {kBar + 306, kMargin}, {62, 36});
  label(*hud.staminaText, "100", 28, Color::white(), platform::TextAnchor::MiddleRight);
  label(element(canvas, "percent", {kBar + 370, kMargin}, {30, 36}), "%", 22, {1, 1, 1, 0.85f},
        platform::TextAnchor::MiddleLeft);
}

// The drink: a round button with a bottle drawn in it, and the count beside it.
void addDrink(const Kit& kit, Node& canvas, RidingHud& hud, riding::keyboardControls* kc) {
  hud.drink = &roundButton(kit, canvas, "DrinkButton", {kMargin, kDrinkTop}, 68, "");
  {
    // Centred by hand in the 68-unit button: the bottle's middle is 26 + 8 = 34, the neck's is 30
    // + 4 = 34, and the neck ends at 22, where the bottle begins. Neither panel takes touches, so
    // the button gets them.
    Node& bottle = element(*hud.drink, "bottle", {26, 22}, {16, 32});
    bottle.addComponent<platform::Panel>().color = {0.30f, 0.72f, 0.95f, 0.95f};
    bottle.getComponent<platform::Panel>()->raycastTarget = false;
    Node& neck = element(*hud.drink, "neck", {30, 14}, {8, 8});
    neck.addComponent<platform::Panel>().color = {0.95f, 0.95f, 0.95f, 0.95f};
    neck.getComponent<platform::Panel>()->raycastTarget = false;
  }
  // A single callback: the drink acts once for a press and has nothing to undo on release.
  control(*hud.drink).bind([kc] { kc->icecek(); });
  hud.drinkCount = &element(canvas, "İcecekSayisi", {kMargin + 76, kDrinkTop}, {90, 68});
  label(*hud.drinkCount, "x0", 28, Color::white(), platform::TextAnchor::MiddleLeft);
}

// Pause and restart, top right.
void addPauseAndRestart(const Kit& kit, Node& canvas, RidingHud& hud, riding::keyboardControls* kc,
                        riding::KelboTest* bike) {
  hud.pause = &roundButton(kit, canvas, "PauseButton", {kW - kMargin - 68, kMargin}, 68, "II");
  control(*hud.pause).bind([kc] { kc->Pausee(); });
  control(*hud.pause).keys = actionKeysOf(*hud.pause, playerdata::action::pause);
  hud.restart = &roundButton(kit, canvas, "RestartButton", {kW - kMargin - 68 - 16 - 68, kMargin}, 68, "↻");
  // Without a bicycle the button is still built, so the layout and the returned record stay the
  // same, but pressing it calls nothing.
  if (bike) control(*hud.restart).bind([bike] { bike->Restart(); });
  control(*hud.restart).keys = actionKeysOf(*hud.restart, playerdata::action::restart);
}

// Steering, bottom left: two buttons, or the joystick in their place. Gives the joystick's knob.
Node& addSteering(const Kit& kit, Node& canvas, RidingHud& hud, riding::keyboardControls* kc) {
  constexpr float kSteer = 132;
  const float steerTop = kH - kMargin - kSteer;
  hud.left = &roundButton(kit, canvas, "SolBut", {kMargin, steerTop}, kSteer, "◀");
  // Steering needs both callbacks: one when the press begins and one when it ends.
  control(*hud.left).bind([kc] { kc->Sol(); }, [kc] { kc->SolKalk(); });
  // The steering keys reach these buttons through KeySteering, shaped by speed.
  hud.right = &roundButton(kit, canvas, "SagBut", {kMargin + kSteer + 22, steerTop}, kSteer, "▶");
  control(*hud.right).bind([kc] { kc->Sag(); }, [kc] { kc->SagKalk(); });

  constexpr float kStick = 210, kKnob = 92;
  // Shares the bottom left corner with the two buttons. Both sets are built here, and the controls
  // object receives both.
  Node& stick = element(canvas, "JoyStick", {kMargin + 20, kH - kMargin - kStick}, {kStick, kStick});
  auto& base = stick.addComponent<platform::RawImage>();
  base.texture = kit.disc;
  base.color = {0.06f, 0.08f, 0.11f, 0.45f};
  auto& baseRing = fillChild(stick, "ring").addComponent<platform::RawImage>();
  baseRing.texture = kit.ring;
  baseRing.color = {1, 1, 1, 0.45f};
  baseRing.raycastTarget = false;
  Node& knob = stick.addChild("knob");
  knob.layer = platform::layers::UI;
  knob.addComponent<platform::RectTransform>().place({0.5f, 0.5f}, {0, 0}, {kKnob, kKnob});
  auto& knobImage = knob.addComponent<platform::RawImage>();
  knobImage.texture = kit.disc;
  knobImage.color = {0.92f, 0.94f, 0.97f, 0.8f};
  knobImage.raycastTarget = false;
  auto& js = stick.addComponent<platform::OnScreenJoystick>();
  js.knob = &knob;
  // Lets the knob travel until its rim meets the base's: (210 - 92) / 2 = 59, and 59 plus the
  // knob's radius of 46 is the base's radius of 105.
  js.movementRange = (kStick - kKnob) * 0.5f;
  stick.addComponent<KnobFollowsAxes>().joystick = &js;
  hud.joystick = &stick;
  return knob;
}

// Pedal and brake, bottom right; the pitch controls above them.
void addPedals(const Kit& kit, Node& canvas, RidingHud& hud, riding::keyboardControls* kc) {
  constexpr float kPedal = 150, kBrake = 118, kPitch = 88;
  hud.pedal = &roundButton(kit, canvas, "PedalButton", {kW - kMargin - kPedal, kH - kMargin - kPedal}, kPedal, "▲",
                           {0.10f, 0.34f, 0.14f, 0.6f});
  control(*hud.pedal).bind([kc] { kc->ileri(); }, [kc] { kc->ileriKalk(); });
  control(*hud.pedal).keys = actionKeysOf(*hud.pedal, playerdata::action::pedal);
  // Lines up with the pedal along the bottom edge, 22 units to its left; the smaller size makes
  // its top lower.
  hud.brake = &roundButton(kit, canvas, "BrakeButton", {kW - kMargin - kPedal - 22 - kBrake, kH - kMargin - kBrake},
                           kBrake, "▼", {0.40f, 0.10f, 0.08f, 0.6f});
  control(*hud.brake).bind([kc] { kc->Geri(); }, [kc] { kc->GeriKalk(); });
  control(*hud.brake).keys = actionKeysOf(*hud.brake, playerdata::action::brake);
  // 20 units above the pedal, the taller of the two. Changing kPedal moves the pitch row with it.
  const float pitchTop = kH - kMargin - kPedal - 20 - kPitch;
  hud.pullUp = &roundButton(kit, canvas, "YukariBut", {kW - kMargin - kPitch - 30, pitchTop}, kPitch, "↶");
  control(*hud.pullUp).bind([kc] { kc->Yukari(); }, [kc] { kc->yukariKalk(); });
  // Counted from the right edge: two buttons, the 30-unit indent and an 18-unit gap between the
  // pair.
  hud.pushDown = &roundButton(kit, canvas, "AsagiBut", {kW - kMargin - 2 * kPitch - 30 - 18, pitchTop}, kPitch, "↷");
  control(*hud.pushDown).bind([kc] { kc->Asagi(); }, [kc] { kc->AsagiKalk(); });
}

// The pause panel, last so that it draws over the controls and shields them from
// presses; Escape on its resume button closes it (the pause button's Escape, earlier in
// the tree, does nothing more while paused).
void addPausePanel(const Kit& kit, Node& canvas, RidingHud& hud) {
  Node& panel = fillChild(canvas, "PausePanel");
  // This panel keeps its raycast target, unlike the decorative ones, and that is what stops
  // presses from reaching the controls beneath.
  panel.addComponent<platform::Panel>().color = {0.02f, 0.03f, 0.05f, 0.62f};
  label(element(panel, "title", {kW * 0.5f - 200, kH * 0.5f - 150}, {400, 110}), "II", 96);
  hud.resume = &roundButton(kit, panel, "ResumeButton", {kW * 0.5f - 70, kH * 0.5f - 10}, 140, "▶",
                            {0.10f, 0.34f, 0.14f, 0.75f});
  auto& resume = hud.resume->addComponent<HudResume>();
  resume.panel = &panel;
  control(*hud.resume).bind([r = &resume] { r->Resume(); });
  // The same action's keys as the pause button, so one key both pauses and resumes.
  control(*hud.resume).keys = actionKeysOf(*hud.resume, playerdata::action::pause);
  panel.setActive(false);
  hud.pausePanel = &panel;
}

}  // namespace

RidingHud buildRidingHud(platform::Scene& scene, riding::keyboardControls& controls, riding::KelboTest* bike) {
  // Needed only during the build: each image keeps its own shared reference to the disc or ring.
  const Kit kit;
  RidingHud hud;
  riding::keyboardControls* kc = &controls;

  Node& canvas = scene.createRoot("RidingCanvas");
  canvas.tag = "canvas";
  canvas.layer = platform::layers::UI;
  canvas.addComponent<platform::Canvas>().referenceResolution = {kW, kH};
  canvas.addComponent<platform::RectTransform>().stretch();
  canvas.addComponent<KeyboardTilt>();
  hud.canvas = &canvas;

  // These calls fix the order of the canvas's children, which decides both what draws on top and
  // the indices other code looks panels up by. Add new widgets with that in mind.
  addStamina(kit, canvas, hud);
  addDrink(kit, canvas, hud, kc);
  addPauseAndRestart(kit, canvas, hud, kc, bike);
  Node& knob = addSteering(kit, canvas, hud, kc);
  addPedals(kit, canvas, hud, kc);
  addPausePanel(kit, canvas, hud);

  // Has to follow addSteering, since it takes the PressableControl of each steering button.
  auto& steering = canvas.addComponent<KeySteering>();
  steering.controls = kc;
  steering.left = &control(*hud.left);
  steering.right = &control(*hud.right);
  auto& fade = canvas.addComponent<ControlsFade>();
  // Pause, restart, drink and stamina are left out on purpose of the list's effect: they stay
  // visible when keys or a gamepad are in use.
  fade.controls = {hud.left, hud.right, hud.pullUp, hud.pushDown, hud.joystick, hud.pedal, hud.brake};
  fade.indicators = {&knob};

  // The controls object is given the very nodes built above, so replacing a widget later means
  // updating its field here as well as in the returned record.
  controls.SolBut = hud.left;
  controls.SagBut = hud.right;
  controls.YukariBut = hud.pullUp;
  controls.AsagiBut = hud.pushDown;
  controls.JoyStick = hud.joystick;
  controls.StamiaBar = hud.staminaBar;
  controls.te = hud.staminaText;
  controls.İcecekSayisi = hud.drinkCount;
  controls.PausePanel = hud.pausePanel;
  return hud;
}

}  // namespace scenes
