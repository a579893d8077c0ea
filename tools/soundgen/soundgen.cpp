// soundgen: synthesises Trelvan's sound effects and music as mono 16-bit WAV files.
//
//   soundgen <output dir>
//
// Every sound is a function of fixed random seeds, so a run makes the same files again.
// Loops (rolling, wind, chain, music) are made seamless: noise loops cross-fade their tail
// into their head, rhythmic loops and tunes wrap their release tails around to the start.
// scripts/make-sounds runs this, then encodes the WAVs to Ogg Vorbis.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;  // Hz
constexpr double kPi = std::numbers::pi;
using Buf = std::vector<float>;

size_t frames(double seconds) { return size_t(seconds * kRate + 0.5); }

// ---- output -------------------------------------------------------------------------

void put16(FILE* f, uint32_t v) {
  std::fputc(int(v & 0xFF), f);
  std::fputc(int((v >> 8) & 0xFF), f);
}
void put32(FILE* f, uint32_t v) {
  put16(f, v & 0xFFFF);
  put16(f, v >> 16);
}

// Scales the buffer to `peak` of full scale (0.89 = -1 dBFS) and writes it.
bool writeWav(const std::string& path, Buf b, double peak = 0.89) {
  float m = 0;
  for (float v : b) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : b) v = float(v * peak / m);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  uint32_t bytes = uint32_t(b.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  put32(f, 36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 1);
  put16(f, 1);
  put32(f, kRate);
  put32(f, kRate * 2);
  put16(f, 2);
  put16(f, 16);
  std::fwrite("data", 1, 4, f);
  put32(f, bytes);
  for (float v : b) put16(f, uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
  bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

// ---- building blocks ---------------------------------------------------------------------

struct Rng {
  std::mt19937 g;
  explicit Rng(uint32_t seed) : g(seed) {}
  double uni(double a = 0, double b = 1) { return std::uniform_real_distribution<double>(a, b)(g); }
  double white() { return uni(-1, 1); }
};

// RBJ biquad; coefficients may be changed while running.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  void set(int kind, double hz, double q) {  // 0 lowpass, 1 highpass, 2 bandpass (0 dB peak)
    double w = 2 * kPi * std::clamp(hz, 10.0, kRate * 0.45) / kRate, c = std::cos(w), s = std::sin(w);
    double al = s / (2 * q), a0 = 1 + al;
    if (kind == 0)
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    else if (kind == 1)
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    else
      b0 = al, b1 = 0, b2 = -al;
    a1 = -2 * c;
    a2 = 1 - al;
    b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
  }
  double run(double x) {
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

Buf filtered(Buf b, int kind, double hz, double q) {
  Biquad f;
  f.set(kind, hz, q);
  for (float& v : b) v = float(f.run(v));
  return b;
}

// Pink noise (Paul Kellet's economy filter).
Buf pink(Rng& r, size_t n) {
  Buf out(n);
  double b0 = 0, b1 = 0, b2 = 0;
  for (auto& v : out) {
    double w = r.white();
    b0 = 0.99765 * b0 + w * 0.0990460;
    b1 = 0.96300 * b1 + w * 0.2965164;
    b2 = 0.57000 * b2 + w * 1.0526913;
    v = float((b0 + b1 + b2 + w * 0.1848) * 0.2);
  }
  return out;
}
Buf white(Rng& r, size_t n) {
  Buf out(n);
  for (auto& v : out) v = float(r.white());
  return out;
}

void mixAt(Buf& dst, const Buf& src, size_t at, double gain = 1) {
  for (size_t i = 0; i < src.size() && at + i < dst.size(); ++i) dst[at + i] += float(src[i] * gain);
}
// Adds src into a loop of dst.size() samples, wrapping what runs past the end.
void mixWrapped(Buf& dst, const Buf& src, size_t at, double gain = 1) {
  for (size_t i = 0; i < src.size(); ++i) dst[(at + i) % dst.size()] += float(src[i] * gain);
}

// A buffer of `length` that loops without a seam: y must be longer by `fade`; its last
// `fade` samples are cross-faded (equal power, for uncorrelated noise) into its first.
Buf loopify(const Buf& y, size_t length, size_t fade) {
  Buf out(y.begin(), y.begin() + long(length));
  for (size_t i = 0; i < fade; ++i) {
    double t = double(i) / fade, in = std::sin(t * kPi / 2), outg = std::cos(t * kPi / 2);
    out[i] = float(y[i] * in + y[length + i] * outg);
  }
  return out;
}

// Schroeder reverb. With `circular` the input is a loop: it is run twice and the second
// pass kept, so the tail of the end rings into the start.
Buf reverb(const Buf& in, double wet, double size = 1.0, bool circular = false) {
  const int combLen[4] = {1557, 1617, 1491, 1422}, apLen[2] = {225, 556};
  std::vector<Buf> comb(4), ap(2);
  for (int i = 0; i < 4; ++i) comb[i].assign(size_t(combLen[i] * size), 0);
  for (int i = 0; i < 2; ++i) ap[i].assign(size_t(apLen[i]), 0);
  size_t ci[4] = {}, ai[2] = {};
  double lp[4] = {};
  Buf out(in.size());
  for (int pass = 0; pass < (circular ? 2 : 1); ++pass) {
    for (size_t n = 0; n < in.size(); ++n) {
      double x = in[n] * 0.25, acc = 0;
      for (int i = 0; i < 4; ++i) {
        double y = comb[i][ci[i]];
        lp[i] = y * 0.7 + lp[i] * 0.3;  // damping
        comb[i][ci[i]] = float(x + lp[i] * 0.82);
        ci[i] = (ci[i] + 1) % comb[i].size();
        acc += y;
      }
      for (int i = 0; i < 2; ++i) {
        double d = ap[i][ai[i]];
        double y = -acc * 0.5 + d;
        ap[i][ai[i]] = float(acc + d * 0.5);
        ai[i] = (ai[i] + 1) % ap[i].size();
        acc = y;
      }
      out[n] = float(in[n] * (1 - wet) + acc * wet);
    }
  }
  return out;
}

double mtof(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12); }

// ---- effects ----------------------------------------------------------------------------

// Tyre on gravel: a low rumble of the tread plus a steady rain of small stone crackles.
Buf roll() {
  Rng r(11);
  const size_t L = frames(2.0), X = frames(0.25), N = L + X;
  Buf rumble = filtered(filtered(pink(r, N), 0, 500, 0.7), 1, 50, 0.7);
  Buf grit = filtered(filtered(white(r, N), 2, 2600, 0.8), 0, 6000, 0.7);
  Buf out(N);
  for (size_t i = 0; i < N; ++i) {
    // Slow wobble of the tread noise (tyre lugs), 9 Hz.
    double lug = 0.8 + 0.2 * std::sin(2 * kPi * 9 * double(i) / kRate);
    out[i] = float(rumble[i] * 1.6 * lug + grit[i] * 0.25);
  }
  // Crackles: short bursts of band-passed noise, about 90 per second, random loudness.
  Buf crackles(N);
  for (double t = 0; t < double(N) / kRate; t += r.uni(0.002, 0.02)) {
    size_t len = frames(r.uni(0.003, 0.012));
    double amp = std::pow(r.uni(), 2.5) * 1.2, hz = r.uni(1200, 4500);
    Buf burst(len);
    for (size_t i = 0; i < len; ++i) burst[i] = float(r.white() * amp * std::exp(-6.0 * double(i) / len));
    mixAt(crackles, filtered(burst, 2, hz, 1.5), frames(t));
  }
  for (size_t i = 0; i < N; ++i) out[i] += crackles[i];
  return loopify(out, L, X);
}

// Wind: noise through a resonant band-pass whose centre and loudness drift in gusts.
// The drift is periodic in the loop length, so only the noise needs the cross-fade.
Buf wind(uint32_t seed, double seconds, double lowHz, double highHz, double q, double gustDepth) {
  Rng r(seed);
  const size_t L = frames(seconds), X = frames(0.5), N = L + X;
  Buf src = pink(r, N);
  Biquad f, f2;
  Buf out(N);
  const double T = seconds;
  for (size_t i = 0; i < N; ++i) {
    double t = double(i) / kRate;
    double g = 0.5 + 0.3 * std::sin(2 * kPi * t / T) + 0.2 * std::sin(2 * kPi * 3 * t / T + 1.3);
    if (i % 32 == 0) {
      f.set(2, lowHz + (highHz - lowHz) * g, q);
      f2.set(2, (lowHz + (highHz - lowHz) * g) * 1.5, q * 1.5);
    }
    double v = f.run(src[i]) + 0.35 * f2.run(src[i]);
    out[i] = float(v * (1 - gustDepth + gustDepth * g));
  }
  return loopify(out, L, X);
}

// One metallic tick of a freewheel pawl.
Buf tick(Rng& r, double amp) {
  Buf b(frames(0.03));
  const double partials[3] = {3100, 4750, 6900};
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate, v = r.white() * 0.5 * std::exp(-t / 0.0015);
    for (int k = 0; k < 3; ++k)
      v += std::sin(2 * kPi * partials[k] * r.uni(0.99, 1.01) * t) * std::exp(-t / (0.006 / (k + 1)));
    b[i] = float(v * amp);
  }
  return b;
}

