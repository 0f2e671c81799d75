/*
 * Checks how a thread asks for real-time scheduling, directly within its own limit and over the
 * system bus, when that bus hangs or is absent. The client tests run in the test process and point
 * DBUS_SYSTEM_BUS_ADDRESS at a bad bus before the client is built. The scheduling tests fork a
 * child that gives up root, makes the request and sends back through a pipe what the kernel then
 * reports. They need root to start with and skip without it.
 */
#include "platform/backends/realtime/real_time_thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/backends/realtime/rtkit_client.h"

namespace zodaruv {
namespace {

using std::chrono::steady_clock;

// A system bus that takes the connection and never says a word, as a hung
// bus daemon does.
class SilentBus {
 public:
  // The socket listens but nothing accepts: the kernel completes a connect from the backlog, so a
  // client gets through and then waits for a reply in vain.
  SilentBus() {
    char pattern[] = "/tmp/zodaruv-bus-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/socket";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, so copying one byte less than the field holds leaves the path
    // terminated.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd_, 8), 0);
    // Open to the normal user the tests become.
    chmod(dir_.c_str(), 0755);
    // Connecting to a Unix socket takes write permission on it, and search permission on its
    // directory.
    chmod(path_.c_str(), 0777);
  }
  ~SilentBus() {
    close(fd_);
    std::filesystem::remove_all(dir_);
  }
  std::string Address() const { return "unix:path=" + path_; }

 private:
  std::string dir_, path_;
  int fd_ = -1;
};

double SecondsSince(steady_clock::time_point start) {
  return std::chrono::duration<double>(steady_clock::now() - start).count();
}

TEST(RtkitClient, GivesUpOnABusThatNeverAnswersByItsDeadline) {
  SilentBus bus;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
  const auto start = steady_clock::now();
  RtkitClient client(start + std::chrono::milliseconds(100));
  EXPECT_FALSE(client.Connected());
  EXPECT_FALSE(client.Property("MaxRealtimePriority").has_value());
  // libdbus's own patience would be 25 s.
  EXPECT_LT(SecondsSince(start), 5.0);
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(RtkitClient, NoBusAtAllIsNoConnection) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zodaruv/bus", 1);
  RtkitClient client(steady_clock::now() + std::chrono::milliseconds(100));
  EXPECT_FALSE(client.Connected());
  EXPECT_FALSE(client.MakeThreadRealtime(getpid(), gettid(), 10));
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// Crosses the pipe as raw bytes, so its members must stay trivially copyable: no strings or
// pointers.
struct ChildOutcome {
  bool became_user;  // false where even root may not raise the limit
  ThreadSchedulingResult result;
  int policy;
  int priority;
  double seconds;
};

// Runs MakeThreadRealTime(10) in a child that is a normal user under the
// given RLIMIT_RTPRIO, with the system bus at `bus`.
ChildOutcome AsNormalUser(rlim_t rtprio, const std::string& bus) {
  // A child does this because giving up root can't be undone and a new policy would stay with the
  // test's own thread.
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const rlimit limit{rtprio, rtprio};
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    ChildOutcome outcome{};
    // The order matters: raising the hard limit and changing groups both need root, so the user
    // goes last.
    outcome.became_user = setrlimit(RLIMIT_RTPRIO, &limit) == 0 && setresgid(65534, 65534, 65534) == 0 &&
                          setresuid(65534, 65534, 65534) == 0;
    if (!outcome.became_user) _exit(write(pipe_fds[1], &outcome, sizeof outcome) == sizeof outcome ? 0 : 4);
    const auto start = steady_clock::now();
    outcome.result = MakeThreadRealTime(10);
    outcome.seconds = SecondsSince(start);
    sched_param param{};
    // The kernel reports the reset-on-fork flag or'ed into the policy, which would spoil the
    // comparison with SCHED_FIFO.
    outcome.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    sched_getparam(0, &param);
    outcome.priority = param.sched_priority;
    _exit(write(pipe_fds[1], &outcome, sizeof outcome) == sizeof outcome ? 0 : 4);
  }
  // With the parent's write end closed, a child that dies early gives a short read here, not an
  // endless wait.
  close(pipe_fds[1]);
  ChildOutcome outcome{};
  EXPECT_EQ(read(pipe_fds[0], &outcome, sizeof outcome), static_cast<ssize_t>(sizeof outcome));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return outcome;
}

TEST(MakeThreadRealTime, ANormalUserGetsFifoUpToItsRealTimeLimit) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become a normal user with a real-time limit";
  // No bus can be reached, so real time can come from the limit alone: 10 is asked for, 5 is
  // granted.
  const ChildOutcome outcome = AsNormalUser(5, "unix:path=/nonexistent/zodaruv/bus");
  if (!outcome.became_user) GTEST_SKIP() << "this machine lets no one raise RLIMIT_RTPRIO";
  EXPECT_EQ(outcome.result.scheduling, ThreadScheduling::kRealTime);
  EXPECT_EQ(outcome.result.level, 5);
  EXPECT_EQ(outcome.policy, SCHED_FIFO);
  EXPECT_EQ(outcome.priority, 5);
}

TEST(MakeThreadRealTime, ANormalUserWithNoLimitAndAHungBusStaysAsItWasAndSoonGoesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become a normal user";
  SilentBus bus;
  const ChildOutcome outcome = AsNormalUser(0, bus.Address());
  ASSERT_TRUE(outcome.became_user);
  EXPECT_EQ(outcome.result.scheduling, ThreadScheduling::kUnchanged);
  EXPECT_EQ(outcome.policy, SCHED_OTHER);
  // It did wait for the bus, and then no longer than its patience.
  EXPECT_GT(outcome.seconds, 0.1);
  EXPECT_LT(outcome.seconds, 5.0);
}

}  // namespace
}  // namespace zodaruv
