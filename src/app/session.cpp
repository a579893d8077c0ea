#include "app/session.h"

#include "app/advert_request.h"
#include "app/autopilot.h"
#include "app/display.h"
#include "app/input_script.h"
#include "app/run_record.h"
#include "app/services_overlay_view.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "ads/advert_hooks.h"
#include "ads/house_offers.h"
#include "online/cok_oyuncu_baglanti.h"
#include "playerdata/key_actions.h"
#include "platform/ads/house_adverts.h"
#include "platform/anim/animation_system.h"
#include "platform/bridge/bridge.h"
#include "platform/bridge/custom_rating.h"
#include "platform/core/engine.h"
#include "platform/parts/engine_parts.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/input_pump.h"
#include "platform/prefs/prefs.h"
#include "platform/resources/resources.h"
#include "platform/services/services_client.h"
#include "playerdata/first_launch.h"
#include "playerdata/pref_keys.h"
#include "protocol/boards.h"
#include "scenes/adverts.h"
#include "scenes/scene_registry.h"

#include "platform/audio/audio_system.h"
#include "platform/physics/physics_world.h"
#include "platform/log/log.h"

namespace app {

namespace {

// Extensions that options turn on; each lives in its own file of src/app. False, with a
// message on stderr, when one of them cannot start (an unreadable or bad input script).
bool makeExtensions(const Options& options, platform::Engine& engine, platform::InputPump& pump,
                    std::vector<std::unique_ptr<Extension>>& out) {
  // The window and renderer, the autopilot and others add themselves here.
  out.push_back(makeDisplay(options, engine, pump));
  const auto* keys = dynamic_cast<const PlayerKeys*>(out.back().get());
  // The autopilot is in every run: disengaged unless --autopilot asked for it (a script may
  // switch it on), it still measures the ride for the ride line.
  out.push_back(makeAutopilot(options.autopilotRider == "human" ? humanRider(options.riderSeed) : machineRider()));
  auto* autopilot = dynamic_cast<AutopilotSwitch*>(out.back().get());
  auto* report = dynamic_cast<RideReport*>(out.back().get());
  if (autopilot && !options.autopilot) autopilot->setEngaged(false);
  // Every level run is recorded, but a replay's, which plays one back.
  ActionLog* log = nullptr;
  if (options.replayRun) {
    out.push_back(makeReplayer(options.replayRun, pump, report, keys));
  } else {
    out.push_back(makeRecorder(options, pump, report, log));
    if (autopilot) autopilot->setActionLog(log);
  }
  if (!options.inputScript.empty()) {
    std::ifstream in(options.inputScript);
    std::stringstream text;
    text << in.rdbuf();
    if (!in.is_open() || in.bad()) {
      platform::log::error("trelvan", "cannot read the input script %s", options.inputScript.c_str());
      return false;
    }
    std::vector<ScriptStep> steps;
    std::string error;
    if (!parseInputScript(text.str(), options.inputScript, steps, error)) {
      platform::log::error("trelvan", "%s", error.c_str());
      return false;
    }
    out.push_back(makeInputScript(std::move(steps), options.inputScript, pump, autopilot, log));
  }
  if (!options.showAdvert.empty()) out.push_back(makeAdvertRequest(options.showAdvert));
  return true;
}

// The game-services client: connects on the first sign-in. Without --services it starts a
// server of its own on the default address when none answers there, its database in the data
// directory, and that server stops after 10 minutes without players.
std::unique_ptr<platform::ServicesClient> makeGames(const Options& options) {
  platform::ServicesClientSettings settings;
  const auto colon = options.services.rfind(':');
  settings.host = options.services.substr(0, colon);
  settings.port = static_cast<uint16_t>(std::stoi(options.services.substr(colon + 1)));
  settings.dataDir = options.dataDir;
  settings.boards = protocol::defaultBoardIds();
  for (int level = 1; level <= protocol::kLevelBoards; ++level)
    settings.boardTitles.push_back("Level " + std::to_string(level));
  settings.boardTitles.push_back("Race");
  platform::EnetLinkSettings link;
  link.host = settings.host;
  link.port = settings.port;
  link.autoStart = !options.servicesGiven;
  link.serverProgram = platform::defaultServerProgram();
  link.serverDatabase = std::filesystem::path(options.dataDir) / "services.sqlite3";
  link.idleExitSeconds = 600;
  return std::make_unique<platform::ServicesClient>(settings, platform::makeEnetLink(link));
}

}  // namespace

// Declared in the order they are wired, so that each goes before what it uses.
struct Session::Parts {
  platform::EngineParts core;
  platform::Engine& engine = core.engine;
  std::unique_ptr<platform::ServicesClient> games;
  platform::Bridge bridge;
  std::unique_ptr<platform::HouseAdverts> adverts;
  std::shared_ptr<platform::RatingScreen> rating;
  std::unique_ptr<ads::AdvertHooks> adHooks;
  std::vector<std::unique_ptr<Extension>> extensions;
  // Scenes go before the services and extensions they use (declared above, so destroyed
  // after this guard).
  struct SceneTeardown {
    platform::Engine& engine;
    ~SceneTeardown() { engine.shutdown(); }
  } teardown{engine};

