// Preference store costs: in-memory reads (behaviours read some keys every frame) and durable
// writes (each one an SQLite commit with an fsync of the log).
//
// The store lives in a fresh directory under $TMPDIR (default /tmp); point TMPDIR at the
// storage you want measured, since the write figure is the fsync latency of that device.

#include "platform/prefs/prefs.h"

#include <benchmark/benchmark.h>

#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The store of a played installation: the fixed keys plus the numbered families.
std::vector<std::string> gameKeys() {
  std::vector<std::string> keys = {"ilkBas", "Slow",    "sens",        "quality",    "money",
                                   "dil",    "kontrol", "check",       "vib",        "music",
                                   "sound",  "icecek",  "secilenRenk", "acilanAdam", "rateshowed"};
  for (int n = 1; n <= 21; ++n) keys.push_back("Level" + std::to_string(n));
  for (int n = 0; n < 8; ++n) keys.push_back("adam" + std::to_string(n));
  for (int n = 0; n < 8; ++n) keys.push_back("bisikletRenk" + std::to_string(n));
  return keys;
}

using StoreDir = testsupport::TempDir;

std::unique_ptr<platform::Prefs> openFilled(const StoreDir& dir, benchmark::State& state) {
  std::string error;
  auto prefs = platform::Prefs::open(dir.path(), error);
  if (!prefs) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  int n = 0;
  for (const auto& key : gameKeys()) prefs->setInt(key, ++n);
  prefs->setFloat("olum", 61.25f);
  return prefs;
}

void BM_PrefsGetInt(benchmark::State& state) {
  StoreDir dir;
  auto prefs = openFilled(dir, state);
  if (!prefs) return;
  const auto keys = gameKeys();
  std::vector<std::string_view> views(keys.begin(), keys.end());
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prefs->getInt(views[k]));
    if (++k == views.size()) k = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsGetInt);

void BM_PrefsGetIntAbsent(benchmark::State& state) {
  StoreDir dir;
  auto prefs = openFilled(dir, state);
  if (!prefs) return;
  std::vector<std::string> keys;
  for (int n = 22; n < 60; ++n) keys.push_back("Level" + std::to_string(n));
  std::vector<std::string_view> views(keys.begin(), keys.end());
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prefs->getInt(views[k]));
    if (++k == views.size()) k = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsGetIntAbsent);

// Every write changes the value, so every write is a real commit.
void BM_PrefsSetInt(benchmark::State& state) {
  StoreDir dir;
  auto prefs = openFilled(dir, state);
  if (!prefs) return;
  int32_t value = 0;
  for (auto _ : state) prefs->setInt("money", ++value);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsSetInt)->Unit(benchmark::kMicrosecond)->UseRealTime();  // the fsync wait is not CPU time

// Rewriting the stored value (a settings button applying its choice again) costs no commit.
void BM_PrefsSetIntUnchanged(benchmark::State& state) {
  StoreDir dir;
  auto prefs = openFilled(dir, state);
  if (!prefs) return;
  for (auto _ : state) prefs->setInt("money", 250);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsSetIntUnchanged);

}  // namespace

BENCHMARK_MAIN();
