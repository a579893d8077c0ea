// The weekly top-3 query of one board holding N scores (default 1 million), as the main menu
// asks for it every two seconds: the store's query alone, and the whole request through the
// server (decode, query, encode). Prints p50, p99 and max in microseconds. On SQLite (a file in
// a temporary folder) by default; --db names an empty PostgreSQL database instead
// (scripts/bench-scores-postgresql starts a throwaway cluster for it).
//   build/bench/bench_scores [--scores N] [--queries Q] [--db postgresql://...]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "protocol/messages.h"
#include "services/fake_transport.h"
#include "platform/services/device_key.h"
#include "services/secrets.h"
#include "services/server.h"
#include "services/spans.h"
#include "services/pg_store.h"
#include "services/sqlite_store.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double p50, p99, max;
};

Figures summarise(std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back()};
}

}  // namespace

int main(int argc, char** argv) {
  long scores = 1000000, queries = 20000;
  std::string db;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--scores")) scores = std::atol(argv[i + 1]);
    if (!std::strcmp(argv[i], "--queries")) queries = std::atol(argv[i + 1]);
    if (!std::strcmp(argv[i], "--db")) db = argv[i + 1];
  }
  if (scores < 1 || queries < 1) {
    std::fprintf(stderr, "usage: bench_scores [--scores N] [--queries Q] [--db postgresql://...]\n");
    return 2;
  }
  services::initSecrets();
  testsupport::TempDir dir;
  std::string error;
  // A file, as the server runs (WAL, synchronous=FULL), not an in-memory database.
  std::unique_ptr<services::Store> store;
  if (db.empty())
    store = services::SqliteStore::open((dir.path() / "scores.sqlite3").string(), error);
  else
    store = services::PgStore::open(db, error);
  if (!store) {
    std::fprintf(stderr, "bench_scores: %s\n", error.c_str());
    return 1;
  }
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const int64_t weekStart = services::spanStart(protocol::TimeSpan::Weekly, now);
  // Reports spread over the last four weeks by a quarter as many players, times 30 s to 10 min.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int64_t> value(30000, 600000), age(0, 28 * 86400);
  std::uniform_int_distribution<uint64_t> player(1, static_cast<uint64_t>(std::max(1L, scores / 4)));
  const auto fillStart = Clock::now();
  std::vector<services::ScoreReport> batch;
  for (long done = 0; done < scores;) {
    batch.clear();
    for (; done < scores && batch.size() < 50000; ++done) {
      const int64_t t = now - age(rng);
      batch.push_back(
          {player(rng),
           value(rng),
           t,
           {services::spanStart(protocol::TimeSpan::Daily, t), services::spanStart(protocol::TimeSpan::Weekly, t), 0}});
    }
    store->submitMany("CgkIt9rv3lYQEAIQ01", batch);
  }
  const double fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();

  std::vector<double> storeUs, serverUs;
  for (long q = 0; q < queries; ++q) {
    const auto t0 = Clock::now();
    const auto top = store->top("CgkIt9rv3lYQEAIQ01", protocol::TimeSpan::Weekly, weekStart, 3, std::nullopt);
    storeUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (top.size() != 3) {
      std::fprintf(stderr, "bench_scores: the week holds %zu rows\n", top.size());
      return 1;
    }
  }
  testsupport::FakeTransport net;
  services::ServerSettings settings;
  settings.clock = [now] { return now; };
  settings.rateLimit = 1e9;  // the benchmark asks faster than a player may
  services::Server server(*store, net, settings);
  server.onConnect(0);
  protocol::Secret secret{};
  secret.fill(5);
  const auto challenge = net.take<protocol::Challenge>(0);
  server.onPacket(0, 0,
                  protocol::encode(protocol::Register{1, "Bencher", platform::devicePublicKey(secret),
                                                      platform::signSignIn(secret, challenge.at(0).nonce, 0)}),
                  0);
  const auto request = protocol::encode(
      protocol::LoadScores{2, "CgkIt9rv3lYQEAIQ01", 3, protocol::Collection::Public, protocol::TimeSpan::Weekly});
  for (long q = 0; q < queries; ++q) {
    net.sent.clear();
    const auto t0 = Clock::now();
    server.onPacket(0, 0, request, q);  // q ms apart: under the rate limit
    serverUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (net.take<protocol::ScoreList>(0).size() != 1) {
      std::fprintf(stderr, "bench_scores: the server did not answer\n");
      return 1;
    }
  }
  const Figures s = summarise(storeUs), r = summarise(serverUs);
  std::printf("%s: board of %ld scores (filled in %.1f s), %ld weekly top-3 queries\n",
              db.empty() ? "SQLite" : "PostgreSQL", scores, fillSeconds, queries);
  std::printf("store query:    p50 %.1f us  p99 %.1f us  max %.1f us\n", s.p50, s.p99, s.max);
  std::printf("server request: p50 %.1f us  p99 %.1f us  max %.1f us   (target p99 < 1000 us)\n", r.p50, r.p99, r.max);
  return 0;
}
