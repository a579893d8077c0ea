/*
 * Opens an in-game star dialog when the game calls "show" across the bridge, and keeps the answers
 * in a small key=value text file. The constructor loads that file, counts this run and writes it
 * back, so the limits in open() work on run numbers that persist. A call passes from the bridge
 * object to open(), which builds the nodes; their buttons end in rate() or later(), which save
 * before they close the dialog. A non-null view_ is what marks the dialog as open.
 */
#include "platform/bridge/custom_rating.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/bridge/bridge.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/ui_builder.h"

namespace platform {

namespace ub = uibuild;

namespace {

constexpr int kStars = 5;
constexpr Color kGold{1.0f, 0.76f, 0.12f, 1};
constexpr Color kDim{0.34f, 0.37f, 0.44f, 1};

// The object the game holds across the bridge.
class CustomRating final : public PlatformObject {
 public:
  explicit CustomRating(std::weak_ptr<RatingScreen> screen) : screen_(std::move(screen)) {}
  bool call(std::string_view method, const std::vector<std::string>& args) override {
    // A "show" with the wrong number of arguments is answered like an unknown method. A
    // well-formed one returns true even when the screen is gone or open() declines.
    if (method != "show" || args.size() != 1) return false;
    if (auto s = screen_.lock()) s->open(args[0]);
    return true;
  }

 private:
  std::weak_ptr<RatingScreen> screen_;
};

}  // namespace

// Ties the dialog's objects to the screen: removed with a scene teardown, it leaves no
// dangling view behind.
class RatingScreen::View final : public Component {
 public:
  std::weak_ptr<RatingScreen> screen;
  const char* typeName() const override { return "RatingDialog"; }
  void dump(nlohmann::json& out) const override {
    if (auto s = screen.lock()) out["stars"] = s->stars();
  }
  void onRemoved() override {
    // The comparison with this node keeps a late removal of an old dialog from clearing the
    // pointer to a newer one.
    if (auto s = screen.lock(); s && s->view_ == &node()) s->view_ = nullptr;
  }
};

RatingScreen::RatingScreen(Engine& engine, std::filesystem::path storeFile, std::function<RatingTexts()> texts,
                           int quietRuns)
    : engine_(engine), file_(std::move(storeFile)), texts_(std::move(texts)), quietRuns_(quietRuns) {
  // load() comes first because it overwrites runs_. Without a file this run becomes 1; with runs=7
  // it becomes 8.
  load();
  ++runs_;
  save();
}

RatingScreen::~RatingScreen() = default;

void RatingScreen::registerWith(Bridge& bridge) {
  // The factory holds a weak pointer, so the registration does not keep the screen alive. A
  // shared_ptr must already own the screen here, or the pointer stays empty and "show" opens
  // nothing.
  std::weak_ptr<RatingScreen> self = weak_from_this();
  bridge.registerClass("CustomRating", [self] { return std::make_shared<CustomRating>(self); });
}

void RatingScreen::load() {
  std::ifstream in(file_);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    int value = 0;
    // A line without a leading integer is skipped, and a value out of range leaves the field as it
    // was.
    if (std::sscanf(line.c_str() + eq + 1, "%d", &value) != 1) continue;
    if (key == "stars" && value >= 1 && value <= kStars) stars_ = value;
    if (key == "later" && value >= 0) later_ = value;
    if (key == "runs" && value >= 0) runs_ = value;
    if (key == "laterRun" && value >= 0) laterRun_ = value;
  }
  // With runs=12 and laterRun=900 the difference in open() would stay negative for hundreds of
  // runs; cut to 12, it is 1 in this run and reaches 5 four runs later.
  laterRun_ = std::min(laterRun_, runs_);  // a damaged file cannot hold the dialog back for ever
}

void RatingScreen::save() const {
  if (file_.empty()) return;
  // Written beside and renamed over, so that a crash leaves the old answers or the new ones.
  std::filesystem::path tmp = file_;
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << "stars=" << stars_ << "\nlater=" << later_ << "\nruns=" << runs_ << "\nlaterRun=" << laterRun_ << "\n";
    // Flushing brings out buffered write errors before the test, so a failed write returns without
    // replacing the old file.
    out.flush();
    if (!out) return;
  }
  std::error_code ec;
  // The error_code form does not throw; after a failed rename the answers still hold in memory.
  std::filesystem::rename(tmp, file_, ec);
}

