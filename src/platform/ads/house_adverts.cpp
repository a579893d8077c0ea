#include "platform/ads/house_adverts.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/ui_builder.h"

namespace platform {

namespace ub = uibuild;

struct HouseAdverts::Advert {
  enum class Kind { Banner, Interstitial };
  Kind kind = Kind::Interstitial;
  std::string unit;  // ad unit identifier, shown in scene dumps
  bool loading = false;
  bool loaded = false;
  bool destroyed = false;
  bool backendGone = false;
  bool wantShown = true;  // banner: Show/Hide as last asked (a new banner shows once loaded)
  double loadLeft = 0;    // real seconds until the pending load completes
  double closeLeft = 0;   // real seconds until the close control appears
  HouseOffer offer;
  platform::Ref<Node> view;   // the advert's screen, a surviving root
  platform::Ref<Node> close;  // the interstitial's close control
  InterstitialAd* sender = nullptr;
  std::vector<InterstitialClosedHandler*> handlers;
};

namespace {

// Ties an advert's screen to its advert: whoever removes the screen (the close control, a
// shutdown of the engine) leaves the advert without a dangling view.
class HouseAdvertView final : public Component {
 public:
  std::weak_ptr<HouseAdverts::Advert> advert;
  std::string offer;
  const char* typeName() const override { return "HouseAdvertView"; }
  void dump(nlohmann::json& out) const override { out["offer"] = offer; }
  void onRemoved() override {
    // A replaced screen goes at the end of the frame, after its successor is in place.
    if (auto a = advert.lock(); a && a->view == &node()) {
      a->view = nullptr;
      a->close = nullptr;
    }
  }
};

// Black or white ink, whichever reads better on `c` (relative luminance).
Color inkOn(Color c) {
  const float y = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  return y > 0.55f ? Color{0.06f, 0.06f, 0.08f, 1} : Color::white();
}

}  // namespace

class HouseAdverts::Banner final : public BannerView {
 public:
  Banner(HouseAdverts& backend, std::shared_ptr<Advert> a) : backend_(backend), a_(std::move(a)) {}
  ~Banner() override { Destroy(); }
  void LoadAd(const AdRequest& request) override {
    if (live()) backend_.load(*a_, request);
  }
  void Show() override {
    if (!live()) return;
    a_->wantShown = true;
    backend_.updateBanner(*a_);
  }
  void Hide() override {
    if (!live()) return;
    a_->wantShown = false;
    backend_.updateBanner(*a_);
  }
  void Destroy() override {
    if (!live()) return;
    backend_.takeDown(*a_);
    a_->destroyed = true;
  }

 private:
  bool live() const { return !a_->destroyed && !a_->backendGone; }
  HouseAdverts& backend_;
  std::shared_ptr<Advert> a_;
};

class HouseAdverts::Interstitial final : public InterstitialAd {
 public:
  Interstitial(HouseAdverts& backend, std::shared_ptr<Advert> a) : backend_(backend), a_(std::move(a)) {
    a_->sender = this;
  }
  ~Interstitial() override {
    Destroy();
    a_->sender = nullptr;
  }
  void LoadAd(const AdRequest& request) override {
    if (live()) backend_.load(*a_, request);
  }
  bool IsLoaded() const override { return live() && a_->loaded; }
  void Show() override {
    if (IsLoaded()) backend_.showInterstitial(*a_);
  }
  void Destroy() override {
    if (!live()) return;
    backend_.takeDown(*a_);
    a_->destroyed = true;
    a_->loaded = a_->loading = false;
  }
  void addClosedHandler(InterstitialClosedHandler& h) override { a_->handlers.push_back(&h); }
  void removeClosedHandler(InterstitialClosedHandler& h) override {
    auto& hs = a_->handlers;
    if (auto it = std::find(hs.begin(), hs.end(), &h); it != hs.end()) hs.erase(it);
  }

