// Turns the bytes a terminal sends for its keys into the PC's key codes: a
// byte is a character, an escape sequence a key without one (0 and its scan
// code). Pure: it knows nothing of file descriptors or clocks.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_buffer.h"

namespace zodaruv {

// How long the rest of an escape sequence may take before the Esc that began
// it counts as the Esc key on its own: long enough for a key's bytes split by
// a slow remote link, as common terminal programs wait, and still short
// enough for a lone Esc to end things at once to the eye.
inline constexpr std::chrono::milliseconds kEscTimeout{100};

class KeyDecoder {
 public:
  // Appends to out the keys these bytes complete.
  void Feed(std::string_view bytes, std::vector<Key>& out);
  // Nothing came for kEscTimeout while Pending(): settles what was begun.
  void TimeoutElapsed(std::vector<Key>& out);
  // Part of a sequence is held, waiting for more bytes or the timeout.
  bool Pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEsc, kEscEsc, kCsi, kCsiLinux, kSs3 };

  void FeedByte(std::uint8_t byte, std::vector<Key>& out);
  void StartSequence(State state, bool alt);
  void KeepParam(std::uint8_t byte);
  void Finish(std::uint8_t final_byte, std::vector<Key>& out);
  void BreakOff(std::uint8_t byte, std::vector<Key>& out);
  void SettleBareIntroducer(std::vector<Key>& out) const;

  State state_ = State::kGround;
  // ESC ESC [ ...: the Alt key held with a sequence key.
  bool alt_ = false;
  std::string params_;
  bool too_long_ = false;
};

}  // namespace zodaruv
