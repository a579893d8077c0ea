#pragma once
// A recorded level run: what the simulation read, frame by frame, so that the same build
// rides it again bit for bit. The byte layout is in runfile/README.md. Plain bytes, no engine:
// the game and the server read and write it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runfile {

// Bumped whenever a change can alter how a recorded run comes out: physics, riding, the
// level builder or table, the fixed step. tests/runs/ holds recordings whose outcome CI checks
// against this value (tests/runs/README.md says what to do when one fails).
inline constexpr uint32_t kSimulationVersion = 2;

// A preference as the run found it at its start.
struct Pref {
  std::string key;
  bool isFloat = false;
  int32_t i = 0;
  float f = 0;
};

// Input state after the frame's feeders ran, as the behaviours read it.
struct PointerState {
  int32_t id = 0;
  float x = 0, y = 0;
  bool down = false;
  bool operator==(const PointerState&) const = default;
};
struct InputState {
  std::vector<uint8_t> keysHeld;           // key codes held, ascending
  float gamepad[2]{}, script[2]{};         // Horizontal, Vertical per source
  float accel[3]{0, 0, -1};                // g
  bool accelSensor = false;
  std::vector<PointerState> pointers;
  bool operator==(const InputState&) const = default;
};

// A call that reaches the game without going through the input state (the autopilot's presses
// of the riding controls, a script's press, release and tap), in the order made.
struct Action {
  enum Kind : uint8_t {
    Ileri, IleriKalk, Geri, GeriKalk, Sol, SolKalk, Sag, SagKalk,  // riding controls, before the frame
    Press, Release, Tap,                                             // by object name, in the input phase
    kCount
  };
  Kind kind = Ileri;
  std::string name;  // Press, Release, Tap
  bool operator==(const Action&) const = default;
};

struct Frame {
  double dt = 0;            // unscaled frame time, s
  float timeScale = 1;      // at the frame's start (checked on replay)
  uint32_t steps = 0;       // physics steps the frame ran (checked on replay)
  InputState input;
  std::vector<Action> actions;
};

// The engine's clock when the level's first frame began, so that the fixed steps fall on the
// same frames as in the recorded run.
struct Clock {
  double time = 0, fixedTime = 0, unscaledTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  uint64_t frameCount = 0;
};

// Where the bicycle was, by run timer (s), a few times a second from the countdown's go: what
// a ghost of the run shows. Written in centimetres and 1/32767ths of a quaternion's parts.
struct GhostSample {
  float timer = 0;
  float pos[3]{};
  float rot[4]{0, 0, 0, 1};  // x, y, z, w
};
inline constexpr float kGhostSampleInterval = 0.1f;  // s of run timer between samples

struct Run {
  uint32_t simulationVersion = kSimulationVersion;
  std::string gameVersion;
  int32_t scene = 0;   // 1..21 levels, 22 the race track
  int32_t rider = 0;   // the rider and colour in use (also among the prefs)
  int32_t colour = 0;
  Clock clock;
  std::vector<Pref> prefs;
  std::vector<Frame> frames;
  // The outcome as recorded: the ride line, whether the finish was crossed and the run timer
  // there in milliseconds (0 without a finish).
  std::string rideLine;
  bool finished = false;
  uint32_t finishMs = 0;
  std::vector<GhostSample> track;
};

// The file of a level's best run in the data directory.
inline std::string bestRunFileName(int scene) { return "best-run-" + std::to_string(scene) + ".trvr"; }

// The most frames a file holds (a reader refuses more): 4.8 hours at 60 frames a second.
inline constexpr uint64_t kMaxFrames = 1u << 20;

std::vector<uint8_t> encode(const Run& run);
// Reads a run; nullopt with a message in `error` for a truncated, damaged or foreign file. A
// run of another simulation version decodes (its version is in the result): refusing it is the
// caller's choice, naming both versions.
std::optional<Run> decode(const uint8_t* data, size_t size, std::string& error);

// Files. write() is atomic: a temporary beside the file, flushed, then renamed over it.
bool writeFile(const std::string& path, const Run& run, std::string& error);
std::optional<Run> readFile(const std::string& path, std::string& error);

}  // namespace runfile
