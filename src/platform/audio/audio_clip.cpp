#include "platform/audio/audio_clip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

// Largest sound file read, in bytes: far above any shipped clip (the longest, a 30 s
// mono tune, is well under 1 MiB), low enough that a corrupt size cannot exhaust memory.
constexpr uintmax_t kMaxFileBytes = 64u << 20;

bool fail(std::string* error, const std::string& name, const std::string& why) {
  if (error) *error = name + ": " + why;
  return false;
}

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int16_t toInt16(double v) {
  if (!(v == v)) return 0;  // NaN in a float file
  double s = std::lround(v * 32767.0);
  if (s > 32767) s = 32767;
  if (s < -32768) s = -32768;
  return int16_t(s);
}

// Mixes interleaved frames of `channels` channels down to stereo (odd channels left, even
// right) so that every clip is mono or stereo.
std::vector<int16_t> toStereo(const std::vector<int16_t>& in, int channels) {
  std::vector<int16_t> out;
  size_t frames = in.size() / size_t(channels);
  out.reserve(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    int l = 0, r = 0, nl = 0, nr = 0;
    for (int c = 0; c < channels; ++c) {
      if (c % 2 == 0)
        l += in[f * channels + c], ++nl;
      else
        r += in[f * channels + c], ++nr;
    }
    out.push_back(int16_t(l / nl));
    out.push_back(int16_t(r / nr));
  }
  return out;
}

struct Pcm {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> samples;
};

bool decodeWav(const std::vector<uint8_t>& b, const std::string& name, Pcm& out, std::string* error) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return fail(error, name, "not a RIFF/WAVE file");
  int format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataBytes = 0;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint8_t* h = b.data() + pos;
    size_t size = le32(h + 4);
    size_t body = pos + 8;
    size_t avail = b.size() - body;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size < 16 || size > avail) return fail(error, name, "truncated format chunk");
      format = le16(h + 8);
      channels = le16(h + 10);
      rate = le32(h + 12);
      blockAlign = le16(h + 20);
      bits = le16(h + 22);
      // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of the sub-format GUID.
      if (format == 0xFFFE) {
        if (size < 40) return fail(error, name, "truncated extensible format chunk");
        format = le16(h + 8 + 24);
      }
    } else if (std::memcmp(h, "data", 4) == 0) {
      data = h + 8;
      // A writer that was stopped early leaves 0 or a too-large size: take what is there.
      dataBytes = (size == 0 || size > avail) ? avail : size;
      break;
    }
    if (size > avail) break;
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!channels) return fail(error, name, "no format chunk");
  if (!data) return fail(error, name, "no data chunk");
  if (rate < unsigned(AudioClip::kMinRate) || rate > unsigned(AudioClip::kMaxRate))
    return fail(error, name, "sample rate " + std::to_string(rate) + " Hz out of range");
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == 3 && bits == 32;
  if (!pcm && !flt)
    return fail(error, name,
                "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bit");
  if (channels < 1 || channels > 8 || blockAlign != channels * bits / 8) return fail(error, name, "bad channel layout");
  size_t count = dataBytes / size_t(blockAlign) * size_t(channels);
  std::vector<int16_t> s(count);
  const int bytes = bits / 8;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + i * bytes;
    if (flt) {
      float v;
      uint32_t u = le32(p);
      std::memcpy(&v, &u, 4);
      s[i] = toInt16(v);
    } else if (bits == 8) {
      s[i] = int16_t((int(p[0]) - 128) << 8);
    } else if (bits == 16) {
      s[i] = int16_t(le16(p));
    } else {
      s[i] = int16_t(le16(p + bytes - 2));  // the top 16 bits of 24 or 32
    }
  }
  out.channels = channels;
  out.rate = int(rate);
  out.samples = std::move(s);
  return true;
}

// Longest clip decoded, in samples (all channels): 10 minutes of stereo at 48 kHz. A damaged
// header can claim any length; this bounds the memory one clip may take (about 55 MiB).
constexpr size_t kMaxSamples = size_t(10) * 60 * 48000 * 2;

// The bytes of an Ogg file, read by libvorbisfile through these callbacks.
struct OggMemory {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};
size_t oggRead(void* dst, size_t size, size_t count, void* source) {
  auto& m = *static_cast<OggMemory*>(source);
  const size_t want = size * count;
  const size_t n = std::min(want, m.bytes->size() - m.pos);
  if (n > 0) std::memcpy(dst, m.bytes->data() + m.pos, n);
  m.pos += n;
  return size ? n / size : 0;
}

// Whether the file ends with a whole Ogg page that closes its stream (the end-of-stream flag):
// a file cut short ends inside a page, or after one that does not close the stream, and the
// decoder would otherwise play the first part of it without a word.
bool endsWithFinalPage(const std::vector<uint8_t>& b) {
  constexpr size_t kHeader = 27;      // bytes before the segment table
  constexpr size_t kMaxPage = 65307;  // header + 255 segments of 255 bytes + the table
  const size_t from = b.size() > kMaxPage ? b.size() - kMaxPage : 0;
  for (size_t at = b.size() >= kHeader ? b.size() - kHeader : 0;; --at) {
    if (std::memcmp(b.data() + at, "OggS", 4) == 0 && at + kHeader <= b.size()) {
      const size_t segments = b[at + 26];
      if (at + kHeader + segments <= b.size()) {
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += b[at + kHeader + i];
        if (at + kHeader + segments + body == b.size()) return (b[at + 5] & 0x04) != 0;
      }
    }
    if (at == from) return false;
  }
}

