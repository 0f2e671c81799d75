// What the console services, the clock, the speaker and the graphics library
// run on. Each backend folder under platform/backends/ provides one: the
// desktop (terminal, SDL window, SDL audio), the headless twin for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "platform/key_buffer.h"
#include "platform/text/text_view.h"

namespace zodaruv {

struct TimeOfDay {
  std::uint16_t hours = 0;
  std::uint16_t minutes = 0;
  std::uint16_t seconds = 0;
  std::uint16_t hundredths = 0;
};

struct Framebuffer;

class Host {
 public:
  // Blocks the program still holds go with the host, as DOS took back a
  // program's memory when it ended: an early end does not free them.
  virtual ~Host();

  // Keyboard ---------------------------------------------------------------
  // The backends push keys and the break here; the console reads them.
  KeyBuffer& Keys() { return keys_; }

  // Text console -----------------------------------------------------------
  // Rows and columns of the console window, taken once at start.
  virtual int TextRows() = 0;
  virtual int TextColumns() = 0;
  // Where the console is shown; nullptr: nowhere.
  virtual TextView* ConsoleView() = 0;

  // Clock and waits --------------------------------------------------------
  virtual TimeOfDay LocalTime() = 0;
  // Waits ms milliseconds of real time; keys typed meanwhile go to the key
  // buffer and a break is recorded, but neither ends the wait.
  virtual void Sleep(std::uint32_t ms) = 0;
  // Returns once the key buffer holds a key or a break is raised.
  virtual void WaitForKey() = 0;

  // Speaker: divisor of the 1,193,181 Hz timer clock; 0 is silence.
  virtual void SetSpeaker(std::uint32_t divisor) = 0;

  // Graphics display -------------------------------------------------------
  // Whether a VGA-class display can be had at all.
  virtual bool DetectDisplay() = 0;
  // Shows fb from now on until CloseDisplay; false if it cannot be opened.
  virtual bool OpenDisplay(const Framebuffer& fb) = 0;
  // The shown picture is brought up to date with fb.
  virtual void Present() = 0;
  virtual void CloseDisplay() = 0;

  // Files and memory -------------------------------------------------------
  // The host folder that is drive D:, or none.
  virtual std::optional<std::filesystem::path> DriveD() = 0;
  // A heap block, or nullptr when none can be had.
  virtual void* AllocateBlock(std::size_t size);
  virtual void FreeBlock(void* block);
  // Blocks taken and not yet given back.
  std::size_t LiveBlocks() const { return blocks_.size(); }

 private:
  KeyBuffer keys_;
  std::unordered_set<void*> blocks_;
};

// The backend in use; set once by the entry (or a test) before anything runs.
void UseHost(Host& host);
Host& TheHost();

}  // namespace zodaruv
