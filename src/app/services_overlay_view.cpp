#include "app/services_overlay_view.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/input/input_pump.h"
#include "platform/services/services_client.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"

namespace app {
namespace {

using platform::Color;
using platform::Key;
using platform::Node;
using platform::ServicesOverlay;
using platform::Vec2;

// Reference pixels of the 1280x720 canvas.
constexpr int kMaxEntries = 9;  // what the keys 1-9 reach
constexpr int kBoardRows = 11;  // the leaderboards in two columns of this many
constexpr float kCardWidth = 760;
constexpr float kBoardsWidth = 1180;
constexpr float kRowHeight = 50;
constexpr float kBoardRowHeight = 42;
constexpr float kKeyPitch = 66;   // the add-a-friend screen's keys, centre to centre
constexpr float kKeysTop = 240;   // the first row of them, below the name and the message
constexpr double kNoticeSeconds = 10;  // how long a notice stands, in real seconds
constexpr Color kCard{0.09f, 0.10f, 0.14f, 1};
constexpr Color kAccent{0.95f, 0.62f, 0.08f, 1};
constexpr Color kRow{1, 1, 1, 0.04f};
constexpr Color kGold{1.0f, 0.80f, 0.30f, 1};
constexpr Color kInk{0.95f, 0.96f, 0.92f, 1};
constexpr Color kDim{0.70f, 0.74f, 0.78f, 1};

// The RectTransform is added here because layout() later fetches it with getComponent to move the
// card, the accent and the rows.
Node& element(Node& parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size) {
  Node& n = parent.addChild(name);
  n.layer = platform::layers::UI;
  n.addComponent<platform::RectTransform>().place(anchor, position, size);
  return n;
}

// Text takes no raycasts, so a button's caption does not stand between the pointer and the Panel
// beneath it.
platform::UIText& line(Node& n, int size, Color c, platform::TextAnchor align) {
  auto& t = n.addComponent<platform::UIText>();
  t.fontSize = size;
  t.color = c;
  t.alignment = align;
  t.wrap = false;
  t.raycastTarget = false;
  return t;
}

std::string keysLine(ServicesOverlay::Kind k, uint32_t maxPicks) {
  switch (k) {
    case ServicesOverlay::Kind::InviteFriends:
      return maxPicks > 1 ? "1-9  pick up to " + std::to_string(maxPicks) + "     Return  invite     Esc  back"
                          : "1-9  pick     Return  invite     Esc  back";
    case ServicesOverlay::Kind::Inbox:
      return "1-9  accept     Esc  back";
    case ServicesOverlay::Kind::AddFriend:
      return "Type the name     Return  add     Esc  back";
    default:
      return "Return / Esc  close";
  }
}

// The card, kept on a root that survives scene loads; hidden while no screen is open.
class OverlayCard final : public platform::Behaviour {
 public:
  explicit OverlayCard(platform::ServicesClient& games) : games_(games) {}
  const char* typeName() const override { return "ServicesOverlay"; }

  void awake() override {
    Node& root = node();
    // The scene dimmed behind the card, as the game's own dialogs do.
    backdrop_ = &root.addChild("Backdrop");
    backdrop_->layer = platform::layers::UI;
    backdrop_->addComponent<platform::RectTransform>().stretch();
    auto& dim = backdrop_->addComponent<platform::Panel>();
    dim.color = {0, 0, 0, 0.6f};
    card_ = &element(root, "Card", {0.5f, 0.5f}, {0, 0}, {kCardWidth, 200});
    auto& back = card_->addComponent<platform::Panel>();
    back.color = kCard;
    back.raycastTarget = false;
    accent_ = &element(*card_, "Accent", {0.5f, 0}, {0, 0}, {kCardWidth, 12});
    accent_->addComponent<platform::Panel>().color = kAccent;
    title_ = &line(element(*card_, "Title", {0.5f, 0}, {0, 40}, {kCardWidth - 60, 56}), 40, kGold,
                   platform::TextAnchor::MiddleCenter);
    for (int i = 0; i < 2 * kBoardRows; ++i) {
      const std::string name = "Entry" + std::to_string(i + 1);
      Node& e = element(*card_, name.c_str(), {0.5f, 0}, {0, 0}, {kCardWidth - 80, 46});
      entries_.push_back(&line(e, 32, kInk, platform::TextAnchor::MiddleLeft));
      // A tap or click on a row picks it, as its number key does.
      e.addComponent<platform::Panel>().color = kRow;
      e.addComponent<platform::PressableControl>().bind([this, i] { pick(size_t(i)); });
    }
    hint_ = &line(element(*card_, "Keys", {0.5f, 1}, {0, -80}, {kCardWidth - 60, 36}), 22, kDim,
                  platform::TextAnchor::MiddleCenter);
    // The add-a-friend screen's keys for a pointer or a touch screen: what a display name may
    // hold, ten to a row, and the last one erases.
    keyboard_ = &element(*card_, "Keyboard", {0.5f, 0}, {0, 0}, {kCardWidth, 2});
    const std::string glyphs = "abcdefghijklmnopqrstuvwxyz0123456789_-.";
    for (size_t i = 0; i <= glyphs.size(); ++i) {
      const bool erase = i == glyphs.size();
      const std::string name = erase ? "erase" : std::string(1, glyphs[i]);
      Node& k = element(*keyboard_, name.c_str(), {0.5f, 0},
                        {-kKeyPitch * 4.5f + kKeyPitch * float(i % 10), kKeysTop + kKeyPitch * float(i / 10)},
                        {kKeyPitch - 6, kKeyPitch - 6});
      k.addComponent<platform::Panel>().color = kRow;
      if (erase)
        k.addComponent<platform::PressableControl>().bind([this] { games_.eraseInOverlay(); });
      else
        k.addComponent<platform::PressableControl>().bind([this, c = glyphs[i]] { games_.typeInOverlay(c); });
      line(element(k, "caption", {0.5f, 0.5f}, {0, 0}, {kKeyPitch - 6, kKeyPitch - 6}), 28, kInk,
           platform::TextAnchor::MiddleCenter)
          .text = erase ? "\u232B" : name;
    }
    // The pointer's Return and Escape: at the card's bottom corners.
    send_ = &button(*card_, "Send", {1, 1}, {-100, -24}, "Invite", kAccent, [this] { confirm(); });
    close_ = &button(*card_, "Close", {0, 1}, {100, -24}, "\u2715", kRow, [this] { games_.cancelOverlay(); });
    show(false);
  }

