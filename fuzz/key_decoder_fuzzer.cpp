// The terminal's key decoder on arbitrary bytes. The bytes of a read() may
// be cut anywhere, so any split of the input into chunks fed without a
// timeout between them must decode to the same keys as the input whole.
// After a timeout the decoder must start afresh, as if it had just been made.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/backends/terminal/key_decoder.h"

namespace zodaruv {
namespace {

struct Decoded {
  std::vector<Key> keys;
  bool pending_before_timeout = false;
};

// Feeds the chunks back to back, then lets the timeout elapse.
Decoded Decode(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  KeyDecoder decoder;
  Decoded out;
  std::size_t start = 0;
  for (std::size_t cut : cuts) {
    decoder.Feed(bytes.substr(start, cut - start), out.keys);
    start = cut;
  }
  decoder.Feed(bytes.substr(start), out.keys);
  out.pending_before_timeout = decoder.Pending();
  decoder.TimeoutElapsed(out.keys);
  FUZZ_CHECK(!decoder.Pending());
  return out;
}

// Sorted cut positions inside bytes, chosen by a small generator so that one
// input tries many splits.
std::vector<std::size_t> RandomCuts(std::size_t size, std::uint64_t& seed) {
  std::vector<std::size_t> cuts;
  if (size < 2) return cuts;
  std::size_t at = 0;
  for (;;) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    at += 1 + (seed >> 33) % 8;
    if (at >= size) return cuts;
    cuts.push_back(at);
  }
}

}  // namespace
}  // namespace zodaruv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zodaruv;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Decoded whole = Decode(bytes, {});

  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i < size; ++i) every_byte.push_back(i);
  std::vector<std::vector<std::size_t>> splits{every_byte};
  std::uint64_t seed = size;
  for (std::uint8_t b : bytes) seed = seed * 131 + b;
  for (int i = 0; i < 4; ++i) splits.push_back(RandomCuts(size, seed));
  for (const auto& cuts : splits) {
    const Decoded split = Decode(bytes, cuts);
    FUZZ_CHECK(split.keys == whole.keys);
    FUZZ_CHECK(split.pending_before_timeout == whole.pending_before_timeout);
  }

  // A timeout in the middle settles what came before it; what follows
  // decodes as it would on a new decoder.
  if (size >= 2) {
    const std::size_t cut = 1 + seed % (size - 1);
    KeyDecoder decoder;
    std::vector<Key> before;
    decoder.Feed(bytes.substr(0, cut), before);
    decoder.TimeoutElapsed(before);
    std::vector<Key> after;
    decoder.Feed(bytes.substr(cut), after);
    decoder.TimeoutElapsed(after);
    FUZZ_CHECK(after == Decode(bytes.substr(cut), {}).keys);
  }
  return 0;
}
