// The speaker follows its outputs: it tries them in order on its own
// thread, stops at a server that does not answer, never falls back below
// the best output that has played, plays again when one comes back, and
// says so on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/speaker/speaker.h"

namespace zodaruv {
namespace {

using namespace std::chrono_literals;

// An output that plays while `failed` is false; the test renders for it.
// It counts the looks at it.
class FakeOutput final : public AudioOutput {
 public:
  // The flag and the counter are shared with the Kind that made the output, so a test can set and
  // read them from its own thread, even after the speaker has dropped the output.
  FakeOutput(std::shared_ptr<std::atomic<bool>> failed, std::shared_ptr<std::atomic<int>> looks, bool tells)
      : failed_(std::move(failed)), looks_(std::move(looks)), tells_(tells) {}
  bool Failed() const override {
    // Allowed in a const method because the pointer is const here, not the counter it points to.
    ++*looks_;
    return failed_->load();
  }
  bool TellsOfLoss() const override { return tells_; }

 private:
  std::shared_ptr<std::atomic<bool>> failed_;
  std::shared_ptr<std::atomic<int>> looks_;
  bool tells_;
};

// One kind of output: how each attempt ends, by its number from 0.
struct Kind {
  // kAbsent lets the speaker go on to the next kind, while kUnanswered makes it wait at this one;
  // both come without an output and differ only in the second value of Opened.
  enum class Attempt { kOpens, kAbsent, kUnanswered };
  std::string name;
  // Called on the speaker's thread, so whatever a test changes in it while the speaker runs has to
  // be atomic.
  std::function<Attempt(int attempt)> outcome;
  std::atomic<int> attempts{0};
  std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> looks = std::make_shared<std::atomic<int>>(0);
  bool tells_of_loss = false;
  std::mutex mutex;
  // Written on the speaker's thread at an opening and read by Fail on the test's thread, hence the
  // mutex. It stays null until the first opening.
  AudioSource* source = nullptr;  // of the last that opened