  explicit Parts(platform::EnginePartsSettings settings) : core(std::move(settings)) {}
};

Session::Session(const Options& options) : options_(options) {}
// The room listener outlives scenes but not the engine it reaches through: a later session in
// the same process (the tests run many) must not find it.
Session::~Session() { online::CokOyuncuBaglanti::sInstance.reset(); }

platform::Engine& Session::engine() { return parts_->engine; }

std::unique_ptr<Session> Session::start(const Options& options, const char* argv0, int& status) {
  std::string error;
  auto prefs = platform::Prefs::open(options.dataDir, error);
  if (!prefs) {
    platform::log::error("trelvan", "%s", error.c_str());
    status = 1;
    return nullptr;
  }
  if (prefs->readOnly())
    platform::log::warning("trelvan", "the preferences cannot be saved (%s); changes last for this run only",
                 prefs->readOnlyReason().c_str());
  // --audio-out mixes on OpenAL's loopback device into a file instead, headless or not.
  std::unique_ptr<platform::AudioBackend> sound;
  if (!options.audioOut.empty()) {
    std::string why;
    sound = platform::makeOpenAlLoopbackBackend(options.audioOut, &why);
    if (!sound) {
      platform::log::error("trelvan", "--audio-out: %s", why.c_str());
      status = 1;
      return nullptr;
    }
  } else {
    sound = platform::makeAudioBackend(options.headless);
  }
  platform::EnginePartsSettings settings;
  settings.prefs = std::move(prefs);
  settings.device = platform::Device::probe();
  settings.resourceRoots = platform::Resources::defaultRoots(argv0);
  settings.physics = true;
  settings.audio = std::move(sound);
  // Poses are only built where something is drawn.
  settings.animation = !options.headless;
  std::unique_ptr<Session> session(new Session(options));
  session->parts_ = std::make_unique<Parts>(std::move(settings));
  Parts& p = *session->parts_;
  platform::Engine& engine = p.engine;
  auto& services = engine.services();
  playerdata::installKeyActions(*p.core.input, p.core.prefs.get());
  // A replay rides offline: no sign-in, no score report.
  if (!options.replayRun) p.games = makeGames(options);
  services.games = p.games.get();
  services.scores = p.games.get();
  engine.addSubsystem(p.games.get());

  // Adverts and the rating dialog: the house adverts offer what the player lacks now; the
  // desktop rating plug-in keeps its answers in the data directory.
  platform::Prefs* store = p.core.prefs.get();
  platform::HouseAdvertSettings ads;
  ads.loadDelaySeconds = float(options.adsDelay);
  ads.failEveryLoad = options.adsFail;
  ads.offers = [store, stock = scenes::houseCatalogue()] { return ads::houseOffers(*store, stock); };
  ads.texts = [store] { return ads::houseTexts(*store); };
  p.adverts = std::make_unique<platform::HouseAdverts>(engine, std::move(ads));
  services.adverts = p.adverts.get();
  engine.addSubsystem(p.adverts.get());
  // The first two runs of the game ask for a rating only when the player taps the rate
  // button; `--show-advert rating` asks as a later run does.
  const int quietRuns = options.showAdvert == "rating" ? 0 : 2;
  p.rating = std::make_shared<platform::RatingScreen>(
      engine, std::filesystem::path(options.dataDir) / platform::RatingScreen::kFileName,
      [store] { return ads::ratingTexts(*store); }, quietRuns);
  p.rating->registerWith(p.bridge);
  services.bridge = &p.bridge;
  p.adHooks = std::make_unique<ads::AdvertHooks>(&p.bridge);
  services.interstitials = p.adHooks.get();
  services.rating = p.adHooks.get();

  if (!makeExtensions(session->options_, engine, *p.core.pump, p.extensions)) {
    status = 2;
    return nullptr;
  }
  if (p.games) p.extensions.push_back(makeServicesOverlayView(*p.games, *p.core.pump));

  scenes::registerScenes(engine.scenes());
  auto first = engine.scenes().resolve(options.scene);
  if (!first) {
    std::string known;
    for (auto& [i, name] : engine.scenes().list()) known += " " + std::to_string(i) + " (" + name + ")";
    platform::log::error("trelvan", "unknown scene '%s'; known scenes:%s", options.scene.c_str(), known.c_str());
    status = 2;
    return nullptr;
  }
  // A run that starts in one of the game's levels or the race track, past the menu, gets the
  // first launch that the menu would have given it: the wallet, the charges, the first level.
  // (The named scenes for testing the engine keep the store as it is.)
  if (*first >= 1 && *first < platform::SceneManager::kGameSceneCount) {
    playerdata::runFirstLaunchBlock(*p.core.prefs, *p.core.device);
    // ... and starts at the level's start, as the menu's single-player board makes it: a
    // checkpoint left from an earlier launch belongs to another run.
    p.core.prefs->setInt(playerdata::keys::check, 0);
    // ... and the sign-in that the menu's online manager makes, so that its finish reports
    // the time to the level's board as a ride started from the menu does.
    if (p.games) {
      p.games->Authenticate([](bool) {});
      p.games->DebugLogEnabled(true);
      p.games->Activate();
    }
  }
  // A replay starts on the clock its run found, so that the physics steps fall on the same
  // frames.
  if (const runfile::Run* r = options.replayRun.get())
    engine.time().restore(r->clock.time, r->clock.fixedTime, r->clock.unscaledTime, r->clock.timeScale,
                          r->clock.fixedDeltaTime, r->clock.frameCount);
  engine.scenes().loadSceneNow(*first);
  for (auto& e : p.extensions) e->started(engine);
  session->last_ = std::chrono::steady_clock::now();
  status = 0;
  return session;
}

bool Session::frame() {
  if (over_ || (options_.frames > 0 && frames_ >= options_.frames)) return false;
  Parts& p = *parts_;
  for (auto& e : p.extensions)
    if (e->runOver()) {
      over_ = true;
      return false;
    }
  bool go = true;
  for (auto& e : p.extensions) go = e->beforeFrame(p.engine) && go;
  if (!go) {
    over_ = true;
    return false;
  }
  for (auto& e : p.extensions)
    if (e->holdFrame()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      return true;
    }
  // A headless run is a simulation: unless told otherwise every frame lasts 1/60 s and
  // the loop runs as fast as it can. A windowed run follows the real clock, and so does a
  // headless one with --real-clock, at whatever frame rate the machine gives it.
  const bool simulated = (options_.headless && !options_.realClock) || options_.fixedFrameTime.has_value();
  double dt = options_.fixedFrameTime.value_or(1.0 / 60.0);
  if (!simulated) {
    auto now = std::chrono::steady_clock::now();
    if (frames_ > 0) dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    // Whole microseconds, so that a recording keeps each frame time in two or three bytes.
    dt = double(std::llround(dt * 1e6)) * 1e-6;
  }
  for (auto& e : p.extensions)
    if (auto t = e->frameTime()) dt = *t;
  p.engine.frame(dt);
  for (auto& e : p.extensions) e->afterFrame(p.engine, dt);
  ++frames_;
  if (p.engine.quitRequested() || p.core.device->quitRequested()) over_ = true;
  return true;
}

int Session::finish() {
  Parts& p = *parts_;
  int status = 0;
  // A time reported at the finish while the sign-in was still under way goes out before
  // the link closes.
  if (p.games) p.games->settle(2.0);
  for (auto& e : p.extensions) {
    e->finished(p.engine);
    if (status == 0) status = e->exitStatus();
  }
  if (!options_.dumpScene.empty()) {
    std::ofstream out(options_.dumpScene);
    out << p.engine.dumpSceneJson() << "\n";
    out.flush();
    if (!out) {
      platform::log::error("trelvan", "could not write the scene dump to %s", options_.dumpScene.c_str());
      return 1;
    }
  }
  return status;
}

namespace {

// --replay: the recorded run in its level, on a store of its own made from the preferences
// it started with (the player's store is not touched), offline.
int replay(const Options& options, const char* argv0) {
  std::string error;
  auto recorded = loadReplay(options.replay, error);
  if (!recorded) {
    platform::log::error("trelvan", "%s", error.c_str());
    return 2;
  }
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "trelvan-replay-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    platform::log::error("trelvan", "cannot make a directory for the replay in %s", pattern.c_str());
    return 1;
  }
  struct Remove {
    std::string dir;
    ~Remove() {
      std::error_code e;
      std::filesystem::remove_all(dir, e);
    }
  } remove{pattern};
  {
    auto prefs = platform::Prefs::open(pattern, error);
    if (!prefs) {
      platform::log::error("trelvan", "%s", error.c_str());
      return 1;
    }
    for (const auto& p : recorded->prefs) p.isFloat ? prefs->setFloat(p.key, p.f) : prefs->setInt(p.key, p.i);
  }
  Options o = options;
  o.replayRun = recorded;
  o.scene = std::to_string(recorded->scene);
  o.dataDir = pattern;
  o.fixedFrameTime.reset();
  o.record.clear();
  o.autopilot = false;
  o.inputScript.clear();
  int status = 0;
  auto session = Session::start(o, argv0, status);
  if (!session) return status;
  while (session->frame()) {}
  return session->finish();
}

}  // namespace

int run(const Options& options, const char* argv0) {
  if (options.dumpPrefs) {
    std::string error;
    // A dump only reads: it works on a store that cannot be written (a read-only directory).
    auto prefs = platform::Prefs::open(options.dataDir, error, platform::Prefs::Access::ReadOnly);
    if (!prefs) {
      platform::log::error("trelvan", "%s", error.c_str());
      return 1;
    }
    std::fputs(prefs->formatDump().c_str(), stdout);
    return 0;
  }
  if (!options.replay.empty()) return replay(options, argv0);
  int status = 0;
  auto session = Session::start(options, argv0, status);
  if (!session) return status;
  while (session->frame()) {}
  return session->finish();
}

}  // namespace app