// Freewheel: 16 ticks per second, slightly uneven in loudness; one second loops.
Buf chain() {
  Rng r(23);
  Buf out(frames(1.0));
  for (int k = 0; k < 16; ++k) mixWrapped(out, tick(r, r.uni(0.6, 1.0)), frames(k / 16.0));
  // The chain's faint rattle underneath.
  Buf rattle = loopify(filtered(white(r, out.size() + frames(0.1)), 2, 5000, 2), out.size(), frames(0.1));
  for (size_t i = 0; i < out.size(); ++i) out[i] += rattle[i] * 0.08f;
  return out;
}

// A low body thud: a falling sine with a noise smack.
Buf thud(Rng& r, double hz, double decay) {
  Buf b(frames(decay * 6));
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate, f = hz * (0.5 + 0.5 * std::exp(-t / 0.04));
    phase += 2 * kPi * f / kRate;
    b[i] = float(std::sin(phase) * std::exp(-t / decay) + r.white() * 0.6 * std::exp(-t / 0.015));
  }
  return filtered(b, 0, 1800, 0.7);
}

// A clang of the bike frame: inharmonic partials, each with its own decay.
Buf clang(Rng& r, double base, double seconds) {
  Buf b(frames(seconds));
  const double ratio[5] = {1, 2.76, 5.40, 8.93, 13.3};
  double amp[5], ph[5];
  for (int k = 0; k < 5; ++k) amp[k] = r.uni(0.3, 1) / (k + 1), ph[k] = r.uni(0, 2 * kPi);
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate, v = 0;
    for (int k = 0; k < 5; ++k)
      v += amp[k] * std::sin(2 * kPi * base * ratio[k] * t + ph[k]) * std::exp(-t * (3 + 4 * k));
    b[i] = float(v * (1 - std::exp(-t / 0.001)));
  }
  return b;
}

