// Bounds-checked little-endian reading of a file's bytes: every read past
// the end fails the reader instead of touching memory beyond it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zodaruv {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == bytes_.size(); }

  std::uint8_t U8() { return Take(1) ? bytes_[pos_ - 1] : 0; }
  std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
  std::uint16_t U16() {
    if (!Take(2)) return 0;
    return static_cast<std::uint16_t>(bytes_[pos_ - 2] | bytes_[pos_ - 1] << 8);
  }
  // True when the next bytes are exactly these.
  bool Expect(const void* what, std::size_t size) {
    if (!Take(size)) return false;
    if (std::memcmp(bytes_.data() + pos_ - size, what, size) != 0) ok_ = false;
    return ok_;
  }
  std::span<const std::uint8_t> Bytes(std::size_t size) {
    if (!Take(size)) return {};
    return bytes_.subspan(pos_ - size, size);
  }

 private:
  bool Take(std::size_t size) {
    if (!ok_ || bytes_.size() - pos_ < size) {
      ok_ = false;
      return false;
    }
    pos_ += size;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace zodaruv
