// audio_tone_player [--stalls FILE] [--rest SECONDS] [--gap SECONDS] [--each-note PROGRAM] HZ...
//
// Plays each frequency for 200 ms of real time through the real speaker,
// with 60 ms of silence between (or --gap's; past a second the speaker
// rests before each note), the way the program does: the change,
// then at once the change back to silence stamped at the wait's end, then
// the wait. Prints one line per tone, "HZ DIVISOR SHORTEST_NS LONGEST_NS":
// how long the tone was on by the host's steady clock, from the stamps the
// speaker was given (both the same here). With --stalls, FILE
// gets "EMPTIES LATE": how often the sound server found the speaker's
// stream empty (0 off a server), and how many changes reached the
// speaker's thread, or were written over at the server, after their place
// in the stream had been played. With --rest, the
// speaker stays open that long after the last tone, silent, before it
// closes. With --each-note, PROGRAM (no arguments) is started as each
// note starts, and waited for before the player ends: something the
// test does to the server while a note sounds.
// Exit status 2 for bad arguments, 1 if PROGRAM could not be started or
// failed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/desktop/desktop_speaker.h"
#include "platform/backends/desktop/process_environment.h"
#include "platform/speaker.h"
#include "platform/tone/stream_clock.h"

int main(int argc, char** argv) {
  zodaruv::SetProcessEnvironment();
  std::vector<unsigned> frequencies;
  const char* stalls_file = nullptr;
  char* each_note = nullptr;
  std::vector<pid_t> started;
  int first = 1;
  double rest_s = 0;
  double gap_s = 0.06;
  for (; first + 1 < argc; first += 2) {
    if (std::strcmp(argv[first], "--stalls") == 0)
      stalls_file = argv[first + 1];
    else if (std::strcmp(argv[first], "--rest") == 0)
      rest_s = std::stod(argv[first + 1]);
    else if (std::strcmp(argv[first], "--gap") == 0)
      gap_s = std::stod(argv[first + 1]);
    else if (std::strcmp(argv[first], "--each-note") == 0)
      each_note = argv[first + 1];
    else
      break;
  }
  for (int i = first; i < argc; ++i) {
    const unsigned long hz = std::stoul(argv[i]);
    if (hz < 19 || hz > 65535) return 2;
    frequencies.push_back(static_cast<unsigned>(hz));
  }
  using namespace std::chrono_literals;
  auto speaker = zodaruv::OpenDesktopSpeaker();
  // The program's first note comes long after start, once an output plays.
  for (int i = 0; i < 500 && speaker->Stats().output.empty(); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(300ms);
  std::vector<std::int64_t> shortest_ns, longest_ns;
  for (unsigned hz : frequencies) {
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t on = zodaruv::HostClockNs();
    const std::int64_t off = on + 200'000'000;
    speaker->Set(zodaruv::kTimerClockHz / hz, on);
    speaker->Set(0, off);
    if (each_note) {
      char* program_argv[] = {each_note, nullptr};
      pid_t pid = 0;
      if (posix_spawn(&pid, each_note, nullptr, nullptr, program_argv, environ) != 0) return 1;
      started.push_back(pid);
    }
    shortest_ns.push_back(off - on);
    longest_ns.push_back(off - on);
    std::this_thread::sleep_until(start + 200ms + std::chrono::duration<double>(gap_s));
  }
  std::this_thread::sleep_for(100ms);
  std::this_thread::sleep_for(std::chrono::duration<double>(rest_s));
  bool all_ran = true;
  for (pid_t pid : started) {
    int status = 0;
    all_ran = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all_ran;
  }
  if (!all_ran) return 1;
  if (stalls_file) {
    const zodaruv::SpeakerStats stats = speaker->Stats();
    FILE* file = std::fopen(stalls_file, "w");
    if (!file) return 2;
    std::fprintf(file, "%d %d\n", stats.server_ran_empty, stats.changes_late);
    std::fclose(file);
  }
  speaker.reset();  // closes the device, which flushes its output
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    std::printf("%u %u %lld %lld\n", frequencies[i], zodaruv::kTimerClockHz / frequencies[i],
                static_cast<long long>(shortest_ns[i]), static_cast<long long>(longest_ns[i]));
  return 0;
}
