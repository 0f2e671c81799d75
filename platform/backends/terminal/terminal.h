// The user's terminal as the text console: output to /dev/tty in the EGA
// colours, raw keyboard input decoded into PC key codes, the break, and the
// terminal put back as it was on every way out.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/key_buffer.h"
#include "platform/text/text_view.h"

namespace zodaruv {

// There is no controlling terminal to run on.
struct NoTerminal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Terminal : public TextView {
 public:
  // Takes the controlling terminal: raw mode, signal handling and the input
  // thread that feeds keys. Must come before any other thread starts.
  // Throws NoTerminal.
  static std::unique_ptr<Terminal> Open(KeyBuffer& keys);
  ~Terminal() override = default;

  virtual int Rows() const = 0;
  virtual int Columns() const = 0;
  // Puts the user's terminal back (modes, cursor, colours); the screen's
  // contents stay. Safe to call more than once.
  virtual void Restore() = 0;
  // Run on the terminal's thread when a SIGTERM, SIGHUP or SIGQUIT is about
  // to end the process, before the terminal is given back: for what must be
  // saved by then. It must not use the terminal.
  virtual void BeforeFatalSignal(std::function<void()> hook) = 0;
};

}  // namespace zodaruv
