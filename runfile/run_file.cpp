/*
 * Turns a recorded Run into bytes and back, and saves or loads those bytes as a file. The payload
 * holds the starting state, a table of object names, the frames and the ghost track, behind a
 * short header with its length and checksum. Frames are stored as changes from the frame before,
 * so encode and decode carry the same running state and must visit fields in the same order. On
 * reading, the header is checked first, then a Reader that remembers its first failure walks the
 * payload, and decode returns a Run only if nothing failed. writeFile and readFile wrap the two
 * with disk access.
 */
#include "runfile/run_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace runfile {

namespace {

constexpr char kMagic[4] = {'T', 'R', 'V', 'R'};
// decode accepts exactly this number, so any change to the payload's layout needs a new one, or
// older files would be read with the wrong fields.
constexpr uint16_t kFormatVersion = 2;
// Magic, format, simulation version, payload length and checksum: 18 bytes. encode writes them in
// this order and decode takes the payload to start right after them.
constexpr size_t kHeaderSize = 4 + 2 + 4 + 4 + 4;
// Limits a reader holds a file to (well above what a run needs: 600 s at 1000 frames per
// second), so that a hostile length never allocates much.
constexpr uint64_t kMaxPrefs = 1024, kMaxNames = 4096, kMaxKeys = 64, kMaxPointers = 16, kMaxActions = 64;
constexpr uint64_t kMaxString = 512;
constexpr uint64_t kMaxSamples = 1u << 16;
constexpr size_t kMaxPayload = 64u << 20;

// One byte opens each frame. Bits 0 and 1 choose how the frame time is stored, bits 2 and 3 hold
// the step count, and bits 4 to 6 say which optional parts follow. kStepsShift is a bit position,
// not a flag, though it equals kDtMicros. Bit 7 is unassigned and decode rejects it.
enum FrameFlag : uint8_t {
  kDtExact = 1, kDtMicros = 2, kStepsShift = 2, kStepsMask = 3 << 2, kScale = 1 << 4, kInput = 1 << 5,
  kActions = 1 << 6
};
// Which parts of the input follow in a delta. A set bit means that part is stored whole, not as a
// difference.
enum InputFlag : uint8_t { kKeys = 1, kGamepad = 2, kScript = 4, kAccel = 8, kPointers = 16 };

// The common reflected CRC-32, worked out bit by bit without a table. The inner mask is all ones
// when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

struct Writer {
  std::vector<uint8_t> out;
  void u8(uint8_t v) { out.push_back(v); }
  void le(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02. Zero still takes one byte.
  void varint(uint64_t v) {
    while (v >= 0x80) {
      out.push_back(uint8_t(v | 0x80));
      v >>= 7;
    }
    out.push_back(uint8_t(v));
  }
  // Interleaves the signs so that small changes either way stay short as varints: 0, -1, 1, -2
  // become 0, 1, 2, 3.
  void zigzag(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
  void f32(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    le(b, 4);
  }
  void f64(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    le(b, 8);
  }
  void str(const std::string& s) {
    varint(s.size());
    out.insert(out.end(), s.begin(), s.end());
  }
};

// Reads from borrowed memory, which must outlive it. After a failure each later read yields zero
// or an empty text without moving on, so callers can read several fields and test ok afterwards.
struct Reader {
  Reader(const uint8_t* data, size_t size) : p(data), n(size) {}
  const uint8_t* p;
  size_t n, at = 0;
  bool ok = true;
  std::string why;
  // Keeps only the first reason, since later failures are mere consequences of it. Returns false
  // so that need() can pass it straight on.
  bool fail(const char* w) {
    if (ok) why = w;
    ok = false;
    return false;
  }
  // The subtraction cannot wrap, because at moves only after this check and so never passes n.
  bool need(size_t k) { return (ok && n - at >= k) || fail("the file ends early"); }
  uint8_t u8() { return need(1) ? p[at++] : 0; }
  uint64_t le(int bytes) {
    if (!need(size_t(bytes))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(p[at++]) << (8 * i);
    return v;
  }
  uint64_t varint() {
    uint64_t v = 0;
    // At most ten bytes are taken (shifts 0 to 63). A tenth byte that still has its top bit set is
    // an error.
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = u8();
      if (!ok) return 0;
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    fail("a number runs on too long");
    return 0;
  }
  // Gives 0 on failure, so a caller can pass the result to resize() or use it as a loop bound
  // without checking ok first.
  uint64_t count(uint64_t max, const char* what) {
    const uint64_t v = varint();
    if (v > max) fail(what);
    return ok ? v : 0;
  }
  int64_t zigzag() {
    const uint64_t v = varint();
    // Undoes the writer's mapping: 3 gives 1 ^ -1, which is -2, and 4 gives 2 ^ 0, which is 2.
    return int64_t(v >> 1) ^ -int64_t(v & 1);
  }
  float f32() {
    const uint32_t b = uint32_t(le(4));
    float f;
    std::memcpy(&f, &b, 4);
    return f;
  }
  double f64() {
    const uint64_t b = le(8);
    double d;
    std::memcpy(&d, &b, 8);
    return d;
  }
  std::string str() {
    const uint64_t len = count(kMaxString, "a text is too long");
    if (!need(len)) return {};
    std::string s(reinterpret_cast<const char*>(p + at), size_t(len));
    at += size_t(len);
    return s;
  }
};

// Writes a mask byte, then the changed parts in the order of the tests below. readInputDelta must
// read them in that same order. The float arrays are compared byte by byte, so even a change from
// 0.0 to -0.0 is recorded.
void writeInputDelta(Writer& w, const InputState& now, const InputState& before) {
  uint8_t mask = 0;
  if (now.keysHeld != before.keysHeld) mask |= kKeys;
  if (std::memcmp(now.gamepad, before.gamepad, sizeof now.gamepad)) mask |= kGamepad;
  if (std::memcmp(now.script, before.script, sizeof now.script)) mask |= kScript;
  if (std::memcmp(now.accel, before.accel, sizeof now.accel) || now.accelSensor != before.accelSensor) mask |= kAccel;
  if (now.pointers != before.pointers) mask |= kPointers;
  w.u8(mask);
  if (mask & kKeys) {
    w.varint(now.keysHeld.size());
    for (uint8_t k : now.keysHeld) w.u8(k);
  }
  if (mask & kGamepad) w.f32(now.gamepad[0]), w.f32(now.gamepad[1]);
  if (mask & kScript) w.f32(now.script[0]), w.f32(now.script[1]);
  if (mask & kAccel) {
    for (float a : now.accel) w.f32(a);
    w.u8(now.accelSensor);
  }
  if (mask & kPointers) {
    w.varint(now.pointers.size());
    for (const PointerState& ps : now.pointers) {
      w.zigzag(ps.id);
      w.f32(ps.x);
      w.f32(ps.y);
      w.u8(ps.down);
    }
  }
}

// The state passed in must already hold the previous frame's input, because parts whose bit is
// clear are left as they are.
void readInputDelta(Reader& r, InputState& s) {
  const uint8_t mask = r.u8();
  if (mask & ~uint8_t(kKeys | kGamepad | kScript | kAccel | kPointers)) r.fail("an input change of an unknown kind");
  if (mask & kKeys) {
    s.keysHeld.resize(size_t(r.count(kMaxKeys, "too many keys held")));
    for (auto& k : s.keysHeld) k = r.u8();
  }
  if (mask & kGamepad) s.gamepad[0] = r.f32(), s.gamepad[1] = r.f32();
  if (mask & kScript) s.script[0] = r.f32(), s.script[1] = r.f32();
  if (mask & kAccel) {
    for (float& a : s.accel) a = r.f32();
    s.accelSensor = r.u8() != 0;
  }
  if (mask & kPointers) {
    s.pointers.resize(size_t(r.count(kMaxPointers, "too many pointers")));
    for (auto& ps : s.pointers) {
      ps.id = int32_t(r.zigzag());
      ps.x = r.f32();
      ps.y = r.f32();
      ps.down = r.u8() != 0;
    }
  }
}

// Decides whether a name index follows an action's kind byte. encode and decode both ask it, so
// changing the set changes the file format.
bool namedAction(Action::Kind k) { return k == Action::Press || k == Action::Release || k == Action::Tap; }

}  // namespace

std::vector<uint8_t> encode(const Run& run) {
  Writer w;
  w.str(run.gameVersion);
  w.zigzag(run.scene);
  w.zigzag(run.rider);
  w.zigzag(run.colour);
  w.f64(run.clock.time);
  w.f64(run.clock.fixedTime);
  w.f64(run.clock.unscaledTime);
  w.f32(run.clock.timeScale);
  w.f32(run.clock.fixedDeltaTime);
  w.le(run.clock.frameCount, 8);
  w.varint(run.prefs.size());
  for (const Pref& p : run.prefs) {
    w.str(p.key);
    w.u8(p.isFloat);
    if (p.isFloat)
      w.f32(p.f);
    else
      w.le(uint32_t(p.i), 4);
  }
  w.str(run.rideLine);
  w.u8(run.finished);
  w.le(run.finishMs, 4);
  // The object names the actions use, once each.
  std::map<std::string, uint64_t> index;
  std::vector<std::string> names;
  // emplace succeeds only for a name not met before, and the size taken before the push is that
  // name's position in the list. Actions on A, B, A give A = 0 and B = 1.
  for (const Frame& f : run.frames)
    for (const Action& a : f.actions)
      if (namedAction(a.kind) && index.emplace(a.name, names.size()).second) names.push_back(a.name);
  w.varint(names.size());
  for (const auto& n : names) w.str(n);
  w.varint(run.frames.size());
  // The state before the first frame. decode starts from the same three values; if they differed,
  // a first frame that stores no change would come back wrong.
  double dt = 0;
  float scale = run.clock.timeScale;
  InputState input;
  for (const Frame& f : run.frames) {
    uint8_t flags = 0;
    const long long us = std::llround(f.dt * 1e6);
    // Whole microseconds are used only when decode's own product gives back the identical double.
    // A frame of 1/60 s rounds to 16667 us, which is not the same value, so its eight raw bytes
    // are kept. An unchanged time stores nothing.
    if (f.dt != dt) flags |= (us >= 0 && double(us) * 1e-6 == f.dt) ? kDtMicros : kDtExact;
    flags |= uint8_t(std::min<uint32_t>(f.steps, 3) << kStepsShift);
    if (f.timeScale != scale) flags |= kScale;
    if (!(f.input == input)) flags |= kInput;
    if (!f.actions.empty()) flags |= kActions;
    w.u8(flags);
    if (flags & kDtExact) w.f64(f.dt);
    if (flags & kDtMicros) w.varint(uint64_t(us));
    // The two flag bits hold 0, 1 or 2 directly, and 3 means the full count follows: 5 steps set
    // the bits to 3 and then write 5.
    if (f.steps >= 3) w.varint(f.steps);
    if (flags & kScale) w.f32(f.timeScale);
    if (flags & kInput) writeInputDelta(w, f.input, input);
    if (flags & kActions) {
      w.varint(f.actions.size());
      for (const Action& a : f.actions) {
        w.u8(a.kind);
        if (namedAction(a.kind)) w.varint(index[a.name]);
      }
    }
    dt = f.dt;
    scale = f.timeScale;
    input = f.input;
  }
  // The ghost's poses: the run timer in ms and the position in cm as changes from the sample
  // before, the rotation's parts in 1/32767ths.
  w.varint(run.track.size());
  int64_t ms = 0, cm[3] = {0, 0, 0};
  for (const GhostSample& g : run.track) {
    // Each value is rounded from the original and then subtracted from the last rounded one, so
    // rounding errors do not add up along the track. Positions 1.004 and 1.008 become 100 and 101,
    // stored as 100 and 1.
    const int64_t t = std::llround(double(g.timer) * 1000);
    w.zigzag(t - ms);
    ms = t;
    for (int i = 0; i < 3; ++i) {
      const int64_t c = std::llround(double(g.pos[i]) * 100);
      w.zigzag(c - cm[i]);
      cm[i] = c;
    }
    // The clamp keeps the scaled value within -32767 to 32767, so it fits the signed 16-bit field.
    for (float q : g.rot) w.le(uint16_t(int16_t(std::lround(std::clamp(q, -1.0f, 1.0f) * 32767))), 2);
  }
  // The header comes last in the work because it needs the finished payload's length and checksum.
  Writer file;
  file.out.insert(file.out.end(), kMagic, kMagic + 4);
  file.le(kFormatVersion, 2);
  file.le(run.simulationVersion, 4);
  file.le(w.out.size(), 4);
  file.le(crc32(w.out.data(), w.out.size()), 4);
  file.out.insert(file.out.end(), w.out.begin(), w.out.end());
  return file.out;
}

// On failure returns nullopt with the reason in error; on success error is left untouched. The
// simulation version is handed back without being compared here.
std::optional<Run> decode(const uint8_t* data, size_t size, std::string& error) {
  if (size < 4 || std::memcmp(data, kMagic, 4) != 0) {
    error = "not a Trelvan run";
    return std::nullopt;
  }
  Reader h{data, size};
  h.at = 4;
  const uint16_t format = uint16_t(h.le(2));
  Run run;
  run.simulationVersion = uint32_t(h.le(4));
  const uint32_t length = uint32_t(h.le(4));
  const uint32_t crc = uint32_t(h.le(4));
  if (!h.ok) {
    error = "the file ends early";
    return std::nullopt;
  }
  // Tested before length and checksum, so a file of another format is reported as such and not as
  // damaged.
  if (format != kFormatVersion) {
    error = "a run file of format " + std::to_string(format) + " (this game reads format " +
            std::to_string(kFormatVersion) + ")";
    return std::nullopt;
  }
  // The header was read in full, so size is at least kHeaderSize and the subtraction cannot wrap.
  // The exact match also keeps the checksum below within the buffer.
  if (length > kMaxPayload || size - kHeaderSize != length) {
    error = size - kHeaderSize < length ? "the file ends early" : "the file's length does not match its header";
    return std::nullopt;
  }
  const uint8_t* payload = data + kHeaderSize;
  if (crc32(payload, length) != crc) {
    error = "the file is damaged (its checksum does not match)";
    return std::nullopt;
  }
  Reader r{payload, length};
  run.gameVersion = r.str();
  run.scene = int32_t(r.zigzag());
  run.rider = int32_t(r.zigzag());
  run.colour = int32_t(r.zigzag());
  run.clock.time = r.f64();
  run.clock.fixedTime = r.f64();
  run.clock.unscaledTime = r.f64();
  run.clock.timeScale = r.f32();
  run.clock.fixedDeltaTime = r.f32();
  run.clock.frameCount = r.le(8);
  run.prefs.resize(size_t(r.count(kMaxPrefs, "too many preferences")));
  for (Pref& p : run.prefs) {
    p.key = r.str();
    p.isFloat = r.u8() != 0;
    if (p.isFloat)
      p.f = r.f32();
    else
      p.i = int32_t(uint32_t(r.le(4)));
  }
  run.rideLine = r.str();
  run.finished = r.u8() != 0;
  run.finishMs = uint32_t(r.le(4));
  std::vector<std::string> names(size_t(r.count(kMaxNames, "too many object names")));
  for (auto& n : names) n = r.str();
  const uint64_t frames = r.count(kMaxFrames, "too many frames");
  // Each frame takes at least its flags byte: a count beyond the bytes left is a lie.
  if (r.ok && frames > r.n - r.at) r.fail("the file ends early");
  // Reserved only after the count has been held against the bytes left, so the file's own size
  // bounds the allocation.
  if (r.ok) run.frames.reserve(size_t(frames));
  double dt = 0;
  float scale = run.clock.timeScale;
  InputState input;
  for (uint64_t i = 0; i < frames && r.ok; ++i) {
    Frame f;
    const uint8_t flags = r.u8();
    if (flags & 0x80) r.fail("a frame of an unknown kind");
    if ((flags & kDtExact) && (flags & kDtMicros)) r.fail("a frame with two frame times");
    f.dt = dt;
    if (flags & kDtExact) f.dt = r.f64();
    if (flags & kDtMicros) f.dt = double(r.varint()) * 1e-6;
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too. The
    // time scale below is tested the same way.
    if (!(f.dt >= 0 && f.dt <= 1)) r.fail("a frame time out of range");
    f.steps = (flags & kStepsMask) >> kStepsShift;
    if (f.steps == 3) f.steps = uint32_t(r.count(1000, "a frame with too many physics steps"));
    f.timeScale = (flags & kScale) ? r.f32() : scale;
    if (!(f.timeScale >= 0 && f.timeScale < 100)) r.fail("a time scale out of range");
    f.input = input;
    if (flags & kInput) readInputDelta(r, f.input);
    if (flags & kActions) {
      f.actions.resize(size_t(r.count(kMaxActions, "too many actions in a frame")));
      for (Action& a : f.actions) {
        const uint8_t k = r.u8();
        if (k >= Action::kCount) {
          r.fail("an action of an unknown kind");
          break;
        }
        a.kind = Action::Kind(k);
        if (namedAction(a.kind)) {
          const uint64_t n = r.varint();
          // With an empty name table every index is refused here.
          if (n >= names.size()) {
            r.fail("an action names no object");
            break;
          }
          a.name = names[size_t(n)];
        }
      }
    }
    // Carried over before f is moved into the list, since its input may be empty afterwards.
    dt = f.dt;
    scale = f.timeScale;
    input = f.input;
    run.frames.push_back(std::move(f));
  }
  run.track.resize(size_t(r.count(kMaxSamples, "too many ghost samples")));
  int64_t ms = 0, cm[3] = {0, 0, 0};
  for (GhostSample& g : run.track) {
    ms += r.zigzag();
    g.timer = float(double(ms) / 1000);
    for (int i = 0; i < 3; ++i) {
      cm[i] += r.zigzag();
      g.pos[i] = float(double(cm[i]) / 100);
    }
    for (float& q : g.rot) q = float(int16_t(uint16_t(r.le(2)))) / 32767.0f;
    // Stops at the first failure, as the remaining samples would only be filled from zero reads.
    if (!r.ok) break;
  }
  // A payload must be used up exactly; leftover bytes mean that writer and reader disagree about
  // the layout.
  if (r.ok && r.at != r.n) r.fail("bytes after the last ghost sample");
  if (!r.ok) {
    error = "the file is damaged (" + r.why + ")";
    return std::nullopt;
  }
  return run;
}

// Writes to a neighbouring temporary file and renames it over the target, so a failed write leaves
// an existing file at path as it was. On failure it tries to remove the temporary file and returns
// false with the reason in error.
bool writeFile(const std::string& path, const Run& run, std::string& error) {
  const std::vector<uint8_t> bytes = encode(run);
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Pushes buffered bytes out now, so that a write error shows in the stream's state before it
    // is tested.
    out.flush();
    if (!out) {
      error = "cannot write " + tmp;
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  // The stream's scope has ended by now, so the temporary file is closed before it is renamed.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    // The message is built before remove() reuses ec and overwrites the rename's error.
    error = "cannot write " + path + ": " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<Run> readFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  if (bytes.size() > kHeaderSize + kMaxPayload) {
    error = path + ": not a Trelvan run (too large)";
    return std::nullopt;
  }
  auto run = decode(bytes.data(), bytes.size(), error);
  // decode's reason does not name the file, so the path is put in front.
  if (!run) error = path + ": " + error;
  return run;
}

}  // namespace runfile
