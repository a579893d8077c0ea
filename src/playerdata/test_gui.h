#pragma once
// Two test behaviours outside the localisation flow.
//
// `TestGUI`: a test language button over the platform's string table. Each tap makes the
// table of `currentLang`, then advances `currentLang` along the ring English, French, German,
// TR, Arabic, Spanish, Chinese, Porteguese, Russian, and shows the table's "singleplayer"
// text: the previous language's, since the table was made before the advance.
// `yollaDil`: empty; holds nothing and does nothing.

#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace playerdata {

// The language after `name` on the test ring; a name outside the ring is returned unchanged.
std::string nextTestLanguage(std::string_view name);

class TestGUI : public platform::Behaviour {
 public:
  std::string currentLang = "French";
  platform::Ref<platform::Node> singleplayer;  // 3D text showing the table's "singleplayer"
  // Held by the scene, never used.
  platform::Ref<platform::Node> checkpoint;
  platform::Ref<platform::Node> multiplayer;
  platform::Ref<platform::Node> settings;
  platform::Ref<platform::Node> quality;
  platform::Ref<platform::Node> language;
  platform::Ref<platform::Node> control;
  platform::Ref<platform::Node> sound;
  platform::Ref<platform::Node> onn;
  platform::Ref<platform::Node> off;
  platform::Ref<platform::Node> vibration;
  platform::Ref<platform::Node> buy;
  platform::Ref<platform::Node> watchVideo;
  platform::Ref<platform::Node> energy;
  platform::Ref<platform::Node> tilt;

  const char* typeName() const override { return "TestGUI"; }
  void onTap() override;
  void dump(nlohmann::json& out) const override;
};

class yollaDil : public platform::Behaviour {
 public:
  const char* typeName() const override { return "yollaDil"; }
};

}  // namespace playerdata
