// trelvan-services: the game-services server (sign-in, friends, rooms and their relay,
// leaderboards). Logs one line per event to stderr; never logs a secret.

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/number_checks.h"

#include "services/enet_host.h"
#include "services/secrets.h"
#include "services/server.h"
#include "services/pg_store.h"
#include "services/sqlite_store.h"
#include "platform/log/log.h"

namespace {

constexpr const char* kDefaultConfig = "/etc/trelvan/services.conf";

// Set by the signal handler and read by the main loop; the handler does nothing else, as little is
// allowed inside one.
std::atomic<bool> gStop{false};
void onSignal(int) { gStop = true; }

void logLine(const std::string& line) { platform::log::write(platform::log::Level::Info, "trelvan-services", line); }
void logError(const std::string& line) { platform::log::write(platform::log::Level::Error, "trelvan-services", line); }

// Board identifiers, one per line, each optionally followed by its floor and ceiling in
// milliseconds ("CgkIt9rv3lYQEAIQ01 20000 900000"); blank lines and lines starting with '#' are
// skipped.
bool readBoards(const std::string& path, services::ServerSettings& settings, std::string& error) {
  // Fills settings.boards in file order, and settings.boardRanges for the lines that give a range.
  // On failure settings may be partly filled, and main() quits.
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the board list " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string id;
    if (!(fields >> id) || id[0] == '#') continue;
    settings.boards.push_back(id);
    long long floor = 0, ceiling = 0;
    // An ID alone is listed without an entry in boardRanges.
    if (!(fields >> floor)) continue;
    // A floor without a ceiling takes the general one: "X 20000" is stored as 20000 to
    // settings.scoreRange.ceiling, and a floor above that is refused below.
    if (!(fields >> ceiling)) ceiling = settings.scoreRange.ceiling;
    std::string extra;
    // A reversed range such as "X 900000 20000" is an error, as is a fourth field.
    if (floor < 0 || ceiling < floor || (fields >> extra)) {
      error = path + " line " + std::to_string(number) + ": want ID [FLOOR_MS [CEILING_MS]] with 0 <= floor <= ceiling";
      return false;
    }
    settings.boardRanges[id] = {floor, ceiling};
  }
  // An empty settings.boards stands for the built-in boards, so without this test a file of
  // comments alone would silently select those.
  if (settings.boards.empty()) {
    error = "the board list " + path + " names no board";
    return false;
  }
  return true;
}

}  // namespace

