#pragma once
// The game's command line.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace runfile {
struct Run;
}

namespace app {

struct Options {
  bool headless = false;                    // no window, no sound device
  int64_t frames = 0;                       // run this many frames then quit (0: until quit)
  std::string scene = "0";                  // build index or scene name to start in
  std::optional<double> fixedFrameTime;     // seconds of unscaled time per frame
  bool realClock = false;                   // headless: frames last what they take on the real clock
  std::string dataDir;                      // preference store and other player data
  bool dumpPrefs = false;                   // print the stored preferences and quit
  std::string dumpScene;                    // write the scene tree as JSON at quit
  std::string screenshot;                   // save the last frame as PNG at quit
  std::string audioOut;                     // write what the player hears to this WAV file
  bool autopilot = false;                   // ride the bicycle by itself and report the ride
  std::string autopilotRider = "machine";   // how: "machine" or "human"
  uint32_t riderSeed = 1;                   // the human rider's run
  std::string services = "127.0.0.1:7777";  // the game-services server, HOST:PORT
  bool servicesGiven = false;               // --services was given: never start a server
  std::string inputScript;                  // play the steps of this file as a simulated player
  bool adsFail = false;                     // the house adverts fail every load
  double adsDelay = 1.0;                    // real seconds a house advert takes to load
  std::string showAdvert;                   // at start: "interstitial", "banner" or "rating"
  std::string record;                       // write the (last) level run of this launch here
  std::string replay;                       // play this recorded run back
  // Set by run() for a replay: the run read from `replay`; the session then starts offline.
  std::shared_ptr<const runfile::Run> replayRun;
  std::vector<std::string> unparsed;
};

// The default data directory: $XDG_DATA_HOME/trelvan, else ~/.local/share/trelvan; "" when
// neither is set to an absolute path.
std::string defaultDataDir();

// Parses argv into `out`. Returns -1 to go on, or the exit status to quit with (0 after
// --help/--version, 2 for an unknown option or a bad value, with a message on `err`).
int parseOptions(int argc, const char* const* argv, Options& out, std::ostream& outStream, std::ostream& err);

}  // namespace app
