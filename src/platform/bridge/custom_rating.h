#pragma once
// The desktop's rating-dialog plug-in: the platform class "CustomRating", whose method "show"
// (one string argument, the app's package identifier) opens an in-game dialog that invites the
// player to rate the game: five stars and "later". A tap on a star stores that rating and
// closes the dialog; "later" closes it, and the game's own requests (one per run) wait
// `kRunsAfterLater` runs before they open it again, and stop after `kMaxLater` such answers;
// the player's own request (the rate button) always opens it. Once the player has rated,
// "show" opens nothing more, as store-rating plug-ins do. What the dialog stores is the
// plug-in's own, in one small file in the player's data directory: the stars given, the
// number of "later" answers and the run of the last one. A file that cannot be written
// leaves the answers for this run.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/ref.h"

namespace platform {

class Bridge;
class Engine;
class Node;

// The dialog's words in the player's language.
struct RatingTexts {
  std::string title = "Enjoying Trelvan?";
  std::string prompt = "Tap a star to rate the game";
  std::string later = "Later";
  std::string language;  // BCP 47 shaping hint ("ar", "zh-Hans"); empty: none
};

class RatingScreen : public std::enable_shared_from_this<RatingScreen> {
 public:
  // The answers live in `storeFile`; `texts` gives the words at each opening. Each screen is
  // one run of the game and counts itself in the file. For the first `quietRuns` runs a
  // request opens the dialog only when the player has just tapped or pressed something (the
  // rate button): the game asks for a rating at every start, and a player who has not yet
  // ridden a level is never asked unprompted.
  RatingScreen(Engine& engine, std::filesystem::path storeFile, std::function<RatingTexts()> texts, int quietRuns = 0);
  ~RatingScreen();
  RatingScreen(const RatingScreen&) = delete;
  RatingScreen& operator=(const RatingScreen&) = delete;

  // Registers the class "CustomRating" with `bridge`; its objects open this screen. An object
  // that outlives the screen does nothing.
  void registerWith(Bridge& bridge);

  // What "show" does: opens the dialog unless it is open or the player has rated; a request
  // the player did not just make opens it only outside the quiet runs, `kRunsAfterLater` runs
  // or more after the last "later", and while fewer than `kMaxLater` "later"s were given.
  void open(const std::string& packageId);
  bool isOpen() const { return view_ != nullptr; }
  // The dialog's controls: a star (1..5), "later".
  void rate(int stars);
  void later();

  int stars() const { return stars_; }  // 0: not rated
  int laterCount() const { return later_; }
  // Runs of the game counted in the file, this one included.
  int runs() const { return runs_; }
  const std::string& packageId() const { return packageId_; }
  // Times the dialog was opened in this run.
  int openings() const { return openings_; }

  static constexpr int kRunsAfterLater = 5;
  static constexpr int kMaxLater = 3;

  // The file's name inside the player's data directory.
  static constexpr const char* kFileName = "rating";

 private:
  class View;
  void load();
  void save() const;
  void closeView();
  bool playerJustAsked() const;

  Engine& engine_;
  std::filesystem::path file_;
  std::function<RatingTexts()> texts_;
  platform::Ref<Node> view_;
  std::string packageId_;
  int stars_ = 0;
  int later_ = 0;
  int laterRun_ = 0;  // the run of the last "later"; 0: none
  int runs_ = 0;
  int quietRuns_ = 0;
  int openings_ = 0;
};

}  // namespace platform
