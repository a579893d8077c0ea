#pragma once
// The settings toggles: groups of tappable 3D labels, one selected (white) and the others
// grey. At creation the label whose value is the stored one whitens itself and applies its
// setting again, so the stored choice holds at every launch; a tap selects, applies and
// stores. Each label plays its own click sound on tap, except the vibration labels, which
// vibrate the device instead.
//
//   loww, golgeli, highh        "quality" 0, 1, 2: the engine quality level, then terrain detail
//   musicOn, musicOff           "music" 0, 1: the main camera's audio source (the music) on/off
//   soundon, soundoff           "sound" 0, 1: master volume 1 or 0
//   vibirationOn, vibirationOff "vib" 0, 1: stored for crashes; each tap vibrates once
//   sensitivity, sens1, sens2   "sens" 0, 1, 2: read by the next bike (steering factor 0.5, 1, 2)
//   ghostOn, ghostOff           "ghost" 0, 1: the best run rides along in the levels, or not
//   terraindetail               on a terrain: its detail density from "quality" (0, 0.2, 0.6)
//   windzonee                   every frame: its first child active unless "quality" is 0

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace playerdata {

// The detail density for a quality value, or a negative value for one outside 0..2
// (the density is then left as it is).
float terrainDetailFor(int quality);

class terraindetail : public platform::Behaviour {
 public:
  const char* typeName() const override { return "terraindetail"; }
  void awake() override;
};

class windzonee : public platform::Behaviour {
 public:
  const char* typeName() const override { return "windzonee"; }
  void update() override;
};

class loww : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Terainn;  // the terrain with a terraindetail
  platform::Ref<platform::Node> normal;   // the other two quality labels
  platform::Ref<platform::Node> high;
  const char* typeName() const override { return "loww"; }
  void awake() override;
  void onTap() override;
};

class golgeli : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Terainn;
  platform::Ref<platform::Node> low;
  platform::Ref<platform::Node> high;
  const char* typeName() const override { return "golgeli"; }
  void awake() override;
  void onTap() override;
};

class highh : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Terainn;
  platform::Ref<platform::Node> normal;
  platform::Ref<platform::Node> low;
  const char* typeName() const override { return "highh"; }
  void awake() override;
  void onTap() override;
};

class musicOn : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> off;  // the other music label
  const char* typeName() const override { return "musicOn"; }
  void awake() override;
  void onTap() override;
};

class musicOff : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> off;  // the other music label (the "on" one)
  const char* typeName() const override { return "musicOff"; }
  void awake() override;
  void onTap() override;
};

class soundon : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> off;  // the other sound label
  const char* typeName() const override { return "soundon"; }
  void awake() override;
  void onTap() override;
};

class soundoff : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> off;  // the other sound label (the "on" one)
  const char* typeName() const override { return "soundoff"; }
  void awake() override;
  void onTap() override;
};

class vibirationOn : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Off;  // the vibration-off label
  const char* typeName() const override { return "vibirationOn"; }
  void awake() override;
  void onTap() override;
};

class vibirationOff : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> On;  // the vibration-on label
  const char* typeName() const override { return "vibirationOff"; }
  void awake() override;
  void onTap() override;
};

class ghostOn : public platform::Behaviour {
 public:
  platform::Node* off = nullptr;  // the ghost-off label
  const char* typeName() const override { return "ghostOn"; }
  void awake() override;
  void onTap() override;
};

class ghostOff : public platform::Behaviour {
 public:
  platform::Node* off = nullptr;  // the other ghost label (the "on" one)
  const char* typeName() const override { return "ghostOff"; }
  void awake() override;
  void onTap() override;
};

class sensitivity : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> button;  // the other two sensitivity labels
  platform::Ref<platform::Node> button1;
  const char* typeName() const override { return "sensitivity"; }
  void awake() override;
  void onTap() override;
};

class sens1 : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> button;
  platform::Ref<platform::Node> button1;
  const char* typeName() const override { return "sens1"; }
  void awake() override;
  void onTap() override;
};

class sens2 : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> button;
  platform::Ref<platform::Node> button1;
  const char* typeName() const override { return "sens2"; }
  void awake() override;
  void onTap() override;
};

}  // namespace playerdata