const char* vorbisError(long code) {
  switch (code) {
    case OV_HOLE:
      return "damaged: data missing in the stream";
    case OV_EBADLINK:
      return "damaged: a broken link in the stream";
    case OV_EREAD:
      return "cannot read the stream";
    case OV_ENOTVORBIS:
      return "not a Vorbis stream";
    case OV_EBADHEADER:
      return "damaged Vorbis header";
    case OV_EVERSION:
      return "unsupported Vorbis version";
    case OV_EFAULT:
      return "the Vorbis decoder failed";
    default:
      return "damaged Ogg Vorbis stream";
  }
}

// Decodes with libvorbisfile, Xiph's reference decoder. Any damage (a hole in the data, a
// broken link, a stream that changes its layout or ends early) is an error: the clip is not
// half played.
bool decodeOgg(const std::vector<uint8_t>& b, const std::string& name, Pcm& out, std::string* error) {
  OggMemory memory{&b};
  OggVorbis_File vf;
  // Read as a stream, front to back, without seeking: all a clip needs, and it keeps out the
  // bisection over a seekable file's links, which leaks on some damaged files (libvorbisfile
  // 1.3.7).
  const ov_callbacks callbacks{oggRead, nullptr, nullptr, nullptr};
  if (const int rc = ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks); rc < 0)
    return fail(error, name, std::string("Ogg Vorbis: ") + vorbisError(rc));
  struct Close {
    OggVorbis_File* vf;
    ~Close() { ov_clear(vf); }
  } close{&vf};
  const vorbis_info* info = ov_info(&vf, -1);
  if (!info || info->channels < 1 || info->channels > 8 || info->rate < AudioClip::kMinRate ||
      info->rate > AudioClip::kMaxRate)
    return fail(error, name, "unsupported Ogg Vorbis layout");
  const int channels = info->channels;
  const long rate = info->rate;
  std::vector<int16_t> samples;
  char buffer[8192];
  for (;;) {
    int section = 0;
    const long got = ov_read(&vf, buffer, sizeof buffer, /*bigendianp=*/0, /*word=*/2, /*sgned=*/1, &section);
    if (got == 0) break;
    if (got < 0) return fail(error, name, std::string("Ogg Vorbis: ") + vorbisError(got));
    const vorbis_info* now = ov_info(&vf, section);
    if (!now || now->channels != channels || now->rate != rate)
      return fail(error, name, "Ogg Vorbis: damaged: the stream changes its channels or rate");
    if (samples.size() + size_t(got) / 2 > kMaxSamples) return fail(error, name, "Ogg Vorbis: longer than 10 minutes");
    const size_t at = samples.size();
    samples.resize(at + size_t(got) / 2);
    std::memcpy(samples.data() + at, buffer, size_t(got) / 2 * 2);
  }
  if (!endsWithFinalPage(b)) return fail(error, name, "Ogg Vorbis: truncated: the stream ends early");
  if (samples.size() % size_t(channels) != 0) return fail(error, name, "Ogg Vorbis: damaged: a partial frame");
  out.channels = channels;
  out.rate = int(rate);
  out.samples = std::move(samples);
  return true;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int channels, int sampleRate,
                                                  std::vector<int16_t> samples) {
  if (channels < 1 || channels > 2 || sampleRate < kMinRate || sampleRate > kMaxRate) return nullptr;
  if (samples.size() % size_t(channels) != 0) return nullptr;
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), channels, sampleRate, std::move(samples)));
}

std::shared_ptr<AudioClip> AudioClip::decode(const std::vector<uint8_t>& bytes, std::string name, std::string* error) {
  std::string label = name;
  return decodeLabelled(bytes, std::move(name), label, error);
}

// `label` names the source in messages (the path for files), `name` the clip.
std::shared_ptr<AudioClip> AudioClip::decodeLabelled(const std::vector<uint8_t>& bytes, std::string name,
                                                     const std::string& label, std::string* error) {
  Pcm pcm;
  bool ok;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
    ok = decodeWav(bytes, label, pcm, error);
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    ok = decodeOgg(bytes, label, pcm, error);
  } else {
    ok = fail(error, label, "neither a WAV nor an Ogg file");
  }
  if (!ok) return nullptr;
  if (pcm.channels > 2) {
    pcm.samples = toStereo(pcm.samples, pcm.channels);
    pcm.channels = 2;
  }
  if (pcm.samples.empty()) {
    fail(error, label, "no samples");
    return nullptr;
  }
  return fromSamples(std::move(name), pcm.channels, pcm.rate, std::move(pcm.samples));
}

std::shared_ptr<AudioClip> AudioClip::load(const std::filesystem::path& path, std::string* error) {
  const std::string name = path.string();
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    fail(error, name, "cannot read: " + ec.message());
    return nullptr;
  }
  if (size > kMaxFileBytes) {
    fail(error, name, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(size);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    fail(error, name, "cannot read");
    return nullptr;
  }
  return decodeLabelled(bytes, path.stem().string(), name, error);
}

}  // namespace platform
