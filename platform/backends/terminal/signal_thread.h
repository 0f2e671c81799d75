// With no terminal (started from a menu), the signals that would end the
// program still end it as they do with one: SIGINT is the break, and
// SIGTERM, SIGHUP and SIGQUIT first give what must be saved its moment, then
// end the process by that signal. A thread of its own reads them.
#pragma once

#include <functional>
#include <memory>

#include "platform/key_buffer.h"

namespace zodaruv {

class SignalThread {
 public:
  // Before any other thread starts: they inherit the signals it blocks.
  explicit SignalThread(KeyBuffer& keys);
  ~SignalThread();
  SignalThread(const SignalThread&) = delete;
  SignalThread& operator=(const SignalThread&) = delete;

  // Runs on that thread before a fatal signal ends the process; nullptr for
  // none. Not run once this has returned with another.
  void BeforeFatalSignal(std::function<void()> hook);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zodaruv
