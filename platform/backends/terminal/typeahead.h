// Keys typed in the terminal that the program never read go back to the
// terminal when it ends, in the order typed, for whatever reads it next
// (the shell), as the PC left them in its keyboard buffer. The bytes behind
// each key are kept for that: a key decoded is not its bytes (Alt+x, F1).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/terminal/key_decoder.h"
#include "platform/key_buffer.h"

namespace zodaruv {

// A run of bytes and the keys the decoder made of it.
struct TypedKeys {
  std::string bytes;
  std::vector<Key> keys;
};

class Typeahead {
 public:
  // Through the decoder byte by byte, so that each key's bytes are known.
  void Feed(KeyDecoder& decoder, std::string_view bytes, std::vector<TypedKeys>& out);
  void TimeoutElapsed(KeyDecoder& decoder, std::vector<TypedKeys>& out);
  // The buffer took `accepted` of typed's keys (a full one drops the rest,
  // which the program never gets, as on the PC).
  void Delivered(TypedKeys typed, std::size_t accepted);
  // The bytes of the last `waiting` keys delivered, then those the decoder
  // still holds. A run whose keys were only partly read is left out.
  std::string Unread(std::size_t waiting) const;

 private:
  std::string held_;
  struct Run {
    std::string bytes;
    std::size_t keys;
  };
  std::deque<Run> delivered_;  // no more than the buffer can hold
};

// What waits in the terminal's input queue, unread; fd stays as it is.
std::string ReadQueued(int fd);

// Puts bytes into the terminal's input as if typed (TIOCSTI). False where
// the kernel refuses it (dev.tty.legacy_tiocsti = 0): the bytes are lost.
bool GiveBackToTerminal(int fd, std::string_view bytes);

}  // namespace zodaruv
