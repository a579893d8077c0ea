#pragma once
// The wallet's displays and the garage's buy button.
//
//   monney   every frame: its text shows "money"
//   money    every frame: its text shows "money", or "x" and the drinks held ("icecek")
//            when `iccek` is false
//   AdamAl   on tap: puts the rider or colour the arrows show in use when it is owned, or
//            buys it when the balance exceeds its price (a balance equal to it is not enough)
//
// Index 0 of each list (the default rider and colour) is owned from the start, without an
// ownership key, so that it can always be put back in use, even with an empty wallet.

#include <string>

#include "platform/core/component.h"

namespace platform {
class Node;
class Prefs;
}  // namespace platform

namespace garage {

// Whether rider (or, with `bikeColour`, colour) `index` is owned.
bool owned(const platform::Prefs& prefs, bool bikeColour, int index);

class monney : public platform::Behaviour {
 public:
  const char* typeName() const override { return "monney"; }
  void update() override;
};

class money : public platform::Behaviour {
 public:
  bool iccek = true;  // true: the balance; false: the drinks held, as "x2"
  const char* typeName() const override { return "money"; }
  void update() override;
};

class AdamAl : public platform::Behaviour {
 public:
  int deger = 0;                     // index of the rider or colour shown; set by the arrows
  int Para = 0;                      // its price; set by the arrows
  bool BisikletRengi = false;        // true: deals in bike colours; false: in riders
  platform::Ref<platform::Node> Dollar;  // the price tag, hidden after a purchase

  const char* typeName() const override { return "AdamAl"; }
  void onTap() override;
  void dump(nlohmann::json& out) const override;
};

}  // namespace garage