  void update() override {
    const ServicesOverlay& o = games_.overlay();
    noteScreen(o);
    if (o.kind == ServicesOverlay::Kind::Notice) {
      // A notice stands for kNoticeSeconds of real time, or until its ✕ is pressed.
      noticeSeconds_ += time().unscaledDeltaTime();
      if (noticeSeconds_ > kNoticeSeconds) return games_.cancelOverlay();
    } else {
      noticeSeconds_ = 0;
    }
    if (o.kind == ServicesOverlay::Kind::None)
      show(false);
    else
      layout(o);
  }

  // The input phase, after every other feeder: while a screen is open the keyboard is its
  // own, and the scene under it sees no key at all (Return on the invite screen must not
  // also press the menu's button behind it).
  void feed(platform::Input& in) {
    const ServicesOverlay& o = games_.overlay();
    noteScreen(o);
    // A notice leaves the keys to the game: it must not stop a ride or the menu.
    if (o.kind == ServicesOverlay::Kind::None || o.kind == ServicesOverlay::Kind::Notice) return;
    handleKeys(in, o);
    for (int k = 1; k < int(Key::Count); ++k) in.consumeKey(Key(k));
  }

 private:
  // Called from both feed() and update(), so whichever sees a new screen first clears the marks.
  // They are indexes into the lines, and after a change of lines they would point at other
  // entries.
  void noteScreen(const ServicesOverlay& o) {
    if (o.kind != shownKind_ || o.lines != shownLines_) picks_.clear();  // another screen
    shownKind_ = o.kind;
    shownLines_ = o.lines;
  }

  void handleKeys(const platform::Input& in, const ServicesOverlay& o) {
    if (in.getKeyDown(Key::Escape)) return games_.cancelOverlay();
    if (o.kind == ServicesOverlay::Kind::AddFriend) {
      // Typing: letters (capitals with Shift), digits and spaces; Backspace erases.
      const bool shift = in.getKey(Key::LeftShift) || in.getKey(Key::RightShift);
      for (int k = 0; k < 26; ++k)
        if (in.getKeyDown(Key(int(Key::A) + k))) games_.typeInOverlay(char((shift ? 'A' : 'a') + k));
      for (int k = 0; k < 10; ++k)
        if (in.getKeyDown(Key(int(Key::Alpha0) + k))) games_.typeInOverlay(char('0' + k));
      if (in.getKeyDown(Key::Space)) games_.typeInOverlay(' ');
      if (in.getKeyDown(Key::Backspace)) games_.eraseInOverlay();
      if (in.getKeyDown(Key::Return)) games_.submitOverlay();
      return;
    }
    const size_t count = std::min<size_t>(o.lines.size(), kMaxEntries);
    for (size_t i = 0; i < count; ++i)
      if (in.getKeyDown(Key(int(Key::Alpha1) + int(i))) && !pick(i)) return;
    if (in.getKeyDown(Key::Return)) confirm();
  }

