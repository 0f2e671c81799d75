// The backend the console services and the graphics library run on: the
// user's terminal, the host clock, SDL audio and an SDL window in the real
// program; twins with no terminal, window, sound or real waiting in tests.
#pragma once

#include <cstdint>

namespace zodaruv {

struct TimeOfDay {
  std::uint16_t hours = 0;
  std::uint16_t minutes = 0;
  std::uint16_t seconds = 0;
  std::uint16_t hundredths = 0;
};

struct Framebuffer;

// Where the text console's cells are shown. The console keeps its own model
// of cursor, wrap and scroll and tells the view only the results.
class TextView {
 public:
  virtual ~TextView() = default;
  virtual void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) = 0;
  // The whole window moves up one row; the new bottom row is blank in attr.
  virtual void ScrollUp(std::uint8_t attr) = 0;
  virtual void Clear(std::uint8_t attr) = 0;
  virtual void MoveCursor(int row, int col) = 0;
  virtual void Bell() = 0;
  // End of one console output: everything must be visible when it returns.
  virtual void Flush() = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Text console -----------------------------------------------------------
  // Rows and columns of the console window, taken once at start.
  virtual int TextRows() = 0;
  virtual int TextColumns() = 0;
  // nullptr: the console is not shown anywhere.
  virtual TextView* Terminal() = 0;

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
};

// The backend in use; set once by the entry (or a test) before anything runs.
void UseHost(Host& host);
Host& TheHost();

}  // namespace zodaruv
