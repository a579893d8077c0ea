#include "level/ses_control.h"

#include <nlohmann/json.hpp>

#include <random>

#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "riding/bike_speed.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"

namespace level {

using platform::AudioSource;
using platform::mathf::lerp;

namespace {
// A missing source counts as not playing and play() and stop() ignore it, so a scene may leave any
// sound out.
bool playing(const AudioSource* s) { return s && s->isPlaying(); }
void play(AudioSource* s) {
  if (s) s->play();
}
void stop(AudioSource* s) {
  if (s) s->stop();
}
}  // namespace

void sesControl::start() {
  if (rüzgarSesi2) rüzgarSesi2->volume = 0;
}

uint32_t sesControl::freshSeed() {
  // xorshift32 never leaves 0: keep a bit set.
  return std::random_device{}() | 1u;
}

// Returns 1 to 3: the remainder 0 to 2 is shifted by one, so entry 0 of `carpmaSesi` is never
// picked. The state must start nonzero, since xorshift would stay at zero for ever.
int sesControl::nextImpact() {
  // xorshift32: uniform enough over three choices.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return 1 + int(random_ % 3);
}

void sesControl::update() {
  const float dt = time().deltaTime();
  // 1. Speed of the body on this object.
  const auto* body = node().getComponent<platform::RigidBody>();
  bikeSpeed = body ? riding::roundedKmh(body->velocity().length()) : 0;
  // Exact values count as flags. With x at neither 0 nor 1, a fast, uncrashed bicycle leaves the
  // rolling sound as it was.
  const bool airborne = test && test->localScale().x == 1;
  const bool wheelDown = test && test->localScale().x == 0;

  // 2. Rolling.
  if (wheelDown && bikeSpeed > kRollingSpeed && !crashed) {
    if (!playing(temasSesi)) play(temasSesi);
  } else if (airborne || bikeSpeed <= kRollingSpeed || crashed) {
    stop(temasSesi);
  }
  // 40 km/h gives volume 0.5; at 3 km/h or less the last volume stays.
  if (temasSesi && bikeSpeed > kVolumeSpeed) temasSesi->volume = bikeSpeed / 80;

  // 3. Wind: two layers; the first blends from the second's volume.
  if (rüzgarSesi && rüzgarSesi2) {
    if (bikeSpeed > kWindSpeed && !crashed) {
      if (!rüzgarSesi->isPlaying()) rüzgarSesi->play();
      if (!rüzgarSesi2->isPlaying()) rüzgarSesi2->play();
      rüzgarSesi->pitch = bikeSpeed / 60;
      // Runs before the second layer is updated, so it starts from that layer's volume of the
      // frame before. At 60 km/h the targets are 4.4 here and 0.5 below.
      rüzgarSesi->volume = lerp(rüzgarSesi2->volume, bikeSpeed * 1.1f / 15, 2 * dt);
      rüzgarSesi2->volume = lerp(rüzgarSesi2->volume, bikeSpeed / 120, 2 * dt);
    } else {
      // The layers fade but are not stopped, so wind that returns swells from the volume reached.
      rüzgarSesi->volume = lerp(rüzgarSesi->volume, 0, 5 * dt);
      rüzgarSesi2->volume = lerp(rüzgarSesi2->volume, 0, 5 * dt);
    }
  }

  // 4. A crashed bicycle makes no wind or chain sound.
  if (crashed) {
    if (rüzgarSesi) rüzgarSesi->volume = 0;
    if (rüzgarSesi2) rüzgarSesi2->volume = 0;
    stop(zincirSesi);
  }

  // 5. The crash, sounded once.
  if (test && test->localScale().y == 1 && !crashed) {
    const int impact = nextImpact();
    if (gameSenario)
      if (auto* kc = gameSenario->getComponent<riding::keyboardControls>()) kc->setEnabled(false);
    // The camera's object goes off: the bicycle's spawn switches that object back on.
    if (anaKamera) anaKamera->node().setActive(false);
    if (kazaAdamSes) kazaAdamSes->playDelayed(kCryDelay);
    if (size_t(impact) < carpmaSesi.size()) play(carpmaSesi[size_t(impact)]);
    // Closes this step until the next spawn and keeps the chain step below from starting a sound
    // in this same frame.
    crashed = true;
  }

  // 6. Chain: while pedalling on, silent under the brake.
  const auto* kelbo = bike ? bike->node().getComponent<riding::KelboTest>() : nullptr;
  const bool braking = kelbo && kelbo->frenActive;
  if (braking) stop(zincirSesi);
  if (bikeSpeed >= kChainSpeed && !playing(zincirSesi) && !crashed && !braking) play(zincirSesi);
  // At 65 km/h the pitch is 0.5 + 0.8 = 1.3.
  if (playing(zincirSesi)) zincirSesi->pitch = bikeSpeed / 130 + 0.8f;
}

void sesControl::dump(nlohmann::json& out) const {
  out["crashed"] = crashed;
  out["bikeSpeed"] = bikeSpeed;
}

}  // namespace level
