// The saved-image blocks: PutImage of arbitrary bytes and the round trip of
// GetImage and PutImage. An image changes only the screen under its own
// rectangle, however large or far off it claims to be; a saved rectangle
// restored where it came from gives back every pixel of it on the screen.
//
// Input: the put mode byte, x and y of the put, the corners of the saved
// rectangle (all little-endian int16, the PC's coordinate range), then the
// image to put. An image is read only as far as its header says, so the
// fuzzer gives it that many bytes: the input's, then zeros.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/framebuffer_checks.h"
#include "fuzz/fuzz_check.h"
#include "platform/graph/saved_image.h"

namespace zodaruv {
namespace {

// Above a whole screen's image; larger ones only cost the fuzzer time.
constexpr std::size_t kMaxImageBytes = std::size_t{1} << 18;

int I16(const std::uint8_t* at) { return static_cast<std::int16_t>(at[0] | at[1] << 8); }

const Framebuffer& Pattern() {
  static const Framebuffer fb = [] {
    Framebuffer f;
    for (int y = 0; y < Framebuffer::kHeight; ++y)
      for (int x = 0; x < Framebuffer::kWidth; ++x)
        f.Set(x, y, static_cast<std::uint8_t>((x * 7 + y * 3 + x / 9) % 16));
    return f;
  }();
  return fb;
}

void PutArbitrary(int x, int y, PutMode mode, const std::uint8_t* image, std::size_t size) {
  std::uint8_t header[6] = {};
  std::copy_n(image, std::min(size, sizeof header), header);
  const int width = (header[0] | header[1] << 8) + 1, height = (header[2] | header[3] << 8) + 1;
  const std::size_t claimed = SavedImageBytes(0, 0, width - 1, height - 1);
  if (claimed > kMaxImageBytes) return;
  std::vector<std::uint8_t> bytes(claimed, 0);
  std::copy_n(image, std::min(size, claimed), bytes.begin());

  static Framebuffer fb;
  fb = Pattern();
  RestoreImage(fb, x, y, bytes.data(), mode);
  const ScreenRect under(x, y, long{x} + width - 1, long{y} + height - 1);
  FUZZ_CHECK(SameOutside(fb, Pattern(), under));
  for (int sy = under.top; sy <= under.bottom; ++sy)
    for (int sx = under.left; sx <= under.right; ++sx) FUZZ_CHECK(fb.At(sx, sy) < 16);
}

void RoundTrip(int x1, int y1, int x2, int y2) {
  const std::size_t size = SavedImageBytes(x1, y1, x2, y2);
  if (size > kMaxImageBytes) return;
  std::vector<std::uint8_t> saved(size);
  SaveImage(Pattern(), x1, y1, x2, y2, saved.data());
  const int left = std::min(x1, x2), top = std::min(y1, y2), right = std::max(x1, x2), bottom = std::max(y1, y2);
  const int width = right - left + 1, height = bottom - top + 1;
  FUZZ_CHECK((saved[0] | saved[1] << 8) == width - 1);
  FUZZ_CHECK((saved[2] | saved[3] << 8) == height - 1);
  FUZZ_CHECK(static_cast<std::size_t>(saved[4] | saved[5] << 8) == (static_cast<std::size_t>(width) + 7) / 8);
  FUZZ_CHECK(SavedImageBytes(x2, y2, x1, y1) == size);

  static Framebuffer fb;
  fb.pixels.fill(0);
  RestoreImage(fb, left, top, saved.data(), PutMode::kCopy);
  static const Framebuffer blank{};
  const ScreenRect rect(left, top, right, bottom);
  FUZZ_CHECK(SameOutside(fb, blank, rect));
  for (int y = rect.top; y <= rect.bottom; ++y) FUZZ_CHECK(SameSpan(fb, Pattern(), y, rect.left, rect.right));
}

}  // namespace
}  // namespace zodaruv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zodaruv;
  constexpr std::size_t kHeader = 13;
  if (size < kHeader) return 0;
  RoundTrip(I16(data + 5), I16(data + 7), I16(data + 9), I16(data + 11));
  PutArbitrary(I16(data + 1), I16(data + 3), static_cast<PutMode>(data[0] % 5), data + kHeader, size - kHeader);
  return 0;
}
