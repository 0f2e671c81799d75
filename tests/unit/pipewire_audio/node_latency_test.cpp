#include "platform/backends/pipewire_audio/node_latency.h"

#include <gtest/gtest.h>

namespace zodaruv {
namespace {

TEST(QuantumFrames, FramesAtTheStreamRate) {
  const struct {
    const char* latency;
    int frames;
  } cases[] = {
      {"128/48000", 128},
      {"256/48000", 256},
      {"64/48000", 64},
      // Another rate, as a user's PIPEWIRE_LATENCY may give it.
      {"256/44100", 279},
      {"1024/96000", 512},
      {"1/1000", 48},
      // Beyond what the graph runs at.
      {"100000/48000", 8192},
  };
  for (const auto& c : cases) EXPECT_EQ(QuantumFrames(c.latency, 48000), c.frames) << c.latency;
}

TEST(QuantumFrames, NothingForWhatAsksNoQuantum) {
  for (const char* latency : {"", "128", "/48000", "128/", "128/0", "0/48000", "-128/48000", "128/48000x", "abc",
                              "1/1000000", "nan/48000", "128/inf"})
    EXPECT_EQ(QuantumFrames(latency, 48000), 0) << latency;
  EXPECT_EQ(QuantumFrames(nullptr, 48000), 0);
}

}  // namespace
}  // namespace zodaruv