 private:
  bool live() const { return !a_->destroyed && !a_->backendGone; }
  HouseAdverts& backend_;
  std::shared_ptr<Advert> a_;
};

HouseAdverts::HouseAdverts(Engine& engine, HouseAdvertSettings settings)
    : engine_(engine), settings_(std::move(settings)) {}

HouseAdverts::~HouseAdverts() {
  for (auto& a : adverts_) a->backendGone = true;
}

std::unique_ptr<BannerView> HouseAdverts::createBanner(const std::string& adUnitId, AdSize, AdPosition) {
  // One size and one place: the smart banner across the top, as the game asks for.
  auto a = std::make_shared<Advert>();
  a->kind = Advert::Kind::Banner;
  a->unit = adUnitId;
  adverts_.push_back(a);
  return std::make_unique<Banner>(*this, a);
}

std::unique_ptr<InterstitialAd> HouseAdverts::createInterstitial(const std::string& adUnitId) {
  auto a = std::make_shared<Advert>();
  a->kind = Advert::Kind::Interstitial;
  a->unit = adUnitId;
  adverts_.push_back(a);
  return std::make_unique<Interstitial>(*this, a);
}

void HouseAdverts::load(Advert& a, const AdRequest& request) {
  requests_.push_back(request);
  a.loading = true;
  a.loaded = false;
  a.loadLeft = std::max(0.0f, settings_.loadDelaySeconds);
}

HouseTexts HouseAdverts::texts() const { return settings_.texts ? settings_.texts() : HouseTexts{}; }

const HouseOffer* HouseAdverts::pickOffer(const std::vector<HouseOffer>& offers, const std::string& preferred) {
  if (offers.empty()) return nullptr;
  for (const HouseOffer& o : offers)
    if (!preferred.empty() && o.id == preferred) return &o;
  return &offers[picks_++ % offers.size()];
}

void HouseAdverts::complete(Advert& a) {
  a.loading = false;
  if (settings_.failEveryLoad) return;
  const auto offers = settings_.offers ? settings_.offers() : std::vector<HouseOffer>{};
  const HouseOffer* o = pickOffer(offers, "");
  if (!o) return;  // nothing the player lacks: no advert to give
  a.offer = *o;
  a.loaded = true;
  if (a.kind == Advert::Kind::Banner) updateBanner(a);
}

void HouseAdverts::processInput() {
  const double dt = engine_.time().unscaledDeltaTime();
  // A completion may create or destroy adverts (a closed handler loading the next one).
  const auto adverts = adverts_;
  for (const auto& a : adverts) {
    if (a->destroyed) continue;
    if (a->loading && (a->loadLeft -= dt) <= 0) complete(*a);
    if (a->close && !a->close->activeSelf() && (a->closeLeft -= dt) <= 0) a->close->setActive(true);
    if (a->kind == Advert::Kind::Banner && a->view && a->view->activeSelf()) updateBanner(*a);
  }
  std::erase_if(adverts_, [](const std::shared_ptr<Advert>& a) { return a->destroyed; });
}

void HouseAdverts::showInterstitial(Advert& a) {
  // Ownership may have changed since the load: offer only what the player still lacks.
  const auto offers = settings_.offers ? settings_.offers() : std::vector<HouseOffer>{};
  const HouseOffer* o = pickOffer(offers, a.offer.id);
  if (!o) return;  // everything is owned now: nothing to show, the advert stays unused
  a.offer = *o;
  a.loaded = false;
  takeDown(a);
  a.view = &buildInterstitialView(a.offer, texts());
  a.close = a.view->findDeep("Close");
  a.closeLeft = std::max(0.0f, settings_.closeDelaySeconds);
  tie(a);
}

void HouseAdverts::updateBanner(Advert& a) {
  bool show = a.wantShown && a.loaded;
  if (show) {
    const auto offers = settings_.offers ? settings_.offers() : std::vector<HouseOffer>{};
    const HouseOffer* o = pickOffer(offers, a.offer.id);
    if (!o) {
      show = false;
    } else if (o->id != a.offer.id || !a.view) {
      a.offer = *o;
      takeDown(a);
      a.view = &buildBannerView(a.offer, texts());
      tie(a);
    }
  }
  if (a.view) a.view->setActive(show);
}

void HouseAdverts::tie(Advert& a) {
  auto* v = a.view ? a.view->getComponent<HouseAdvertView>() : nullptr;
  if (!v) return;
  for (auto& p : adverts_)
    if (p.get() == &a) v->advert = p;
}

void HouseAdverts::takeDown(Advert& a) {
  if (a.view) engine_.destroy(*a.view);
  a.view = nullptr;
  a.close = nullptr;
}

bool HouseAdverts::interstitialOnScreen() const {
  return std::any_of(adverts_.begin(), adverts_.end(),
                     [](auto& a) { return a->kind == Advert::Kind::Interstitial && a->view && !a->destroyed; });
}

bool HouseAdverts::closeControlShown() const {
  return std::any_of(adverts_.begin(), adverts_.end(), [](auto& a) { return a->close && a->close->activeSelf(); });
}

bool HouseAdverts::bannerOnScreen() const { return !bannerOffer().empty(); }

std::string HouseAdverts::interstitialOffer() const {
  for (auto& a : adverts_)
    if (a->kind == Advert::Kind::Interstitial && a->view && !a->destroyed) return a->offer.id;
  return {};
}

std::string HouseAdverts::bannerOffer() const {
  for (auto& a : adverts_)
    if (a->kind == Advert::Kind::Banner && a->view && a->view->activeSelf() && !a->destroyed) return a->offer.id;
  return {};
}

void HouseAdverts::closeInterstitial() {
  std::shared_ptr<Advert> shown;
  for (auto& a : adverts_)
    if (a->kind == Advert::Kind::Interstitial && a->view && !a->destroyed) shown = a;
  if (!shown) return;
  takeDown(*shown);
  // A handler may destroy the advert (the manager replaces it at once): hold the list and
  // stop once the sender is gone.
  const auto handlers = shown->handlers;
  for (InterstitialClosedHandler* h : handlers) {
    if (!shown->sender) break;
    h->InterstitialDelegate(*shown->sender, AdEventArgs{});
  }
}

Node& HouseAdverts::buildInterstitialView(const HouseOffer& offer, const HouseTexts& t) {
  Node& root = engine_.scenes().survivors().createRoot("HouseInterstitial");
  root.layer = layers::UI;
  // Above every canvas of the game: it covers the game until it is closed.
  root.addComponent<Canvas>().sortOrder = 1000;
  root.addComponent<RectTransform>().stretch();
  root.addComponent<HouseAdvertView>().offer = offer.id;

  ub::panel(ub::fill(root, "Backdrop"), {0.02f, 0.03f, 0.05f, 0.80f});
  Node& card = ub::child(root, "Card", {0.5f, 0.5f}, {0, 10}, {800, 460});
  ub::panel(card, {0.09f, 0.11f, 0.15f, 1});
  Node& band = ub::child(card, "Band", {0.5f, 0}, {0, 0}, {800, 150});
  ub::panel(band, offer.accent);
  ub::text(ub::child(band, "Headline", {0.5f, 0.5f}, {0, 8}, {760, 120}), offer.headline, 50, inkOn(offer.accent),
           TextAnchor::MiddleCenter, t.language);
  Node& tag = ub::child(card, "Tag", {0, 0}, {14, 12}, {150, 34});
  ub::panel(tag, {0, 0, 0, 0.55f}, false);
  ub::text(ub::fill(tag, "text"), t.advert, 20, Color::white(), TextAnchor::MiddleCenter, t.language);
  ub::text(ub::child(card, "Title", {0.5f, 0.5f}, {0, 45}, {760, 120}), offer.title, 78, Color::white(),
           TextAnchor::MiddleCenter, t.language);
  ub::text(ub::child(card, "Line", {0.5f, 1}, {0, -34}, {760, 70}), offer.line, 32, {0.80f, 0.84f, 0.90f, 1},
           TextAnchor::MiddleCenter, t.language);

  Node& close = ub::child(root, "Close", {1, 0}, {-28, 28}, {200, 68});
  ub::panel(close, {0.96f, 0.96f, 0.94f, 0.95f});
  ub::text(ub::fill(close, "text"), "\u00D7  " + t.close, 30, {0.06f, 0.06f, 0.08f, 1}, TextAnchor::MiddleCenter,
           t.language);
  close.addComponent<PressableControl>().bind([this] { closeInterstitial(); });
  close.setActive(false);
  return root;
}

Node& HouseAdverts::buildBannerView(const HouseOffer& offer, const HouseTexts& t) {
  Node& root = engine_.scenes().survivors().createRoot("HouseBanner");
  root.layer = layers::UI;
  root.addComponent<Canvas>().sortOrder = 900;
  root.addComponent<RectTransform>().stretch();
  root.addComponent<HouseAdvertView>().offer = offer.id;

  // The smart banner: the screen's full width, about a tenth of a landscape phone's height.
  constexpr float kHeight = 68;  // reference pixels of a 720-high layout
  Node& strip = root.addChild("Strip");
  strip.layer = layers::UI;
  auto& rt = strip.addComponent<RectTransform>();
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 0};
  rt.pivot = {0.5f, 0};
  rt.sizeDelta = {0, kHeight};
  ub::panel(strip, {0.09f, 0.11f, 0.15f, 0.96f});
  Node& tag = ub::child(strip, "Tag", {0, 0.5f}, {16, 0}, {150, 40});
  ub::panel(tag, offer.accent, false);
  ub::text(ub::fill(tag, "text"), t.advert, 20, inkOn(offer.accent), TextAnchor::MiddleCenter, t.language);
  // One text for headline and title, so that a right-to-left language orders them itself.
  ub::text(ub::child(strip, "Headline", {0.5f, 0.5f}, {-60, 0}, {600, kHeight}), offer.headline + ": " + offer.title,
           28, Color::white(), TextAnchor::MiddleCenter, t.language);
  ub::text(ub::child(strip, "Line", {1, 0.5f}, {-16, 0}, {340, kHeight}), offer.line, 22, {0.80f, 0.84f, 0.90f, 1},
           TextAnchor::MiddleRight, t.language);
  return root;
}

}  // namespace platform
