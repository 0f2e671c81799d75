// A host with no terminal, window, sound or real waiting: a cell screen, a
// scripted keyboard, a virtual clock the waits advance, and a log of tones.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/host.h"
#include "platform/key_buffer.h"
#include "platform/speaker.h"

namespace zodaruv {

// The script ran out while the program waited for a key.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waits for a key the script does not type") {}
};

class HeadlessHost : public Host {
 public:
  HeadlessHost(int rows = 25, int columns = 80);

  // Test controls -----------------------------------------------------------
  // Real milliseconds that one requested millisecond of wait takes: 0.64
  // makes waits run 1.5625 times fast, 0 makes them take no time.
  void SetWaitScale(double real_ms_per_ms) { wait_scale_ = real_ms_per_ms; }
  void SetTimeOfDay(TimeOfDay start);
  // A key typed (or the break pressed) at a moment of the virtual clock.
  void TypeAt(double at_ms, Key key);
  void TypeAt(double at_ms, std::uint8_t ch) { TypeAt(at_ms, CharKey(ch)); }
  void BreakAt(double at_ms);
  void SetDisplayPresent(bool present) { display_present_ = present; }
  // Drive D: is this folder from now on (by default: as the desktop finds it).
  void SetDriveD(std::filesystem::path folder) { drive_d_ = std::move(folder); }
  // While set, every heap block asked for is refused.
  void SetHeapExhausted(bool exhausted) { heap_exhausted_ = exhausted; }

  double NowMs() const { return now_ms_; }
  const std::vector<ToneChange>& Tones() const { return tones_; }
  bool DisplayOpen() const { return display_ != nullptr; }
  int Presents() const { return presents_; }
  // Every Sleep's requested length, in order.
  std::vector<std::uint32_t> sleeps;
  // Called at the start of every Sleep, so a test can look at the state
  // the program waits in.
  std::function<void(std::uint32_t ms)> on_sleep;

  // Host -----------------------------------------------------------------
  int TextRows() override { return rows_; }
  int TextColumns() override { return columns_; }
  TextView* ConsoleView() override { return nullptr; }
  TimeOfDay LocalTime() override;
  void Sleep(std::uint32_t ms) override;
  void WaitForKey() override;
  void SetSpeaker(std::uint32_t divisor) override;
  bool DetectDisplay() override { return display_present_; }
  bool OpenDisplay(const Framebuffer& fb) override;
  void Present() override { ++presents_; }
  void CloseDisplay() override { display_ = nullptr; }
  std::optional<std::filesystem::path> DriveD() override { return drive_d_; }
  void* AllocateBlock(std::size_t size) override { return heap_exhausted_ ? nullptr : Host::AllocateBlock(size); }

 private:
  struct Event {
    double at_ms;
    std::optional<Key> key;  // none: the break
  };
  void Schedule(Event event);
  void Advance(double to_ms);

  int rows_, columns_;
  double wait_scale_ = 1.0;
  double start_ms_ = 12 * 3600 * 1000.0;
  double now_ms_ = 0;
  std::deque<Event> script_;
  std::vector<ToneChange> tones_;
  bool display_present_ = true;
  const Framebuffer* display_ = nullptr;
  int presents_ = 0;
  std::optional<std::filesystem::path> drive_d_;
  bool heap_exhausted_ = false;
};

}  // namespace zodaruv