// Debris: gravel bursts and small metal ticks thinning out over `seconds`.
void debris(Rng& r, Buf& out, size_t from, double seconds, double density, double metal) {
  for (double t = 0; t < seconds; t += r.uni(0.2, 1.0) / (density * std::exp(-2.5 * t / seconds) + 1)) {
    double fade = std::exp(-3 * t / seconds);
    if (r.uni() < metal) {
      mixAt(out, tick(r, 0.5 * fade * r.uni(0.3, 1)), from + frames(t));
    } else {
      Buf g(frames(r.uni(0.008, 0.03)));
      double amp = fade * r.uni(0.2, 0.9);
      for (size_t i = 0; i < g.size(); ++i) g[i] = float(r.white() * amp * std::exp(-5.0 * double(i) / g.size()));
      mixAt(out, filtered(g, 2, r.uni(800, 3500), 1.2), from + frames(t));
    }
  }
}

Buf crash(int kind) {
  Rng r(100 + uint32_t(kind));
  Buf out(frames(1.6));
  if (kind == 1) {  // heavy fall on the ground
    mixAt(out, thud(r, 85, 0.09), 0, 1.0);
    mixAt(out, thud(r, 60, 0.12), frames(0.11), 0.7);
    debris(r, out, frames(0.03), 1.0, 60, 0.15);
  } else if (kind == 2) {  // the bike hits hard and rings
    mixAt(out, thud(r, 110, 0.06), 0, 0.9);
    mixAt(out, clang(r, 310, 1.2), frames(0.005), 0.45);
    mixAt(out, clang(r, 470, 0.8), frames(0.16), 0.25);
    debris(r, out, frames(0.02), 0.9, 40, 0.5);
  } else {  // a slide through gravel ending in a thump
    Buf slide = filtered(pink(r, frames(0.7)), 2, 1500, 0.6);
    for (size_t i = 0; i < slide.size(); ++i) {
      double t = double(i) / slide.size();
      slide[i] *= float(std::sin(kPi * std::sqrt(t)) * 1.2);
    }
    mixAt(out, thud(r, 95, 0.07), 0, 0.8);
    mixAt(out, slide, frames(0.04), 1.0);
    mixAt(out, thud(r, 70, 0.1), frames(0.72), 0.9);
    debris(r, out, frames(0.05), 1.3, 50, 0.25);
  }
  return reverb(out, 0.12, 0.6);
}

