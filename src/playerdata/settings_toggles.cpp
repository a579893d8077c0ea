/*
 * Implements the settings labels as thin classes that pass their own fixed value and neighbouring
 * labels to shared helpers, one pair of helpers per kind of setting. The preferences are the only
 * state they share: awake compares the stored value with the label's own and does nothing on a
 * mismatch, while a tap applies, stores and recolours without checking. Terrain detail and the
 * wind object read the stored quality themselves, the first when told to and the second every
 * frame.
 */
#include "playerdata/settings_toggles.h"

#include <string_view>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain.h"
#include "playerdata/pref_keys.h"
#include "playerdata/presentation.h"

namespace playerdata {

namespace {

using platform::Behaviour;
using platform::Node;

// An absent key reads 0, so with nothing stored the labels of value 0 count as selected: low
// quality, and the "on" label of each pair.
bool stored(const Behaviour& b, std::string_view key, int value) { return b.prefs().getInt(key) == value; }
void whiten(Node* n) { setTextColor(n, kSelectedLabel); }
void grey(Node* n) { setTextColor(n, kUnselectedLabel); }

// The quality level is the drawing's; a run without drawing has none to set.
void applyQuality(const Behaviour& b, int level) {
  if (auto* r = b.engine().services().renderer) r->setQualityLevel(level);
}

// Calls awake again by hand, because terraindetail takes its density from the stored quality only
// there. A null terrain, or one without that component, is skipped.
void refreshTerrain(Node* terrain) {
  if (!terrain) return;
  if (auto* d = terrain->getComponent<terraindetail>()) d->awake();
}

// The music is the main camera's audio source; a scene without one has none to switch.
void applyMusic(const Behaviour& b, bool on) {
  if (auto* cam = platform::Camera::main(b.engine()))
    if (auto* s = cam->node().getComponent<platform::AudioSource>()) s->setEnabled(on);
}

void applyVolume(const Behaviour& b, float v) {
  if (auto* a = b.engine().services().audio) a->setMasterVolume(v);
}

// A quality label at creation and on tap (click; own white; level; write; terrain; others grey).
void qualityAwake(const Behaviour& b, int v) {
  // The labels that do not match are not greyed here; they keep the colour the scene gave them.
  if (!stored(b, keys::quality, v)) return;
  whiten(&b.node());
  applyQuality(b, v);
}
void qualityTap(Behaviour& b, int v, Node* terrain, Node* other1, Node* other2) {
  playSound(&b.node());
  whiten(&b.node());
  applyQuality(b, v);
  b.prefs().setInt(keys::quality, v);
  // Has to follow the setInt above, since the terrain reads the preference and is not handed v.
  // Going from 0 to 2, the store holds 2 by now and the density becomes 0.6; refreshed earlier, it
  // would stay at 0.
  refreshTerrain(terrain);
  grey(other1);
  grey(other2);
}

// An on/off pair with a click (music, sound): click; apply; write; other grey; own white.
template <class Apply>
void pairAwake(const Behaviour& b, std::string_view key, int v, Apply apply) {
  if (!stored(b, key, v)) return;
  whiten(&b.node());
  apply();
}
// The setting's effect comes in as a callable, so music, sound and ghost share one sequence. It
// runs before the write and so cannot rely on the new value being stored.
template <class Apply>
void pairTap(Behaviour& b, std::string_view key, int v, Node* other, Apply apply) {
  playSound(&b.node());
  apply();
  b.prefs().setInt(key, v);
  grey(other);
  whiten(&b.node());
}

// Vibration: own white; other grey; write; vibrate once (also when switching it off).
void vibrationAwake(const Behaviour& b, int v) {
  // Only the colour is restored; the device does not vibrate at creation.
  if (stored(b, keys::vib, v)) whiten(&b.node());
}
void vibrationTap(Behaviour& b, int v, Node* other) {
  whiten(&b.node());
  grey(other);
  b.prefs().setInt(keys::vib, v);
  b.device().vibrate();
}

// Sensitivity: click; others grey; own white; write. Nothing to apply: the bike reads it.
void sensAwake(const Behaviour& b, int v) {
  if (stored(b, keys::sens, v)) whiten(&b.node());
}
// The new value is only stored, so it takes effect when a bike next reads it.
void sensTap(Behaviour& b, int v, Node* other1, Node* other2) {
  playSound(&b.node());
  grey(other1);
  grey(other2);
  whiten(&b.node());
  b.prefs().setInt(keys::sens, v);
}

}  // namespace

float terrainDetailFor(int quality) {
  switch (quality) {
    case 0:
      return 0.0f;
    case 1:
      return 0.2f;
    case 2:
      return 0.6f;
    default:
      // Negative marks "no density for this value", since 0 is already a real result, the one for
      // low quality.
      return -1;
  }
}

void terraindetail::awake() {
  float density = terrainDetailFor(prefs().getInt(keys::quality));
  // A stored quality outside 0..2 leaves the terrain as the scene has it.
  if (density < 0) return;
  if (auto* t = node().getComponent<platform::Terrain>()) t->detailDensity = density;
}

void windzonee::update() {
  // Polling the preference means a quality tap shows here by the next update without the labels
  // knowing this object. A node without children is skipped.
  if (Node* c = node().child(0)) c->setActive(prefs().getInt(keys::quality) != 0);
}

// In the three quality classes the last two arguments are the labels to grey, and their order does
// not matter.
void loww::awake() { qualityAwake(*this, 0); }
void loww::onTap() { qualityTap(*this, 0, Terainn, normal, high); }
void golgeli::awake() { qualityAwake(*this, 1); }
void golgeli::onTap() { qualityTap(*this, 1, Terainn, high, low); }
void highh::awake() { qualityAwake(*this, 2); }
void highh::onTap() { qualityTap(*this, 2, Terainn, normal, low); }

void musicOn::awake() {
  pairAwake(*this, keys::music, 0, [this] { applyMusic(*this, true); });
}
void musicOn::onTap() {
  pairTap(*this, keys::music, 0, off, [this] { applyMusic(*this, true); });
}
void musicOff::awake() {
  pairAwake(*this, keys::music, 1, [this] { applyMusic(*this, false); });
}
// Here `off` is the label that turns music on; in each "off" class of this kind the field holds
// the opposite label.
void musicOff::onTap() {
  pairTap(*this, keys::music, 1, off, [this] { applyMusic(*this, false); });
}

// Sound sets the master volume while music enables or disables one source, so neither label
// changes the other's setting.
void soundon::awake() {
  pairAwake(*this, keys::sound, 0, [this] { applyVolume(*this, 1); });
}
void soundon::onTap() {
  pairTap(*this, keys::sound, 0, off, [this] { applyVolume(*this, 1); });
}
void soundoff::awake() {
  pairAwake(*this, keys::sound, 1, [this] { applyVolume(*this, 0); });
}
void soundoff::onTap() {
  pairTap(*this, keys::sound, 1, off, [this] { applyVolume(*this, 0); });
}

void vibirationOn::awake() { vibrationAwake(*this, 0); }
void vibirationOn::onTap() { vibrationTap(*this, 0, Off); }
void vibirationOff::awake() { vibrationAwake(*this, 1); }
void vibirationOff::onTap() { vibrationTap(*this, 1, On); }

// The ghost choice has no immediate effect to apply, hence the empty callables: a tap clicks,
// stores and recolours.
void ghostOn::awake() {
  pairAwake(*this, keys::ghost, 0, [] {});
}
void ghostOn::onTap() {
  pairTap(*this, keys::ghost, 0, off, [] {});
}
void ghostOff::awake() {
  pairAwake(*this, keys::ghost, 1, [] {});
}
void ghostOff::onTap() {
  pairTap(*this, keys::ghost, 1, off, [] {});
}

// This class is the value 0 label of the group, beside sens1 and sens2; `button` and `button1` are
// whichever two labels are not its own.
void sensitivity::awake() { sensAwake(*this, 0); }
void sensitivity::onTap() { sensTap(*this, 0, button, button1); }
void sens1::awake() { sensAwake(*this, 1); }
void sens1::onTap() { sensTap(*this, 1, button, button1); }
void sens2::awake() { sensAwake(*this, 2); }
void sens2::onTap() { sensTap(*this, 2, button, button1); }

}  // namespace playerdata
