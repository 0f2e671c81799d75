// Placeholder until the speaker lands.
#include "platform/audio/sdl_speaker.h"
namespace zodaruv {
namespace {
struct Silent : SdlSpeaker {
  void Set(std::uint32_t) override {}
};
}  // namespace
std::unique_ptr<SdlSpeaker> SdlSpeaker::Open() { return std::make_unique<Silent>(); }
}  // namespace zodaruv