// UI click: a tiny bright blip.
Buf click() {
  Rng r(5);
  Buf b(frames(0.06));
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    b[i] = float(std::sin(2 * kPi * 1900 * t) * std::exp(-t / 0.008) +
                 0.3 * std::sin(2 * kPi * 3800 * t) * std::exp(-t / 0.004) + r.white() * 0.3 * std::exp(-t / 0.0008));
  }
  return b;
}

// A bell-like note: a few partials with long, partial-dependent decays.
Buf bell(double hz, double seconds, double brightness) {
  Buf b(frames(seconds));
  const double ratio[4] = {1, 2.0, 3.01, 4.2};
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate, v = 0;
    for (int k = 0; k < 4; ++k)
      v += std::pow(brightness, k) * std::sin(2 * kPi * hz * ratio[k] * t) * std::exp(-t * (2.2 + 2.5 * k));
    b[i] = float(v * (1 - std::exp(-t / 0.002)));
  }
  return b;
}

// Checkpoint: a rising two-note chime.
Buf checkpoint() {
  Buf out(frames(1.4));
  mixAt(out, bell(mtof(84), 1.2, 0.5), 0);             // C6
  mixAt(out, bell(mtof(91), 1.2, 0.5), frames(0.12));  // G6
  return reverb(out, 0.25);
}

// A brass-like note: a band-limited sawtooth through a lowpass that opens with the attack.
Buf brass(double hz, double seconds) {
  Buf b(frames(seconds + 0.3));
  Biquad f;
  double ph[3] = {0, 0.3, 0.6};
  const double det[3] = {1, 1.004, 0.996};
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double env = std::min(1.0, t / 0.03) *
                 (t < seconds ? 1 - 0.2 * std::min(1.0, t / 0.3) : 0.8 * std::exp(-(t - seconds) / 0.08));
    double v = 0;
    for (int k = 0; k < 3; ++k) {
      ph[k] += hz * det[k] / kRate;
      ph[k] -= std::floor(ph[k]);
      v += 2 * ph[k] - 1;
    }
    if (i % 16 == 0) f.set(0, hz * (1.5 + 5 * env), 0.9);
    b[i] = float(f.run(v / 3) * env);
  }
  return b;
}

