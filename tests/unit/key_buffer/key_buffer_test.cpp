#include "platform/key_buffer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace zodaruv {
namespace {

using namespace std::chrono_literals;

// Long enough that a broken wait is seen as one, never reached when it works.
constexpr auto kPatience = 10s;

TEST(KeyBufferThreadsTest, PushOrBreakFromAnotherThreadEndsAWait) {
  struct Case {
    const char* what;
    bool with_deadline;
    bool raise_break;
  };
  for (const Case& c : {Case{"key, no deadline", false, false}, Case{"key, deadline", true, false},
                        Case{"break, no deadline", false, true}, Case{"break, deadline", true, true}}) {
    SCOPED_TRACE(c.what);
    KeyBuffer keys;
    std::thread other([&] {
      std::this_thread::sleep_for(20ms);
      if (c.raise_break)
        keys.RaiseBreak();
      else
        keys.Push(CharKey('q'));
    });
    const auto start = std::chrono::steady_clock::now();
    if (c.with_deadline)
      keys.WaitUntil(start + kPatience);
    else
      keys.WaitUntil(std::nullopt);
    other.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience);
    if (c.raise_break)
      EXPECT_TRUE(keys.BreakRaised());
    else
      EXPECT_EQ(keys.Pop(), CharKey('q'));
  }
}

// The window's wait: the waker writes an eventfd that the main thread polls,
// then it drains the buffer. Every key comes through, in order.
TEST(KeyBufferThreadsTest, WakerSignalsADescriptorForEveryPush) {
  const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(wake_fd, 0);
  KeyBuffer keys;
  keys.SetWaker([wake_fd] {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd, &one, sizeof one);
  });
  constexpr int kKeys = 500;
  std::thread typist([&] {
    for (int i = 0; i < kKeys; ++i)
      while (!keys.Push(CharKey(static_cast<std::uint8_t>(i % 256)))) std::this_thread::yield();
  });
  std::vector<Key> got;
  while (got.size() < kKeys) {
    pollfd fd{wake_fd, POLLIN, 0};
    if (poll(&fd, 1, std::chrono::milliseconds(kPatience).count()) != 1) break;
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = read(wake_fd, &count, sizeof count);
    while (auto key = keys.Pop()) got.push_back(*key);
  }
  typist.join();
  keys.SetWaker(nullptr);
  close(wake_fd);
  ASSERT_EQ(got.size(), std::size_t{kKeys});
  for (int i = 0; i < kKeys; ++i)
    EXPECT_EQ(got[static_cast<std::size_t>(i)], CharKey(static_cast<std::uint8_t>(i % 256)));
}

// The window closes its eventfd right after taking its waker back; a push on
// another thread must not still be running the old waker then, or it writes
// to a closed descriptor, or to whatever file took its number.
TEST(KeyBufferThreadsTest, ReplacedWakerIsNotRunningOnceSetWakerReturns) {
  KeyBuffer keys;
  std::promise<void> entered;
  std::atomic<bool> retired{false}, ran_after_retired{false};
  keys.SetWaker([&] {
    entered.set_value();
    std::this_thread::sleep_for(100ms);
    if (retired) ran_after_retired = true;
  });
  std::thread pusher([&] { keys.Push(CharKey('a')); });
  entered.get_future().wait();
  keys.SetWaker(nullptr);
  retired = true;
  pusher.join();
  EXPECT_FALSE(ran_after_retired);
}

}  // namespace
}  // namespace zodaruv