bool RatingScreen::playerJustAsked() const {
  const Input* in = engine_.services().input;
  if (!in) return false;
  // Either edge of a press counts, whether a control acts on press or on release. Without an input
  // service the request counts as unprompted.
  if (in->anyKeyEdge()) return true;
  for (const Pointer& p : in->pointers())
    if (p.pressedThisFrame || p.releasedThisFrame) return true;
  return false;
}

void RatingScreen::open(const std::string& packageId) {
  if (view_ || stars_ > 0) return;
  if (!playerJustAsked()) {
    // These limits bind unprompted requests only. After a "later" in run 10, runs 11 to 14 are
    // refused and run 15 may open the dialog.
    if (runs_ <= quietRuns_ || later_ >= kMaxLater) return;
    if (later_ > 0 && runs_ - laterRun_ < kRunsAfterLater) return;
  }
  packageId_ = packageId;
  ++openings_;
  const RatingTexts t = texts_ ? texts_() : RatingTexts{};
  std::weak_ptr<RatingScreen> self = weak_from_this();

  Node& root = engine_.scenes().survivors().createRoot("RatingDialog");
  root.layer = layers::UI;
  root.addComponent<Canvas>().sortOrder = 950;  // over the game and the banner, under an interstitial
  root.addComponent<RectTransform>().stretch();
  root.addComponent<View>().screen = self;
  view_ = &root;

  ub::panel(ub::fill(root, "Backdrop"), {0.01f, 0.02f, 0.04f, 0.62f});
  Node& card = ub::child(root, "Card", {0.5f, 0.5f}, {0, 0}, {760, 420});
  ub::panel(card, {0.09f, 0.11f, 0.15f, 1});
  ub::panel(ub::child(card, "Band", {0.5f, 0}, {0, 0}, {760, 12}), {0.95f, 0.62f, 0.08f, 1}, false);
  ub::text(ub::child(card, "Title", {0.5f, 0}, {0, 40}, {720, 70}), t.title, 46, Color::white(),
           TextAnchor::MiddleCenter, t.language);
  ub::text(ub::child(card, "Prompt", {0.5f, 0}, {0, 112}, {720, 50}), t.prompt, 28, {0.80f, 0.84f, 0.90f, 1},
           TextAnchor::MiddleCenter, t.language);
  for (int n = 1; n <= kStars; ++n) {
    // The 3 is the middle star of kStars: the offsets run from -224 through 0 to 224, and the 112
    // pitch leaves 8 between stars 104 wide.
    Node& star = ub::child(card, "Star" + std::to_string(n), {0.5f, 0.5f}, {float(n - 3) * 112, 30}, {104, 104});
    ub::panel(star, {1, 1, 1, 0.04f});
    ub::text(ub::fill(star, "text"), "\u2605", 86, kDim);
    star.addComponent<PressableControl>().bind([self, n] {
      if (auto s = self.lock()) s->rate(n);
    });
  }
  Node& later = ub::child(card, "Later", {0.5f, 1}, {0, -30}, {260, 66});
  ub::panel(later, {0.20f, 0.23f, 0.30f, 1});
  ub::text(ub::fill(later, "text"), t.later, 30, Color::white(), TextAnchor::MiddleCenter, t.language);
  // Escape answers "later" from the keyboard (and the gamepad's Start, which sends it).
  auto& laterControl = later.addComponent<PressableControl>();
  laterControl.keys = {Key::Escape};
  laterControl.bind([self] {
    if (auto s = self.lock()) s->later();
  });
}

void RatingScreen::closeView() {
  if (view_) engine_.destroy(*view_);
  // Cleared here so that isOpen() is false at once, whenever the node's removal hook runs.
  view_ = nullptr;
}

void RatingScreen::rate(int stars) {
  if (!view_ || stars < 1 || stars > kStars) return;
  stars_ = stars;
  save();
  closeView();
}

void RatingScreen::later() {
  // Without this test a second press on a closing dialog would count as another "later" towards
  // kMaxLater.
  if (!view_) return;
  ++later_;
  laterRun_ = runs_;
  save();
  closeView();
}

}  // namespace platform