// Finish: a short fanfare, G C E G and a held C major chord.
Buf finish() {
  Buf out(frames(3.0));
  const double notes[4] = {67, 72, 76, 79};
  for (int k = 0; k < 4; ++k) mixAt(out, brass(mtof(notes[k]), 0.13), frames(0.15 * k), 0.8);
  for (double n : {72.0, 76.0, 79.0, 84.0}) mixAt(out, brass(mtof(n), 1.4), frames(0.62), 0.45);
  mixAt(out, bell(mtof(96), 1.8, 0.4), frames(0.62), 0.25);
  return reverb(out, 0.25);
}

// Drink: three gulps, each a rising resonant bloop with a wet click.
Buf drink() {
  Rng r(31);
  Buf out(frames(1.3));
  for (int k = 0; k < 3; ++k) {
    Buf g(frames(0.14));
    double phase = 0;
    for (size_t i = 0; i < g.size(); ++i) {
      double t = double(i) / kRate, f = 140 + 320 * t / 0.14;
      phase += 2 * kPi * f / kRate;
      double env = std::sin(kPi * std::min(1.0, t / 0.14));
      g[i] = float((std::sin(phase) + 0.3 * std::sin(2 * phase)) * env * env + r.white() * 0.4 * std::exp(-t / 0.004));
    }
    mixAt(out, filtered(g, 0, 1500, 0.8), frames(0.05 + 0.38 * k), 1 - 0.15 * k);
  }
  // A satisfied breath out at the end.
  Buf ahh = filtered(filtered(pink(r, frames(0.3)), 2, 900, 1.5), 0, 3000, 0.7);
  for (size_t i = 0; i < ahh.size(); ++i) ahh[i] *= float(std::sin(kPi * double(i) / ahh.size()) * 0.6);
  mixAt(out, ahh, frames(0.98));
  return out;
}

// Exhausted: panting, breaths in and out through two formant bands, slowing down.
Buf exhausted() {
  Rng r(41);
  Buf out(frames(2.6));
  double t = 0.02;
  for (int k = 0; k < 6; ++k) {
    bool in = k % 2 == 1;
    double len = in ? 0.16 : 0.24;
    Buf n = pink(r, frames(len));
    Buf a = filtered(n, 2, in ? 1300 : 900, 3), b = filtered(n, 2, in ? 2600 : 2200, 4);
    Buf breath(n.size());
    for (size_t i = 0; i < n.size(); ++i) {
      double u = double(i) / n.size(), env = std::pow(std::sin(kPi * std::pow(u, in ? 0.6 : 0.35)), 2);
      // A hint of voice on the out-breath: a low hum under the air.
      double voice = in ? 0 : 0.15 * std::sin(2 * kPi * 150 * double(i) / kRate) * env;
      breath[i] = float((a[i] + 0.6 * b[i]) * env * (in ? 0.7 : 1.0) + voice);
    }
    mixAt(out, breath, frames(t));
    t += len + (in ? 0.1 : 0.06) + 0.02 * k;
  }
  return filtered(out, 1, 200, 0.7);
}

// ---- music ------------------------------------------------------------------------------

struct Song {
  double bpm;
  Buf buf;  // one loop
  double beat() const { return 60.0 / bpm; }
  size_t at(double beats) const { return frames(beats * beat()); }
  void add(const Buf& note, double beats, double gain) { mixWrapped(buf, note, at(beats), gain); }
};

// Electric-piano-like note: two-operator FM with a decaying index.
Buf epiano(double hz, double seconds) {
  Buf b(frames(seconds + 0.6));
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate, idx = 1.8 * std::exp(-t / 0.25);
    double env = std::exp(-t / 1.2) * (t < seconds ? 1 : std::exp(-(t - seconds) / 0.12)) * std::min(1.0, t / 0.004);
    b[i] = float(std::sin(2 * kPi * hz * t + idx * std::sin(2 * kPi * hz * 2 * t)) * env);
  }
  return b;
}

