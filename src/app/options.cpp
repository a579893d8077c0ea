/*
 * Turns the command line into a filled Options record or an exit status. The parser writes
 * straight into the caller's record; the code after it settles what the parser's checks leave
 * open: whether an option was given at all, the form of HOST:PORT, and values that are present but
 * empty. The data directory comes last, because the environment is consulted only when no
 * directory was given. Text goes to the two streams passed in, so the caller decides where
 * messages end up.
 */
#include "app/options.h"

#include "runfile/run_file.h"

#include <CLI/CLI.hpp>

#include "cli/number_checks.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

#ifndef TRELVAN_VERSION
// Used when the build defines no version. run_record.cpp has the same fallback, so --version and
// recorded runs name the same game.
#define TRELVAN_VERSION "0.0.0"
#endif

namespace app {

// The leading slash is the whole test, so an empty or relative XDG_DATA_HOME is passed over: with
// "data" there and HOME=/home/me the result is /home/me/.local/share/trelvan.
std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::string(x) + "/trelvan";
  if (const char* h = std::getenv("HOME"); h && *h == '/') return std::string(h) + "/.local/share/trelvan";
  return "";
}

int parseOptions(int argc, const char* const* argv, Options& out, std::ostream& os, std::ostream& err) {
  CLI::App cli{"Trelvan: a downhill bicycle game.", "trelvan"};
  // The second line: runs recorded by a build of another simulation version do not replay here.
  const std::string version = std::string("trelvan ") + TRELVAN_VERSION + "\nsimulation version " +
                              std::to_string(runfile::kSimulationVersion);
  cli.set_version_flag("--version", version);
  // A plain double for the parser to fill; it is copied to the optional field only if the option
  // was given, so that field stays unset otherwise.
  double frameTime = 0;
  cli.add_flag("--headless", out.headless, "Run without a window and without a sound device");
  cli.add_option("--frames", out.frames, "Run N frames, then quit with status 0")
      ->check(checks::kWholeNumber)
      ->check(CLI::Range(int64_t(1), int64_t(1) << 40));
  cli.add_option("--scene", out.scene, "Start in scene N (0..22) or a named scene");
  auto* ft = cli.add_option("--fixed-frame-time", frameTime, "Every frame lasts S seconds of unscaled time")
                 ->check(checks::kNumber)
                 ->check(CLI::Range(1e-4, 1.0));
  auto* realClock = cli.add_flag("--real-clock", out.realClock,
                                 "A headless run follows the real clock, as fast as it can (frames otherwise last 1/60 s)");
  realClock->excludes(ft);
  auto* dataDir = cli.add_option("--data-dir", out.dataDir, "Where the preferences and all player data live");
  cli.add_flag("--dump-prefs", out.dumpPrefs, "Print every stored preference, then quit");
  cli.add_option("--dump-scene", out.dumpScene, "At quit, write the live scene tree as JSON to FILE");
  cli.add_option("--screenshot", out.screenshot, "At quit (see --frames), save the frame as PNG to FILE");
  auto* audioOut = cli.add_option("--audio-out", out.audioOut,
                                  "Write what the player would hear to FILE.wav (16-bit stereo, 44.1 kHz), in place "
                                  "of the sound device");
  auto* autopilot = cli.add_option("--autopilot", out.autopilotRider,
                                   "Ride by itself and print a ride report at quit: as a machine (the default) or "
                                   "as a human player")
                        ->expected(0, 1)
                        ->default_str("machine")
                        ->check(CLI::IsMember({"machine", "human"}));
  cli.add_option("--rider-seed", out.riderSeed, "Which of the human rider's runs (default 1)")
      ->check(CLI::Range(uint32_t(0), uint32_t(1000000)));
  auto* services = cli.add_option("--services", out.services,
                                  "The game-services server, HOST:PORT (without it: 127.0.0.1:7777, started in "
                                  "the background when none answers)");
  cli.add_option("--input-script", out.inputScript, "Play the steps of FILE as a simulated player (see the README)");
  cli.add_flag("--ads-fail", out.adsFail, "Every advert fails to load (the game must not need them)");
  cli.add_option("--ads-delay", out.adsDelay, "Seconds of real time an advert takes to load (default 1)")
      ->check(checks::kNumber)
      ->check(CLI::Range(0.0, 600.0));
  cli.add_option("--show-advert", out.showAdvert,
                 "At start, ask for an interstitial, the banner or the rating dialog, as the game does")
      ->check(CLI::IsMember({"interstitial", "banner", "rating"}));
  cli.add_option("--record", out.record, "Write the level run of this launch (the last one) to FILE");
  cli.add_option("--replay", out.replay, "Play the run recorded in FILE back (with --headless: print its ride line)");
  // Help and version requests arrive as exceptions derived from ParseError, so their handlers must
  // stand before the general one; behind it, --help would end with status 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    os << cli.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    os << version << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "trelvan: " << e.what() << "\n"
        << "Run 'trelvan --help' for the options.\n";
    return 2;
  }
  // The rider's name has a default, so only the count tells whether the autopilot was asked for.
  out.autopilot = autopilot->count() > 0;
  if (out.autopilotRider.empty()) out.autopilotRider = "machine";
  if (ft->count() > 0) {
    // Comparisons with NaN are false, so a range test alone can let it through; it must not become
    // a frame length.
    if (!std::isfinite(frameTime)) {
      err << "trelvan: --fixed-frame-time: " << frameTime << " is not a number of seconds\n";
      return 2;
    }
    out.fixedFrameTime = frameTime;
  }
  if (services->count() > 0) {
    // Splits at the last colon, so a host may contain colons itself. "localhost:7777" gives port
    // "7777"; ":7777" and "localhost:" are refused. The limit of five digits is tested before
    // std::stoi, which therefore sees 99999 at most and cannot overflow.
    const auto colon = out.services.rfind(':');
    const std::string port = colon == std::string::npos ? "" : out.services.substr(colon + 1);
    if (colon == std::string::npos || colon == 0 || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 || std::stoi(port) > 65535) {
      err << "trelvan: --services: give HOST:PORT, not \"" << out.services << "\"\n";
      return 2;
    }
    out.servicesGiven = true;
  }
  // Empty is also this field's default, so once parsing is over the option would look as if it had
  // never been given.
  if (audioOut->count() > 0 && out.audioOut.empty()) {
    err << "trelvan: --audio-out: the value is empty; give the WAV file to write\n";
    return 2;
  }
  // An empty value names no directory: it must not fall back to the player's own store.
  if (dataDir->count() > 0 && out.dataDir.empty()) {
    err << "trelvan: --data-dir: the value is empty; give the directory of the preferences\n";
    return 2;
  }
  if (out.dataDir.empty()) out.dataDir = defaultDataDir();
  // Without HOME (or XDG_DATA_HOME) there is no default: a directory relative to wherever the
  // game was started would be a different store every time.
  if (out.dataDir.empty()) {
    err << "trelvan: no data directory: HOME is not set to an absolute path; give one with --data-dir\n";
    return 2;
  }
  // Negative, because main quits with any status of 0 or more.
  return -1;
}

}  // namespace app
