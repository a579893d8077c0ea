#pragma once
// Two helpers of the menu's 3D stations.
//
//   SizeAsScale  a 3D button that carries a UI element's size (a RectTransform outside any
//                canvas, such as the one `buyuKucul` pulses): late in every frame its node's
//                local scale is sizeDelta / `reference` on x and y, so the button pulses.
//   TableText    the 3D or screen text on its object is the strings table's text under
//                `key` in the stored language ("dil"), with that language's shaping hint;
//                rewritten when the language changes, and left as it is when the table has
//                no text for the key.
//   LevelName    the 3D or screen text on its object is the name of the level a chooser
//                shows (`shown`, index 0..20), from the strings table under "level.name."
//                and its number, in the stored language; rewritten when either changes.

#include <functional>
#include <string>

#include "platform/core/component.h"

namespace menus {

class SizeAsScale : public platform::Behaviour {
 public:
  float reference = 200;  // reference pixels drawn at scale 1 (> 0)

  const char* typeName() const override { return "SizeAsScale"; }
  void lateUpdate() override;
};

class TableText : public platform::Behaviour {
 public:
  std::string key;

  const char* typeName() const override { return "TableText"; }
  void start() override { lateUpdate(); }
  void lateUpdate() override;
  void dump(nlohmann::json& out) const override;

 private:
  int shown_ = -1;  // the language ("dil") the text was last written for
};

class LevelName : public platform::Behaviour {
 public:
  std::function<int()> shown;  // the level index the chooser shows

  const char* typeName() const override { return "LevelName"; }
  void start() override { lateUpdate(); }
  void lateUpdate() override;
  void dump(nlohmann::json& out) const override;

 private:
  int shownLevel_ = -1, shownLanguage_ = -1;
};

}  // namespace menus