  // Entry i chosen: the inbox accepts it (false: the screen is gone), the invite screen marks
  // or unmarks it.
  bool pick(size_t i) {
    const ServicesOverlay& o = games_.overlay();
    // Reached by a tap on the "(none)" row, which is row 0 of an empty list.
    if (i >= o.lines.size()) return true;
    if (o.kind == ServicesOverlay::Kind::Inbox) {
      games_.chooseInOverlay({i});
      return false;
    }
    if (o.kind != ServicesOverlay::Kind::InviteFriends) return true;
    // With maxPicks 2 and marks {0, 3}, picking 5 changes nothing, while picking 0 leaves {3} and
    // makes room for another. The marks keep the order in which they were made.
    if (auto it = std::find(picks_.begin(), picks_.end(), i); it != picks_.end())
      picks_.erase(it);
    else if (picks_.size() < o.maxPicks)
      picks_.push_back(i);
    return true;
  }

  // Return: the invite screen sends its marks; the leaderboards close.
  void confirm() {
    const ServicesOverlay& o = games_.overlay();
    if (o.kind == ServicesOverlay::Kind::InviteFriends) {
      if (!picks_.empty()) games_.chooseInOverlay(picks_);
    } else if (o.kind == ServicesOverlay::Kind::Leaderboards) {
      games_.cancelOverlay();
    } else if (o.kind == ServicesOverlay::Kind::AddFriend) {
      games_.submitOverlay();
    }
  }

  Node& button(Node& parent, const char* name, Vec2 anchor, Vec2 at, const char* caption, Color tint,
               std::function<void()> press) {
    Node& n = element(parent, name, anchor, at, {160, 44});
    n.addComponent<platform::Panel>().color = tint;
    n.addComponent<platform::PressableControl>().bind(std::move(press));
    line(element(n, "caption", {0.5f, 0.5f}, {0, 0}, {160, 44}), 26, kInk, platform::TextAnchor::MiddleCenter).text =
        caption;
    return n;
  }

  // Switches the two children and leaves the root active, as the root carries this component and
  // its update() has to open the card again.
  void show(bool shown) {
    card_->setActive(shown);
    backdrop_->setActive(shown);
  }

  void layout(const ServicesOverlay& o) {
    show(true);
    const bool typing = o.kind == ServicesOverlay::Kind::AddFriend;
    keyboard_->setActive(typing);
    send_->find("caption")->getComponent<platform::UIText>()->text = typing ? "Add" : "Invite";
    close_->getComponent<platform::RectTransform>()->place({0, 1}, {100, -24}, {160, 44});
    if (typing) return layoutAddFriend(o);
    if (o.kind == ServicesOverlay::Kind::Notice) return layoutNotice(o);
    const bool boards = o.kind == ServicesOverlay::Kind::Leaderboards;
    const size_t count = std::min<size_t>(o.lines.size(), boards ? entries_.size() : kMaxEntries);
    const size_t rows = boards ? std::min<size_t>(count, kBoardRows) : count;
    const float rowHeight = boards ? kBoardRowHeight : kRowHeight;
    const float width = boards ? kBoardsWidth : kCardWidth;
    const float height = 214 + rowHeight * float(std::max<size_t>(rows, 1));
    card_->getComponent<platform::RectTransform>()->place({0.5f, 0.5f}, {0, 0}, {width, height});
    accent_->getComponent<platform::RectTransform>()->place({0.5f, 0}, {0, 0}, {width, 12});
    title_->text = o.title;
    for (size_t i = 0; i < entries_.size(); ++i) {
      platform::UIText& e = *entries_[i];
      const bool shown = i < count || (i == 0 && count == 0);
      e.node().setActive(shown);
      if (!shown) continue;
      // Top left of the rows: below the title; a second column for boards past the first 11.
      const size_t column = boards ? i / kBoardRows : 0;
      const size_t row = boards ? i % kBoardRows : i;
      const float columnWidth = boards ? (width - 80) / 2 : width - 80;
      const float x = -width / 2 + 40 + columnWidth * (float(column) + 0.5f);
      e.node().getComponent<platform::RectTransform>()->place({0.5f, 0}, {x, 100 + rowHeight * float(row)},
                                                              {columnWidth - 20, rowHeight - 4});
      e.fontSize = boards ? 26 : 32;
      e.wrap = false;
      if (count == 0) {
        e.text = "(none)";
        e.color = kDim;
        continue;
      }
      const bool picked = std::find(picks_.begin(), picks_.end(), i) != picks_.end();
      e.text = (boards ? std::string() : std::to_string(i + 1) + "   ") + o.lines[i] + (picked ? "   \u2713" : "");
      e.color = picked ? kGold : kInk;
    }
    hint_->text = keysLine(o.kind, o.maxPicks);
    send_->setActive(o.kind == ServicesOverlay::Kind::InviteFriends);
    send_->getComponent<platform::PressableControl>()->interactable = !picks_.empty();
  }

