// Ends that no destructor sees, each in a child process that runs the real
// Terminal on a pseudo-terminal of the test's own: the terminal's modes must
// come back, the cursor be shown, and the end keep its usual status. Some
// ends no handler in the process can see (SIGKILL, a fault the kernel takes
// with the default action); the terminal comes back from them too.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "platform/backends/terminal/renderer.h"
#include "platform/backends/terminal/terminal.h"
#include "platform/key_buffer.h"

namespace zodaruv {
namespace {

// A sanitizer's own SIGSEGV handler, there before ours, reports the fault and
// exits; ours must still have given the terminal back first.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerTakesSegv = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerTakesSegv = true;
#else
constexpr bool kSanitizerTakesSegv = false;
#endif
#else
constexpr bool kSanitizerTakesSegv = false;
#endif

constexpr char kChatter[] = "a library's complaint\n";

enum class Way {
  kSignalFromOutside,
  kNullWriteInAThread,
  kBlockedFaultInAThread,
  kStackOverflowInAThread,
  kAbort,
  kExitInAThread
};

// Deep enough to run off any thread's stack; each frame's bytes are used so
// that the recursion stays a recursion.
[[gnu::noinline]] int Overflow(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == std::numeric_limits<int>::max()) return 0;
  return Overflow(depth + 1) + frame[0];
}

struct EndCase {
  const char* name;
  Way way;
  int signal;  // sent, or expected; 0: an exit
  int exit_code;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

[[noreturn]] void RunChild(const std::string& slave_name, int report, int go, const EndCase& end) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  setsid();
  const int slave = open(slave_name.c_str(), O_RDWR);
  ioctl(slave, TIOCSCTTY, 0);
  // Standard error is the terminal, and something talks on it while the
  // terminal is the console.
  dup2(slave, 2);
  KeyBuffer keys;
  std::unique_ptr<Terminal> terminal = Terminal::Open(keys);
  terminal->PutCell(0, 0, 'Z', 0x1E);
  terminal->Flush();
  if (write(2, kChatter, sizeof kChatter - 1) < 0) _exit(3);
  if (write(report, "r", 1) != 1) _exit(3);
  // The end comes once the test has seen the terminal raw.
  char byte;
  if (read(go, &byte, 1) != 1) _exit(3);
  switch (end.way) {
    case Way::kSignalFromOutside:
      for (;;) pause();
    case Way::kNullWriteInAThread:
      std::thread([] {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
      }).join();
      break;
    case Way::kBlockedFaultInAThread:
      // As a library's thread that blocks every signal: the kernel then ends
      // the process on the fault without running any handler.
      std::thread([] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        volatile int* nowhere = nullptr;
        *nowhere = 1;
      }).join();
      break;
    case Way::kStackOverflowInAThread: std::thread([] { Overflow(0); }).join(); break;
    case Way::kAbort: std::abort();
    case Way::kExitInAThread: std::thread([&end] { std::exit(end.exit_code); }).join(); break;
  }
  _exit(4);
}

class LastResortTest : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    ASSERT_EQ(tcgetattr(master_, &before_), 0);
  }
  void TearDown() override { close(master_); }

  // What the terminal shows until nothing has come for `quiet_ms`.
  std::string Shown(int quiet_ms = 100) {
    std::string out;
    char buffer[4096];
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, quiet_ms) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  int master_ = -1;
  termios before_{};
};

TEST_P(LastResortTest, GivesTheTerminalBackAndEndsAsItWould) {
  const EndCase& end = GetParam();
  int pipe_fds[2], go_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(pipe(go_fds), 0);
  const std::string slave_name = ptsname(master_);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    close(master_);
    close(go_fds[1]);
    RunChild(slave_name, pipe_fds[1], go_fds[0], end);
  }
  close(pipe_fds[1]);
  close(go_fds[0]);
  char ready = 0;
  pollfd report{pipe_fds[0], POLLIN, 0};
  ASSERT_EQ(poll(&report, 1, 10000), 1);
  ASSERT_EQ(read(pipe_fds[0], &ready, 1), 1);
  close(pipe_fds[0]);

  termios raw{};
  ASSERT_EQ(tcgetattr(master_, &raw), 0);
  ASSERT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "the terminal was not raw to begin with";
  const std::string running = Shown();
  ASSERT_EQ(write(go_fds[1], "g", 1), 1);
  close(go_fds[1]);
  if (end.way == Way::kSignalFromOutside) kill(child, end.signal);

  // Read while it ends: whatever writes to the terminal (a sanitizer's
  // report) must not wait on a full one.
  int status = 0;
  std::string shown_meanwhile;
  pid_t ended = 0;
  for (int tries = 0; tries < 3000 && ended == 0; ++tries) {
    ended = waitpid(child, &status, WNOHANG);
    shown_meanwhile += Shown(10);
  }
  ASSERT_EQ(ended, child);
  const bool sanitizer_can_take = end.way != Way::kBlockedFaultInAThread && end.signal != SIGKILL;
  if (end.signal == SIGSEGV && kSanitizerTakesSegv && sanitizer_can_take) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
  } else if (end.signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == end.signal) << "status " << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == end.exit_code) << "status " << status;
  }
  // What the process could not give back, its watcher gives back as it ends.
  termios after{};
  for (int tries = 0; tries < 500; ++tries) {
    ASSERT_EQ(tcgetattr(master_, &after), 0);
    if (after.c_lflag == before_.c_lflag) break;
    shown_meanwhile += Shown(10);
  }
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_cflag, before_.c_cflag);
  EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
  EXPECT_NE(running.find('Z'), std::string::npos);
  EXPECT_EQ(running.find("complaint"), std::string::npos) << "standard error reached the console's screen";
  // What was said on standard error comes once the terminal is back, the
  // terminal's own newline translation with it.
  const std::string after_end = shown_meanwhile + Shown();
  const std::string chatter = "a library's complaint\r\n";
  if (end.signal == SIGSEGV && kSanitizerTakesSegv && sanitizer_can_take) {
    // The sanitizer's report goes there too.
    EXPECT_TRUE(after_end.starts_with(Renderer::RestoreSequence())) << after_end;
    EXPECT_NE(after_end.find(chatter), std::string::npos) << after_end;
  } else {
    EXPECT_EQ(after_end, std::string(Renderer::RestoreSequence()) + chatter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LastResortTest,
    ::testing::Values(EndCase{"SIGUSR1", Way::kSignalFromOutside, SIGUSR1, 0},
                      EndCase{"SIGPIPE", Way::kSignalFromOutside, SIGPIPE, 0},
                      EndCase{"SIGSEGV_sent", Way::kSignalFromOutside, SIGSEGV, 0},
                      EndCase{"SIGKILL", Way::kSignalFromOutside, SIGKILL, 0},
                      EndCase{"SIGALRM", Way::kSignalFromOutside, SIGALRM, 0},
                      EndCase{"realtime", Way::kSignalFromOutside, SIGRTMIN + 3, 0},
                      EndCase{"null_write_in_a_thread", Way::kNullWriteInAThread, SIGSEGV, 0},
                      EndCase{"fault_in_a_thread_that_blocks_it", Way::kBlockedFaultInAThread, SIGSEGV, 0},
                      EndCase{"stack_overflow_in_a_thread", Way::kStackOverflowInAThread, SIGSEGV, 0},
                      EndCase{"abort", Way::kAbort, SIGABRT, 0},
                      EndCase{"exit_in_a_thread", Way::kExitInAThread, 0, 7}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zodaruv
