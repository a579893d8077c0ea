#pragma once

// Byte-level reading and writing for the services wire format. Every integer and float is
// little-endian, whatever the host's order; strings are a u16 byte length and that many UTF-8
// bytes (no terminator). The reader never reads past its buffer: a read that would run off the
// end returns zero values and marks the reader failed, so a decoder checks ok() once at the end.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) { le(v, 2); }
  void u32(uint32_t v) { le(v, 4); }
  void u64(uint64_t v) { le(v, 8); }
  void i64(int64_t v) { le(static_cast<uint64_t>(v), 8); }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    le(bits, 4);
  }
  // Strings longer than 65535 bytes are cut: no sender builds them (names are at most a few
  // dozen bytes), and a cut string still decodes.
  void str(std::string_view s) {
    const size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    u16(static_cast<uint16_t>(n));
    out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

 private:
  void le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t>& out_;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}

  uint8_t u8() { return static_cast<uint8_t>(le(1)); }
  uint16_t u16() { return static_cast<uint16_t>(le(2)); }
  uint32_t u32() { return static_cast<uint32_t>(le(4)); }
  uint64_t u64() { return le(8); }
  int64_t i64() { return static_cast<int64_t>(le(8)); }
  float f32() {
    const uint32_t bits = static_cast<uint32_t>(le(4));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  std::string str() {
    const uint16_t n = u16();
    if (!take(n)) return {};
    std::string s(reinterpret_cast<const char*>(in_.data() + pos_ - n), n);
    return s;
  }
  // Fixed-size blob (secrets, tokens).
  bool fixed(uint8_t* out, size_t n) {
    if (!take(n)) {
      std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, in_.data() + pos_ - n, n);
    return true;
  }
  // Everything not read yet; the reader is then at its end.
  std::span<const uint8_t> rest() {
    auto r = in_.subspan(pos_);
    pos_ = in_.size();
    return r;
  }

  bool ok() const { return ok_; }
  // True when every byte was consumed and nothing ran off the end: a message with trailing
  // bytes is as malformed as a short one.
  bool done() const { return ok_ && pos_ == in_.size(); }
  size_t remaining() const { return in_.size() - pos_; }

 private:
  bool take(size_t n) {
    if (!ok_ || in_.size() - pos_ < n) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  uint64_t le(int n) {
    if (!take(static_cast<size_t>(n))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
      v |= static_cast<uint64_t>(in_[pos_ - static_cast<size_t>(n) + static_cast<size_t>(i)]) << (8 * i);
    return v;
  }
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace protocol
