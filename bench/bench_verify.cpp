// What a re-ride of a recorded run costs: the golden runs of tests/runs/ (level 1 from start to
// finish, level 21's first 60 s after the countdown) replayed headless through the game's own
// session, as a verifier re-rides a reported run, checked against the recorded ride line.
// Reports the CPU time per 60 s of riding as `cpu_ms_per_60s` (target: 30 ms or less), and,
// for a pool of worker processes (`workers`), the verifications per second of wall time
// (`verifications_per_s`).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "runfile/run_file.h"

#ifndef TRELVAN_SOURCE_DIR
#define TRELVAN_SOURCE_DIR "."
#endif

namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string golden(const char* name) { return std::string(TRELVAN_SOURCE_DIR) + "/tests/runs/" + name; }

// Seconds of riding in a run: the frames after the 9 s countdown, at their time scale.
double ridingSeconds(const std::string& path) {
  std::string error;
  auto run = runfile::readFile(path, error);
  if (!run) return 0;
  double t = 0;
  for (const auto& f : run->frames) t += f.dt * f.timeScale;
  return t > 9 ? t - 9 : 0;
}

// The ride lines the replays print go nowhere while measured.
struct Quiet {
  int saved;
  Quiet() {
    std::fflush(stdout);
    saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Quiet() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

int verify(const std::string& path) {
  app::Options options;
  options.headless = true;
  options.replay = path;
  return app::run(options, nullptr);
}

void reRide(benchmark::State& state, const char* name) {
  const std::string path = golden(name);
  const double riding = ridingSeconds(path);
  if (riding <= 0) {
    state.SkipWithError("no golden run (tests/runs/)");
    return;
  }
  double cpu = 0;
  {
    Quiet quiet;
    for (auto _ : state) {
      const double c0 = threadCpuSeconds();
      const int status = verify(path);
      cpu += threadCpuSeconds() - c0;
      if (status != 0) {
        state.SkipWithError("the run did not ride as recorded");
        break;
      }
    }
  }
  const double n = double(state.iterations());
  state.counters["riding_s"] = riding;
  state.counters["cpu_ms_per_run"] = cpu * 1e3 / n;
  state.counters["cpu_ms_per_60s"] = cpu * 1e3 / n / riding * 60;
}
void BM_VerifyLevel1(benchmark::State& state) { reRide(state, "level1-autopilot.trvr"); }
BENCHMARK(BM_VerifyLevel1)->Unit(benchmark::kMillisecond);
void BM_VerifyLevel21(benchmark::State& state) { reRide(state, "level21-autopilot.trvr"); }
BENCHMARK(BM_VerifyLevel21)->Unit(benchmark::kMillisecond);

// `workers` processes, each re-riding level 1's run `kEach` times; verifications per second of
// wall time for the whole pool.
void BM_WorkerPool(benchmark::State& state) {
  const int workers = int(state.range(0));
  constexpr int kEach = 4;
  const std::string path = golden("level1-autopilot.trvr");
  double wall = 0;
  int done = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int w = 0; w < workers; ++w) {
      if (fork() == 0) {
        Quiet quiet;
        int bad = 0;
        for (int i = 0; i < kEach; ++i) bad += verify(path) != 0;
        _exit(bad ? 1 : 0);
      }
    }
    bool ok = true;
    for (int w = 0; w < workers; ++w) {
      int status = 0;
      wait(&status);
      ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
      state.SkipWithError("a worker's run did not ride as recorded");
      break;
    }
    done += workers * kEach;
  }
  state.counters["workers"] = workers;
  state.counters["verifications_per_s"] = wall > 0 ? done / wall : 0;
}
BENCHMARK(BM_WorkerPool)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