// Starts in order: options, board list, libsodium, store, network host, then the loop until a
// signal or the idle limit. Exits with 2 for bad options or a bad board list, 1 when something
// cannot start, and 0 after a normal stop, --help or --version.
int main(int argc, char** argv) {
  CLI::App app{"trelvan-services: sign-in, friends, rooms and leaderboards for Trelvan"};
  std::string listen = "127.0.0.1:7777";
  std::string db = "trelvan-services.sqlite3";
  std::string boardsFile;
  double idleExit = 0;
  double rateLimit = 400;
  size_t maxPlayers = 4000;
  // Some options write straight into these two, whose member defaults then show in --help. Values
  // kept in locals, such as maxPlayers and signInDeadline, are copied or converted further down,
  // before the server is built.
  services::HostLimits limits;
  services::ServerSettings settings;
  double signInDeadline = 5;
  app.add_option("--listen", listen, "address and port to listen on, HOST:PORT")->capture_default_str();
  app.add_option("--db", db,
                 "the SQLite database file (created when missing), or a PostgreSQL database as "
                 "postgresql://USER@HOST/NAME")->capture_default_str();
  app.add_option("--boards", boardsFile,
                 "file with the leaderboard identifiers, one per line, each optionally followed by its floor and ceiling in "
                 "milliseconds (default: CgkIt9rv3lYQEAIQ01 to CgkIt9rv3lYQEAIQ22, the levels' and the race track's, "
                 "5000 to 3600000)");
  app.add_option("--idle-exit", idleExit, "stop after this many seconds without players (0: never)")
      ->check(checks::kNumber)
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--rate-limit", rateLimit,
                 "packets per second and player on each channel: unreliable ones above it are dropped, a "
                 "client sending reliable ones faster is disconnected")
      ->check(checks::kNumber)
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  // 4095 is the most peers an ENet host takes: its peer ids have 12 bits, with the highest value
  // reserved.
  app.add_option("--max-players", maxPlayers, "simultaneous connections, 1 to 4095")
      ->check(checks::kWholeNumber)
      ->check(CLI::Range(1, 4095))
      ->capture_default_str();
  app.add_option("--peers-per-address", limits.peersPerAddress,
                 "connections at once from one IP address, handshakes included")
      ->check(CLI::Range(1, 4095))
      ->capture_default_str();
  app.add_option("--connects-per-second", limits.connectsPerSecond,
                 "connection attempts per second from one IP address")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--sign-in-deadline", signInDeadline, "seconds a connection has to sign in before it is closed")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--max-unsigned", settings.maxUnsigned, "connections without a session at once")
      ->check(CLI::Range(1, 4095))
      ->capture_default_str();
  app.add_option("--sign-ups-per-hour", settings.signUpsPerHour,
                 "accounts one IP address may sign up an hour (as many at once)")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  // The lower bound stays above the largest message that enet_host.h names, 1401 bytes, so no
  // setting can shut out a regular message.
  app.add_option("--max-packet", limits.maxPacketBytes, "the largest packet taken, in bytes")
      ->check(CLI::Range(1500, 1 << 20))
      ->capture_default_str();
  // Every option can come from a config file as well, one "name = value" a line ("#" starts a
  // comment); the command line wins over the file. A missing default file is no error, but a
  // file named by --config must exist, and a name the command line lacks is refused.
  app.set_config("--config", kDefaultConfig, "read options from this file, NAME = VALUE per line")
      ->capture_default_str();
  app.allow_config_extras(CLI::config_extras_mode::error);
  app.set_version_flag("--version", std::string("trelvan-services ") + TRELVAN_VERSION, "print the version and quit");
  // The help and version requests derive from ParseError in CLI11, so they are caught first;
  // otherwise asking for help would exit with 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Prints the message; its own exit code is dropped in favour of 2, as for the other bad
    // arguments.
    app.exit(e);
    return 2;
  }

  std::string host, error;
  uint16_t port = 0;
  if (!services::parseHostPort(listen, host, port)) {
    platform::log::error("trelvan-services", "--listen wants HOST:PORT, got \"%s\"", listen.c_str());
    return 2;
  }
  if (!boardsFile.empty() && !readBoards(boardsFile, settings, error)) {
    logError(error);
    return 2;
  }
  if (!services::initSecrets()) {
    logError("libsodium cannot start (no random source)");
    return 1;
  }
  std::unique_ptr<services::Store> store;
  // Only the two PostgreSQL URL prefixes select PgStore; any other text is taken as a SQLite file
  // name.
  if (services::PgStore::isAddress(db))
    store = services::PgStore::open(db, error);
  else
    store = services::SqliteStore::open(db, error);
  if (!store) {
    logError(error);
    return 1;
  }
  limits.maxPeers = maxPlayers;
  auto net = services::EnetHost::listen(host, port, limits, error);
  if (!net) {
    logError(error);
    return 1;
  }
  net->setLog(logLine);
  // Fractions count: 2.5 s becomes 2500 ms.
  settings.signInDeadlineMs = static_cast<int64_t>(signInDeadline * 1000);
  settings.rateLimit = rateLimit;
  settings.log = logLine;
  // Declared after store and net, and so destroyed before the two objects it works through.
  services::Server server(*store, *net, settings);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // describe() names host, port, database and user only, so a password in the address does not
  // reach the log.
  logLine("listening on " + host + ":" + std::to_string(port) + ", database " +
          (services::PgStore::isAddress(db) ? services::PgStore::describe(db) : db) + ", " +
          std::to_string(settings.boards.empty() ? services::Server::defaultBoards().size() : settings.boards.size()) + " boards");

  using Clock = std::chrono::steady_clock;
  // Starting at now makes the idle limit count from the start too, so a server nobody joins also
  // stops.
  auto lastPlayer = Clock::now();
  while (!gStop) {
    // The wait of at most 50 ms bounds how late a signal or the idle limit is noticed.
    net->poll(server, 50);
    if (server.playersOnline() > 0) {
      lastPlayer = Clock::now();
    } else if (idleExit > 0 && Clock::now() - lastPlayer > std::chrono::duration<double>(idleExit)) {
      logLine("no players for " + std::to_string(static_cast<long>(idleExit)) + " s; stopping");
      break;
    }
  }
  const auto& d = server.drops();
  logLine("stopped; relayed " + std::to_string(server.relayed()) + " messages, dropped " + std::to_string(d.total()) +
          " packets (" + std::to_string(d.reliable) + " reliable), closed " + std::to_string(server.closed().total()) +
          " connections (" + std::to_string(server.closed().flooded) + " for a reliable flood), refused " +
          std::to_string(net->drops().total()) + " connection attempts");
  return 0;
}