  // The function keeps a pointer to this Kind, so the Kind has to outlive the speaker; the tests
  // declare their kinds first for that reason.
  OutputKind Make() {
    return {name, [this](AudioSource& s) {
              const Attempt a = outcome(attempts++);
              if (a != Attempt::kOpens) return Opened{nullptr, a == Attempt::kUnanswered};
              // An opening after a loss has to clear the flag, or the new output would count as
              // failed at once.
              failed->store(false);
              s.Start(48000, 256);
              std::lock_guard lock(mutex);
              source = &s;
              return Opened{std::make_unique<FakeOutput>(failed, looks, tells_of_loss), false};
            }};
  }
  // The source's output has gone.
  void Fail() {
    // Set before the speaker is told, so that a look prompted by Lost() already finds the output
    // failed.
    failed->store(true);
    std::lock_guard lock(mutex);
    if (source) source->Lost();
  }
};

// The speaker works on its own thread, so tests poll for a state and do not expect it at once. It
// returns as soon as done() holds, and done() is asked at least once before the limit counts.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Standard error while it lives.
class CapturedStderr {
 public:
  CapturedStderr() : file_(std::tmpfile()), saved_(dup(2)) {
    // Text still in the buffer belongs to the real standard error and must leave before descriptor
    // 2 is turned to the file.
    std::fflush(stderr);
    dup2(fileno(file_), 2);
  }
  ~CapturedStderr() {
    Stop();
    std::fclose(file_);
  }
  // Puts standard error back and returns what was caught. The destructor calls it again; saved_ is
  // -1 by then, so the descriptors are left alone.
  std::string Stop() {
    if (saved_ >= 0) {
      // Must come while descriptor 2 still leads to the file, or the last lines would miss it.
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    std::string text;
    // The duplicated descriptor shares its position with the file, which now stands at the end of
    // the text.
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
  int saved_;
};

using Attempt = Kind::Attempt;

// Server attempts 0 and 1 find nothing and attempt 2 opens. The device is tried after each of the
// two failures, which gives the two attempts expected of it.
TEST(SpeakerFollows, TakesTheFirstThatOpensOnceItComesAndSaysNothing) {
  Kind server{"server", [](int n) { return n < 2 ? Attempt::kAbsent : Attempt::kOpens; }};
  Kind device{"device", [](int) { return Attempt::kAbsent; }};
  CapturedStderr captured;
  Speaker speaker({server.Make(), device.Make()});
  EXPECT_TRUE(Within(3000ms, [&] { return speaker.Stats().output == "server"; }));
  EXPECT_GE(device.attempts.load(), 2) << "the device was not tried while the server was absent";
  EXPECT_EQ(speaker.Stats().outputs_opened, 1);
  EXPECT_EQ(captured.Stop(), "") << "a server that comes late is no loss";
}

// The device would open at the first try, so its count of 0 shows that the speaker stayed with the
// server.
TEST(SpeakerFollows, AServerThatDoesNotAnswerIsWaitedForNotPassedBy) {
  Kind server{"server", [](int n) { return n < 2 ? Attempt::kUnanswered : Attempt::kOpens; }};
  Kind device{"device", [](int) { return Attempt::kOpens; }};
  Speaker speaker({server.Make(), device.Make()});
  EXPECT_TRUE(Within(3000ms, [&] { return speaker.Stats().output == "server"; }));
  EXPECT_EQ(device.attempts.load(), 0);
}

TEST(SpeakerFollows, ALostOutputIsFollowedBackNeverBelowIt) {
  std::atomic<bool> server_back{true};
  Kind server{"server", [&](int) { return server_back.load() ? Attempt::kOpens : Attempt::kAbsent; }};
  Kind device{"device", [](int) { return Attempt::kOpens; }};
  CapturedStderr captured;
  Speaker speaker({server.Make(), device.Make()});
  ASSERT_TRUE(Within(3000ms, [&] { return speaker.Stats().output == "server"; }));

  // Before Fail(), or the speaker could open the server again at once and the loss would not be
  // seen.
  server_back = false;
  server.Fail();
  // The count goes up as an attempt begins. At 3 the opening and at least one refused attempt are
  // over, so the speaker has had its chance to go on to the device.
  ASSERT_TRUE(Within(3000ms, [&] { return speaker.Stats().output.empty() && server.attempts.load() >= 3; }));
  EXPECT_EQ(device.attempts.load(), 0) << "fell back below the server it had played on";
  server_back = true;
  EXPECT_TRUE(Within(3000ms, [&] { return speaker.Stats().output == "server"; }));
  const SpeakerStats stats = speaker.Stats();
  EXPECT_EQ(stats.outputs_opened, 2);
  EXPECT_EQ(stats.outputs_lost, 1);
  // One line for the loss, however many attempts fail after it, and one for the return.
  EXPECT_EQ(captured.Stop(), "zodaruv: sound lost: server stopped playing\nzodaruv: sound back through server\n");
}

TEST(SpeakerFollows, AnOutputThatFailsSilentlyIsNoticed) {
  Kind device{"device", [](int) { return Attempt::kOpens; }};
  CapturedStderr captured;
  Speaker speaker({device.Make()});
  ASSERT_TRUE(Within(3000ms, [&] { return speaker.Stats().output == "device"; }));
  // Lost() is not called, so only a look at Failed() can find this out.
  device.failed->store(true);  // and no word of it
  EXPECT_TRUE(Within(3000ms, [&] { return speaker.Stats().outputs_lost == 1; }));
  EXPECT_TRUE(Within(3000ms, [&] { return speaker.Stats().output == "device"; }));
  EXPECT_EQ(speaker.Stats().outputs_opened, 2);
}

TEST(SpeakerFollows, AnOutputThatTellsOfItsLossIsNotLookedAtWhileItPlays) {
  Kind server{"server", [](int) { return Attempt::kOpens; }};
  // Copied into the output when it opens, so it has to be set before the speaker starts.
  server.tells_of_loss = true;
  CapturedStderr captured;
  Speaker speaker({server.Make()});
  ASSERT_TRUE(Within(3000ms, [&] { return speaker.Stats().output == "server"; }));
  // Two looks of the opening's own, then none for as long as it plays: an
  // idle program is not woken for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * Speaker::kLookMs + 200));
  EXPECT_LE(server.looks->load(), 2);
  server.Fail();
  EXPECT_TRUE(Within(3000ms, [&] { return speaker.Stats().outputs_lost == 1; }));
}

TEST(SpeakerFollows, ChangesWhileNothingPlaysAreSilentAndLaterOnesSound) {
  std::atomic<bool> open{false};
  Kind server{"server", [&](int) { return open.load() ? Attempt::kOpens : Attempt::kAbsent; }};
  Speaker speaker({server.Make()});
  speaker.Set(2711, HostClockNs());  // nothing plays yet: lost, not kept for later
  open = true;
  ASSERT_TRUE(Within(3000ms, [&] { return speaker.Stats().output == "server"; }));
  // Plays the output's part: takes 40 buffers at the present time, about a millisecond apart, and
  // returns the largest sample without its sign. Exactly 0 means that nothing sounded.
  auto loudest = [&] {
    std::vector<float> out(256);
    float peak = 0;
    for (int i = 0; i < 40; ++i) {
      server.source->Fill(out.data(), 256, HostClockNs());
      for (float s : out) peak = std::max(peak, std::abs(s));
      std::this_thread::sleep_for(1ms);
    }
    return peak;
  };
  EXPECT_EQ(loudest(), 0.0f);
  // The same value as the one lost above has to sound now, so it must not be passed over as no
  // change.
  speaker.Set(2711, HostClockNs());
  EXPECT_GT(loudest(), 0.1f);
}

}  // namespace
}  // namespace zodaruv
