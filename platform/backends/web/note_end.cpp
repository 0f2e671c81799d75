#include "platform/backends/web/note_end.h"

namespace zodaruv {

std::vector<SpeakerChange> NoteEnd::Set(double at_ms, std::uint32_t divisor) {
  if (sent_end_ms_ && divisor == 0 && at_ms == *sent_end_ms_) {
    sent_end_ms_.reset();
    sounding_ = 0;
    return {};
  }
  std::vector<SpeakerChange> out = OtherStep();
  out.push_back({at_ms, divisor});
  sounding_ = divisor;
  return out;
}

std::vector<SpeakerChange> NoteEnd::WaitBegins(double deadline_ms) {
  std::vector<SpeakerChange> out = OtherStep();
  if (sounding_ != 0) {
    out.push_back({deadline_ms, 0});
    sent_end_ms_ = deadline_ms;
  }
  return out;
}

std::vector<SpeakerChange> NoteEnd::OtherStep() {
  if (!sent_end_ms_) return {};
  // The note goes on from where the end was sent.
  const SpeakerChange back{*sent_end_ms_, sounding_};
  sent_end_ms_.reset();
  return {back};
}

}  // namespace zodaruv
