// A note's end at its wait's deadline, sent to the worklet as the wait
// begins: the page may be held up at the deadline, and a change sent only
// then comes after its sample and makes the note longer. The PC's program
// turned the speaker off the moment its wait was over; a program that does
// otherwise gets its note back at the deadline.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zodaruv {

struct SpeakerChange {
  double at_ms;
  std::uint32_t divisor;  // 0: silence
  bool operator==(const SpeakerChange&) const = default;
};

class NoteEnd {
 public:
  // The program sets the speaker at its moment at_ms: what the worklet is
  // sent, nothing when it is the end already sent.
  std::vector<SpeakerChange> Set(double at_ms, std::uint32_t divisor);
  // A wait begins that ends at deadline_ms.
  std::vector<SpeakerChange> WaitBegins(double deadline_ms);
  // The program does something else after its wait (it waits for a key).
  std::vector<SpeakerChange> OtherStep();

 private:
  std::uint32_t sounding_ = 0;
  std::optional<double> sent_end_ms_;  // an end sent ahead of the program
};

}  // namespace zodaruv