// Soft pad: detuned sawtooths, lowpassed, slow attack and release.
Buf pad(double hz, double seconds, double cutoff) {
  Buf b(frames(seconds + 1.0));
  double ph[4] = {0, 0.25, 0.5, 0.75};
  const double det[4] = {1, 1.003, 0.997, 2.001};
  Biquad f;
  f.set(0, cutoff, 0.7);
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double env = std::min(1.0, t / 0.6) * (t < seconds ? 1 : std::exp(-(t - seconds) / 0.35));
    double v = 0;
    for (int k = 0; k < 4; ++k) {
      ph[k] += hz * det[k] / kRate;
      ph[k] -= std::floor(ph[k]);
      v += (2 * ph[k] - 1) * (k == 3 ? 0.3 : 1);
    }
    b[i] = float(f.run(v) * env * 0.3);
  }
  return b;
}

// Bass: a sine with a little second harmonic and a plucked envelope.
Buf bass(double hz, double seconds) {
  Buf b(frames(seconds + 0.05));
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double env = std::min(1.0, t / 0.005) * std::exp(-t / 0.6) * (t < seconds ? 1 : std::exp(-(t - seconds) / 0.02));
    b[i] = float((std::sin(2 * kPi * hz * t) + 0.25 * std::sin(4 * kPi * hz * t)) * env);
  }
  return b;
}

// Pluck lead: a square wave through a closing lowpass.
Buf pluck(double hz, double seconds) {
  Buf b(frames(seconds + 0.15));
  Biquad f;
  double ph = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.35) * (t < seconds ? 1 : std::exp(-(t - seconds) / 0.05));
    ph += hz / kRate;
    ph -= std::floor(ph);
    if (i % 16 == 0) f.set(0, hz * (1.2 + 8 * std::exp(-t / 0.08)), 1.0);
    b[i] = float(f.run(ph < 0.5 ? 1.0 : -1.0) * env);
  }
  return b;
}

Buf kick() {
  Buf b(frames(0.35));
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate, f = 50 + 110 * std::exp(-t / 0.03);
    phase += 2 * kPi * f / kRate;
    b[i] = float(std::sin(phase) * std::exp(-t / 0.12));
  }
  return b;
}
Buf snare(Rng& r) {
  Buf b(frames(0.25));
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    b[i] = float(r.white() * 0.7 * std::exp(-t / 0.05) + std::sin(2 * kPi * 190 * t) * 0.5 * std::exp(-t / 0.04));
  }
  return filtered(b, 1, 150, 0.7);
}
Buf hat(Rng& r, double decay) {
  Buf b(frames(decay * 5));
  for (size_t i = 0; i < b.size(); ++i) b[i] = float(r.white() * std::exp(-double(i) / kRate / decay));
  return filtered(b, 1, 7000, 0.7);
}

// Menu: calm, 80 bpm, 8 bars (24 s). Cmaj7 Am7 Fmaj7 G6, twice; the second time with a
// simple piano melody on top.
Buf menuMusic() {
  Song s{80, Buf(frames(24.0))};
  const int roots[4] = {48, 45, 41, 43};
  const int chords[4][4] = {{60, 64, 67, 71}, {57, 60, 64, 67}, {57, 60, 65, 69}, {55, 59, 62, 64}};
  const int arp[8] = {0, 1, 2, 3, 2, 1, 2, 3};
  for (int bar = 0; bar < 8; ++bar) {
    int c = bar % 4;
    double b0 = bar * 4.0;
    for (int n : chords[c]) s.add(pad(mtof(n), 4 * s.beat(), 1400), b0, 0.22);
    s.add(bass(mtof(roots[c]), 1.8 * s.beat()), b0, 0.55);
    s.add(bass(mtof(roots[c] + 7), 0.9 * s.beat()), b0 + 2.5, 0.35);
    for (int k = 0; k < 8; ++k) s.add(epiano(mtof(chords[c][arp[k]] + 12), 0.45 * s.beat()), b0 + k * 0.5, 0.16);
  }
  // Melody in bars 5-8: (beat offset from bar 4, midi, beats).
  const double melody[][3] = {{0, 76, 1.5}, {1.5, 74, 0.5}, {2, 72, 2},  {4, 72, 1.5},  {5.5, 71, 0.5},  {6, 69, 2},
                              {8, 69, 1},   {9, 72, 1},     {10, 77, 2}, {12, 76, 1.5}, {13.5, 74, 0.5}, {14, 71, 2}};
  for (auto& m : melody) s.add(epiano(mtof(m[1] + 12), m[2] * s.beat()), 16 + m[0], 0.3);
  return reverb(s.buf, 0.3, 1.3, true);
}

