// The terminal on a pseudo-terminal of the test's own: a child process takes
// it as its controlling terminal and runs the real Terminal on it, while the
// test types at the other end and reads what is shown.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/backends/terminal/terminal.h"
#include "platform/key_buffer.h"

namespace zodaruv {
namespace {

using namespace std::chrono_literals;

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// The child's side: reports one line per event on `report`.
[[noreturn]] void RunChild(const std::string& slave_name, int report) {
  auto say = [report](const std::string& line) {
    const std::string text = line + "\n";
    if (write(report, text.data(), text.size()) < 0) _exit(3);
  };
  setsid();
  const int slave = open(slave_name.c_str(), O_RDWR);
  ioctl(slave, TIOCSCTTY, 0);
  unsetenv("COLORTERM");
  termios before{};
  tcgetattr(slave, &before);

  KeyBuffer keys;
  std::unique_ptr<Terminal> terminal = Terminal::Open(keys);
  termios raw{};
  tcgetattr(slave, &raw);
  say("size " + std::to_string(terminal->Rows()) + "x" + std::to_string(terminal->Columns()));
  say(std::string("raw ") + ((raw.c_lflag & (ICANON | ECHO)) == 0 && (raw.c_lflag & ISIG) ? "yes" : "no"));

  // Keys as they come, until the test has typed its last one (a '.').
  for (;;) {
    keys.WaitUntil(std::chrono::steady_clock::now() + 5s);
    auto key = keys.Pop();
    if (!key) _exit(4);
    say("key " + std::to_string(key->ch) + " " + std::to_string(key->scan));
    if (key->ch == '.') break;
  }

  kill(getpid(), SIGINT);
  keys.WaitUntil(std::chrono::steady_clock::now() + 5s);
  say(std::string("break ") + (keys.BreakRaised() ? "yes" : "no"));
  keys.ClearBreak();

  terminal->Clear(0x07);
  terminal->PutCell(0, 0, 'Z', 0x1E);
  terminal->MoveCursor(0, 1);
  terminal->Flush();
  say("flushed");
  // The test looks at the screen, then types a key for the restore.
  keys.WaitUntil(std::chrono::steady_clock::now() + 5s);

  terminal->Restore();
  termios after{};
  tcgetattr(slave, &after);
  say(std::string("restored ") + (SameModes(before, after) ? "same" : "different"));
  terminal.reset();
  _exit(0);
}

class TtyTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    winsize size{};
    size.ws_row = 5;
    size.ws_col = 10;
    ioctl(master_, TIOCSWINSZ, &size);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const std::string slave_name = ptsname(master_);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(pipe_fds[0]);
      close(master_);
      RunChild(slave_name, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    report_ = pipe_fds[0];
  }

  void TearDown() override {
    if (report_ >= 0) close(report_);
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
  }

  // The child's next report line ("" if it has gone quiet or died).
  std::string Next() {
    std::size_t end;
    while ((end = lines_.find('\n')) == std::string::npos) {
      pollfd fd{report_, POLLIN, 0};
      char buffer[256];
      if (poll(&fd, 1, 10000) <= 0) return "";
      const ssize_t n = read(report_, buffer, sizeof buffer);
      if (n <= 0) return "";
      lines_.append(buffer, static_cast<std::size_t>(n));
    }
    std::string line = lines_.substr(0, end);
    lines_.erase(0, end + 1);
    return line;
  }

  void Type(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // Everything the child has shown so far.
  std::string Shown() {
    std::string out;
    char buffer[4096];
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, 100) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  int master_ = -1;
  pid_t child_ = -1;
  int report_ = -1;
  std::string lines_;
};

TEST_F(TtyTerminalTest, KeysBreakOutputAndRestoreOnARealTerminal) {
  EXPECT_EQ(Next(), "size 5x10");
  EXPECT_EQ(Next(), "raw yes");

  // A lone Esc comes through once the timeout tells it from a sequence.
  Type("\x1b");
  EXPECT_EQ(Next(), "key 27 0");
  // F1 split across two writes is still one key.
  Type("\x1bO");
  std::this_thread::sleep_for(2ms);
  Type("P");
  EXPECT_EQ(Next(), "key 0 59");
  // Split by 60 ms, as over a slow remote link: still F1, not Esc.
  Type("\x1b");
  std::this_thread::sleep_for(60ms);
  Type("OP");
  EXPECT_EQ(Next(), "key 0 59");
  // An unknown sequence goes whole; UTF-8 gives its bytes; Enter is 13.
  Type("\x1b[99~a\xc3\xa9\r.");
  EXPECT_EQ(Next(), "key 97 0");
  EXPECT_EQ(Next(), "key 195 0");
  EXPECT_EQ(Next(), "key 169 0");
  EXPECT_EQ(Next(), "key 13 0");
  EXPECT_EQ(Next(), "key 46 0");

  EXPECT_EQ(Next(), "break yes");
  EXPECT_EQ(Next(), "flushed");
  const std::string shown = Shown();
  EXPECT_NE(shown.find("\x1b[?7l"), std::string::npos) << "autowrap off";
  EXPECT_NE(shown.find("\x1b[?1036;1039s\x1b[?1036;1039h"), std::string::npos) << "Alt modes saved, then set";
  // The cleared screen, then the cell in its colours; the cursor already
  // stands after it.
  EXPECT_TRUE(shown.ends_with("\x1b[5;1H          \x1b[1;1H\x1b[0;93;44mZ")) << shown;
  Type("!");

  EXPECT_EQ(Next(), "restored same");
  const std::string end = Shown();
  // The key that woke the restore was never read: it goes back to the
  // terminal, which echoes it now that its modes are the user's again.
  EXPECT_EQ(end, "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1036;1039r!")
      << "colours reset, autowrap on, cursor shown, Alt modes restored, nothing cleared, the unread key given back";
  int status = 0;
  ASSERT_EQ(waitpid(child_, &status, 0), child_);
  child_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace zodaruv