  // A notice: a band at the top of the screen, the scene not dimmed, the text wrapped.
  void layoutNotice(const ServicesOverlay& o) {
    backdrop_->setActive(false);
    send_->setActive(false);
    card_->getComponent<platform::RectTransform>()->place({0.5f, 0}, {0, 100}, {kCardWidth, 240});
    // Its ✕ at the top right, clear of the text.
    close_->getComponent<platform::RectTransform>()->place({1, 0}, {-50, 48}, {60, 44});
    accent_->getComponent<platform::RectTransform>()->place({0.5f, 0}, {0, 0}, {kCardWidth, 12});
    title_->text = o.title;
    for (size_t i = 0; i < entries_.size(); ++i) {
      platform::UIText& e = *entries_[i];
      e.node().setActive(i == 0);
      if (i != 0) continue;
      e.node().getComponent<platform::RectTransform>()->place({0.5f, 0}, {0, 100}, {kCardWidth - 80, 124});
      e.fontSize = 22;
      e.wrap = true;
      e.text = o.message;
      if (!e.text.empty() && e.text[0] >= 'a' && e.text[0] <= 'z') e.text[0] = char(e.text[0] - 'a' + 'A');
      e.color = kInk;
    }
    hint_->text = "";
  }

  // The add-a-friend screen: the name typed so far, what the last one came to, the keys.
  void layoutAddFriend(const ServicesOverlay& o) {
    const float height = kKeysTop + kKeyPitch * 4 + 110;
    card_->getComponent<platform::RectTransform>()->place({0.5f, 0.5f}, {0, 0}, {kCardWidth, height});
    accent_->getComponent<platform::RectTransform>()->place({0.5f, 0}, {0, 0}, {kCardWidth, 12});
    title_->text = o.title;
    for (size_t i = 0; i < entries_.size(); ++i) {
      platform::UIText& e = *entries_[i];
      e.node().setActive(i < 2);
      if (i >= 2) continue;
      e.node().getComponent<platform::RectTransform>()->place({0.5f, 0}, {0, 100 + kRowHeight * float(i)},
                                                              {kCardWidth - 80, kRowHeight - 4});
      e.fontSize = i == 0 ? 32 : 24;
      e.wrap = false;
      e.text = i == 0 ? "Name:  " + o.field + "_" : o.message;
      e.color = i == 0 ? kInk : kGold;
    }
    hint_->text = keysLine(o.kind, o.maxPicks);
    send_->setActive(true);
    send_->getComponent<platform::PressableControl>()->interactable = !o.field.empty();
  }

  platform::ServicesClient& games_;
  platform::Ref<Node> keyboard_;
  platform::Ref<Node> card_;
  platform::Ref<Node> backdrop_;
  platform::Ref<Node> accent_;
  platform::Ref<Node> send_;
  platform::Ref<Node> close_;
  platform::Ref<platform::UIText> title_;
  platform::Ref<platform::UIText> hint_;
  std::vector<platform::Ref<platform::UIText>> entries_;
  std::vector<size_t> picks_;
  ServicesOverlay::Kind shownKind_ = ServicesOverlay::Kind::None;
  double noticeSeconds_ = 0;
  // A copy of the lines last seen, for noteScreen() to compare with the current ones.
  std::vector<std::string> shownLines_;
};

class ServicesOverlayView final : public Extension {
 public:
  ServicesOverlayView(platform::ServicesClient& games, platform::InputPump& pump) : games_(games) {
    // Session makes this extension after the others, so this feeder is added after any that they
    // add while being made. card_ is null until started() has run, and stays null if there was no
    // active scene.
    pump.addFeeder([this](platform::Input& in) {
      if (card_) card_->feed(in);
    });
  }
  void started(platform::Engine& engine) override {
    platform::Scene* scene = engine.scenes().activeScene();
    if (!scene) return;
    Node& root = scene->createRoot("ServicesOverlay");
    root.layer = platform::layers::UI;
    root.addComponent<platform::Canvas>().sortOrder = 1000;  // over every scene's own canvas
    root.addComponent<platform::RectTransform>().stretch();
    card_ = &root.addComponent<OverlayCard>(games_);
    // Without this the next scene load would take the root away and leave card_ dangling for the
    // feeder.
    engine.dontDestroyOnLoad(root);
  }

 private:
  platform::ServicesClient& games_;
  platform::Ref<OverlayCard> card_;  // on a root that lives as long as the run
};

}  // namespace

std::unique_ptr<Extension> makeServicesOverlayView(platform::ServicesClient& games, platform::InputPump& pump) {
  return std::make_unique<ServicesOverlayView>(games, pump);
}

}  // namespace app