// Level: upbeat, 120 bpm, 12 bars (24 s). Am F C G; drums throughout, lead from bar 5.
Buf levelMusic() {
  Song s{120, Buf(frames(24.0))};
  Rng r(77);
  const int roots[4] = {45, 41, 48, 43};
  const int chords[4][3] = {{69, 72, 76}, {69, 72, 77}, {67, 72, 76}, {67, 71, 74}};
  Buf k = kick(), sn = snare(r), hc = hat(r, 0.02), ho = hat(r, 0.08);
  for (int bar = 0; bar < 12; ++bar) {
    int c = bar % 4;
    double b0 = bar * 4.0;
    for (int beat = 0; beat < 4; ++beat) {
      s.add(k, b0 + beat, 0.9);
      if (beat % 2 == 1) s.add(sn, b0 + beat, 0.5);
      s.add(hc, b0 + beat, 0.12);
      s.add(beat == 3 ? ho : hc, b0 + beat + 0.5, 0.2);
    }
    if (bar % 4 == 3) s.add(sn, b0 + 3.75, 0.3);  // a fill into the next phrase
    // Driving eighth-note bass with an octave jump.
    for (int e = 0; e < 8; ++e) s.add(bass(mtof(roots[c] + (e % 4 == 3 ? 12 : 0)), 0.4 * s.beat()), b0 + e * 0.5, 0.45);
    // Off-beat chord stabs.
    for (int e = 0; e < 4; ++e)
      for (int n : chords[c]) s.add(pluck(mtof(n - 12), 0.3 * s.beat()), b0 + e + 0.5, 0.07);
  }
  // Lead, bars 5-12: a four-bar phrase played twice, the second an octave up at the end.
  const double phrase[][3] = {{0, 76, 0.5},   {0.5, 76, 0.5}, {1, 79, 1},   {2, 81, 1},     {3, 79, 0.5},
                              {3.5, 76, 0.5}, {4, 77, 1},     {5, 76, 0.5}, {5.5, 74, 0.5}, {6, 72, 1.5},
                              {8, 72, 0.5},   {8.5, 74, 0.5}, {9, 76, 1},   {10, 79, 1},    {11, 76, 1},
                              {12, 74, 1},    {13, 71, 1},    {14, 74, 1},  {15, 71, 1}};
  for (int rep = 0; rep < 2; ++rep)
    for (auto& p : phrase)
      s.add(pluck(mtof(p[1] + (rep == 1 && p[0] >= 12 ? 12 : 0)), p[2] * s.beat()), 16 + rep * 16 + p[0], 0.2);
  return reverb(s.buf, 0.15, 1.0, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen <output dir>\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Item {
    const char* name;
    std::function<Buf()> make;
    double peak;  // of full scale: loops that play together sit lower
  };
  const Item items[] = {
      {"roll", roll, 0.7},
      {"wind_low", [] { return wind(51, 4.0, 250, 700, 1.2, 0.5); }, 0.7},
      {"wind_high", [] { return wind(52, 4.0, 1400, 2600, 6, 0.7); }, 0.6},
      {"chain", chain, 0.6},
      {"crash1", [] { return crash(1); }, 0.89},
      {"crash2", [] { return crash(2); }, 0.89},
      {"crash3", [] { return crash(3); }, 0.89},
      {"click", click, 0.7},
      {"checkpoint", checkpoint, 0.8},
      {"finish", finish, 0.85},
      {"drink", drink, 0.8},
      {"exhausted", exhausted, 0.8},
      {"music_menu", menuMusic, 0.8},
      {"music_level", levelMusic, 0.8},
  };
  for (const Item& it : items) {
    std::string path = dir + "/" + it.name + ".wav";
    if (!writeWav(path, it.make(), it.peak)) {
      std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
