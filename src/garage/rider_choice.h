#pragma once
// Browsing and wearing riders and bike colours.
//
//   adamSec      rider arrows (two, `sag` next or previous): preview the rider on the garage
//                model, show its price tag unless owned, hand index and price to the buy button;
//                at scene start both dress the garage model in the rider in use, show it and
//                hand it to the buy button
//   PisikletSec  colour arrows: the same for the main colour of the shared bicycle material;
//                at scene start they put back the colour in use, show it and hand it on
//   adamMat      at scene start: dresses a level's rider in the rider in use ("acilanAdam")
//   adamRagdoll  the same for the crash ragdoll, when it is made
//
// A rider's material is a set of materials, one per body-part slot (jersey, skin, helmet...),
// with the same slots for every rider. Dressing a body part gives each renderer under it that
// drew slot k of any rider the slot k of the chosen rider.

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {
class Material;
class Node;
}  // namespace platform

namespace garage {

// One rider's dress: a material per body-part slot.
struct RiderMaterial {
  std::vector<std::shared_ptr<platform::Material>> slots;
};

// Dresses every body part of `parts` (and what hangs below them, shown or not) in rider
// `index` of `mat`; an index outside the list dresses nothing.
void dress(const std::vector<platform::Ref<platform::Node>>& parts, const std::vector<RiderMaterial>& mat, int index);
// The index after one arrow step over `count` items: next wraps from the last to 0, previous
// from 0 to the last.
int stepIndex(int index, int count, bool next);

class adamSec : public platform::Behaviour {
 public:
  std::vector<RiderMaterial> mat;           // one per rider; its length is the number of riders
  bool sag = true;                          // true: the next arrow; false: the previous one
  int deger = 0;                            // index of the rider shown
  std::vector<platform::Ref<platform::Node>> Adam;        // the garage model's body parts
  platform::Ref<platform::Node> diger;          // the other rider arrow
  std::vector<int> Para;                    // price of each rider
  platform::Ref<platform::Node> ParaText;       // 3D text with the price; its parent is the price tag
  platform::Ref<platform::Node> SatinAlButton;  // the buy button (AdamAl)

  const char* typeName() const override { return "adamSec"; }
  void start() override;
  void onTap() override;
  void dump(nlohmann::json& out) const override;
};

class PisikletSec : public platform::Behaviour {
 public:
  bool sag = true;                          // true: the next arrow; false: the previous one
  std::vector<platform::Color> col;         // one per bike colour
  std::shared_ptr<platform::Material> mat;  // the bicycle's material, shared by every bicycle
  int deger = 0;                            // index of the colour shown
  platform::Ref<platform::Node> Diger;          // the other colour arrow
  platform::Ref<platform::Node> text;           // 3D text with the price; its parent is the price tag
  std::vector<int> Para;                    // price of each colour
  platform::Ref<platform::Node> SatinAlButton;  // the buy button (AdamAl)

  const char* typeName() const override { return "PisikletSec"; }
  void start() override;
  void onTap() override;
  void dump(nlohmann::json& out) const override;
};

class adamMat : public platform::Behaviour {
 public:
  std::vector<RiderMaterial> mat;     // one per rider, in the garage's order
  std::vector<platform::Ref<platform::Node>> Adam;  // the rider's body parts
  const char* typeName() const override { return "adamMat"; }
  void start() override;
};

class adamRagdoll : public platform::Behaviour {
 public:
  std::vector<RiderMaterial> mat;
  std::vector<platform::Ref<platform::Node>> Adam;  // the ragdoll's body parts
  const char* typeName() const override { return "adamRagdoll"; }
  void awake() override;
};

}  // namespace garage
