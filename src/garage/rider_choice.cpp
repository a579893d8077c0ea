/*
 * Paints the garage model and the bicycle from an index `deger`, which starts from a stored
 * preference and then moves with each arrow tap. A tap steps the index, shows the item, copies the
 * index to the opposite arrow and hands index and price to the buy button. Nothing here writes a
 * preference, so browsing alone changes neither ownership nor the item in use.
 */
#include "garage/rider_choice.h"

#include <nlohmann/json.hpp>

#include "garage/wallet.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "playerdata/pref_keys.h"
#include "playerdata/presentation.h"

namespace garage {

namespace keys = playerdata::keys;
using platform::Node;

// Searches the slots of every rider, not just the one worn last, so no record of the current dress
// is needed and repeated calls work. A renderer whose material is in no rider's slots keeps it.
void dress(const std::vector<platform::Ref<Node>>& parts, const std::vector<RiderMaterial>& mat, int index) {
  if (index < 0 || index >= int(mat.size())) return;
  const RiderMaterial& to = mat[size_t(index)];
  for (Node* part : parts) {
    if (!part) continue;
    for (platform::MeshRenderer* r : part->getComponentsInChildren<platform::MeshRenderer>(true)) {
      for (const RiderMaterial& from : mat) {
        bool done = false;
        // Stops at the shorter slot list, as `k` indexes both. With rider 0 worn and rider 2
        // chosen, a renderer drawing slot 1 of rider 0 gets slot 1 of rider 2.
        for (size_t k = 0; k < from.slots.size() && k < to.slots.size(); ++k)
          if (from.slots[k] && from.slots[k] == r->sharedMaterial()) {
            r->setSharedMaterial(to.slots[k]);
            done = true;
            break;
          }
        // The inner break leaves only the slot loop; without this one, the new material would be
        // compared again with later riders.
        if (done) break;
      }
    }
  }
}

int stepIndex(int index, int count, bool next) {
  if (count <= 0) return 0;
  if (next) return index + 1 >= count ? 0 : index + 1;
  return index - 1 < 0 ? count - 1 : index - 1;
}

namespace {

// The price tag is the parent of the price text.
void showPrice(Node* priceText, bool show, int price) {
  if (!priceText) return;
  if (Node* tag = priceText->parent()) tag->setActive(show);
  playerdata::setText(priceText, std::to_string(price));
}

void handToBuyButton(Node* button, int index, int price) {
  if (!button) return;
  if (auto* buy = button->getComponent<AdamAl>()) {
    buy->deger = index;
    buy->Para = price;
  }
}

int priceOf(const std::vector<int>& prices, int index) {
  return index >= 0 && index < int(prices.size()) ? prices[size_t(index)] : 0;
}

}  // namespace

// The arrows start on the item in use and tell the buy button so: a tap on it before any
// browsing keeps what the captions and the models show.
void adamSec::start() {
  // An index outside the list dresses nothing and leaves `deger` as it was.
  const int inUse = prefs().getInt(keys::acilanAdam);
  dress(Adam, mat, inUse);
  if (inUse >= 0 && inUse < int(mat.size())) deger = inUse;
  handToBuyButton(SatinAlButton, deger, priceOf(Para, deger));
}

void adamSec::onTap() {
  deger = stepIndex(deger, int(mat.size()), sag);
  dress(Adam, mat, deger);
  // Without this copy the opposite arrow would step from its own old index: after next goes from 1
  // to 2, previous must return to 1.
  if (diger)
    if (auto* other = diger->getComponent<adamSec>()) other->deger = deger;
  const int price = priceOf(Para, deger);
  showPrice(ParaText, !owned(prefs(), false, deger), price);
  handToBuyButton(SatinAlButton, deger, price);
}

void adamSec::dump(nlohmann::json& out) const {
  out["deger"] = deger;
  out["sag"] = sag;
}

void PisikletSec::start() {
  const int inUse = prefs().getInt(keys::secilenRenk);
  if (inUse >= 0 && inUse < int(col.size())) {
    if (mat) mat->setColor(col[size_t(inUse)]);
    deger = inUse;
  }
  handToBuyButton(SatinAlButton, deger, priceOf(Para, deger));
}

void PisikletSec::onTap() {
  deger = stepIndex(deger, int(col.size()), sag);
  const int price = priceOf(Para, deger);
  if (text)
    if (Node* tag = text->parent()) tag->setActive(!owned(prefs(), true, deger));
  // With no colours `stepIndex` returns 0, which is not a valid index here, hence the bound check.
  if (mat && deger < int(col.size())) mat->setColor(col[size_t(deger)]);
  if (Diger)
    if (auto* other = Diger->getComponent<PisikletSec>()) other->deger = deger;
  playerdata::setText(text, std::to_string(price));
  handToBuyButton(SatinAlButton, deger, price);
}

void PisikletSec::dump(nlohmann::json& out) const {
  out["deger"] = deger;
  out["sag"] = sag;
}

void adamMat::start() { dress(Adam, mat, prefs().getInt(keys::acilanAdam)); }

void adamRagdoll::awake() { dress(Adam, mat, prefs().getInt(keys::acilanAdam)); }

}  // namespace garage
