#include "platform/graph/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/graph/window_keys.h"
#include "platform/keyboard.h"
#include "platform/palette.h"

namespace zodaruv {
namespace {

constexpr int kWidth = Framebuffer::kWidth, kHeight = Framebuffer::kHeight;

// Drivers that put the window on a screen someone looks at. SDL's
// offscreen and dummy drivers would "succeed" with nothing shown.
bool ShowsAWindow(const char* driver) {
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

int ScaleFor(int width, int height) { return std::max(1, std::min(width / kWidth, height / kHeight)); }

class SdlWindowImpl final : public SdlWindow {
 public:
  ~SdlWindowImpl() override {
    Close();
    QuitVideo();
  }

  // A display found stays connected for the Open that follows it; Close
  // (or the end of the program) lets it go.
  bool DisplayAvailable() override { return StartVideo(); }

  bool Open(const Framebuffer& fb) override {
    if (window_ || !StartVideo()) return false;
    SDL_Rect usable{0, 0, kWidth, kHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = ScaleFor(usable.w, usable.h);
    window_ = SDL_CreateWindow("Zodaruv", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                               kHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) {
      QuitVideo();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, kWidth, kHeight);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    SDL_StartTextInput();
    if (wake_event_ == 0) wake_event_ = SDL_RegisterEvents(1);
    if (wake_event_ != static_cast<Uint32>(-1)) {
      const Uint32 type = wake_event_;
      // Keys the terminal's thread pushes must end an event wait here.
      Keyboard().SetWaker([type] {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
      });
    }
    fb_ = &fb;
    full_redraw_ = true;
    swallow_text_ = false;
    Present();
    return true;
  }

  bool IsOpen() const override { return window_ != nullptr; }

  void Present() override {
    if (!window_) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    if (target != target_ || target->w != target_w_ || target->h != target_h_) full_redraw_ = true;
    if (!full_redraw_ && fb_->pixels == shown_.pixels) {
      if (exposed_) SDL_UpdateWindowSurface(window_);
      exposed_ = false;
      return;
    }
    if (!picture_ || picture_->format->format != target->format->format) {
      SDL_FreeSurface(picture_);
      picture_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, target->format->BitsPerPixel,
                                                target->format->format);
      if (!picture_) return;
      for (std::size_t i = 0; i < kEgaPalette.size(); ++i)
        colours_[i] = SDL_MapRGB(picture_->format, kEgaPalette[i].r, kEgaPalette[i].g, kEgaPalette[i].b);
      full_redraw_ = true;
    }
    Paint();
    const int scale = ScaleFor(target->w, target->h);
    SDL_Rect place{(target->w - kWidth * scale) / 2, (target->h - kHeight * scale) / 2, kWidth * scale,
                   kHeight * scale};
    if (full_redraw_) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    if (scale == 1)
      SDL_BlitSurface(picture_, nullptr, target, &place);
    else
      SDL_BlitScaled(picture_, nullptr, target, &place);
    SDL_UpdateWindowSurface(window_);
    shown_.pixels = fb_->pixels;
    target_ = target;
    target_w_ = target->w;
    target_h_ = target->h;
    full_redraw_ = false;
    exposed_ = false;
  }

  void Close() override {
    if (!window_) return;
    Keyboard().SetWaker(nullptr);
    SDL_StopTextInput();
    SDL_FreeSurface(picture_);
    picture_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    target_ = nullptr;
    fb_ = nullptr;
    QuitVideo();
  }

  void Pump(std::optional<std::chrono::steady_clock::time_point> deadline, bool stop_on_input) override {
    Present();
    for (;;) {
      SDL_Event event;
      while (window_ && SDL_PollEvent(&event)) Handle(event);
      if (full_redraw_ || exposed_) Present();
      if (stop_on_input && (Keyboard().Size() > 0 || Keyboard().BreakRaised())) return;
      int timeout = -1;
      if (deadline) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= *deadline) return;
        // Whole milliseconds of event wait, then the last fraction slept to
        // the deadline itself: a note keeps its length to the microsecond
        // without spinning round the loop.
        timeout = static_cast<int>(std::chrono::floor<std::chrono::milliseconds>(*deadline - now).count());
        if (timeout == 0) {
          std::this_thread::sleep_until(*deadline);
          continue;
        }
      }
      if (!window_) {
        Keyboard().WaitUntil(deadline);
        if (!stop_on_input && deadline) continue;
        return;
      }
      if (SDL_WaitEventTimeout(&event, timeout)) Handle(event);
    }
  }

 private:
  bool StartVideo() {
    if (video_) return true;
    // Signals are the terminal's business.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only drivers whose display is announced are tried: SDL would go on to
    // the console's DRM device, and a display library that finds nothing
    // writes its complaint over the terminal. SDL_VIDEODRIVER, when set,
    // still wins over this hint.
    std::string drivers;
    if (std::getenv("DISPLAY")) drivers = "x11";
    if (std::getenv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty() && !std::getenv("SDL_VIDEODRIVER")) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    video_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!ShowsAWindow(driver)) {
      QuitVideo();
      return false;
    }
    // X11 shows a window surface directly through shared memory; SDL would
    // otherwise route it through an OpenGL texture, loading a GL driver of
    // tens of megabytes to show a 16-colour picture. Wayland has only the
    // texture route.
    if (std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return true;
  }

  void QuitVideo() {
    if (!video_) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
  }

  // The framebuffer's colour indices into the picture surface's pixels.
  void Paint() {
    if (SDL_MUSTLOCK(picture_)) SDL_LockSurface(picture_);
    const int bytes = picture_->format->BytesPerPixel;
    for (int y = 0; y < kHeight; ++y) {
      auto* row = static_cast<std::uint8_t*>(picture_->pixels) + y * picture_->pitch;
      const std::uint8_t* src = &fb_->pixels[static_cast<std::size_t>(y) * kWidth];
      if (bytes == 4) {
        auto* out = reinterpret_cast<Uint32*>(row);
        for (int x = 0; x < kWidth; ++x) out[x] = colours_[src[x] & 0x0F];
      } else {
        // The low bytes of a mapped colour are its pixel on little-endian hosts.
        for (int x = 0; x < kWidth; ++x) std::memcpy(row + x * bytes, &colours_[src[x] & 0x0F], bytes);
      }
    }
    if (SDL_MUSTLOCK(picture_)) SDL_UnlockSurface(picture_);
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN: {
        const WindowKeyDown down = TranslateKeyDown(event.key.keysym);
        // The text input that follows a key already given (Alt+Q, Ctrl+1)
        // must not give its character as well.
        swallow_text_ = down.kind != WindowKeyDown::Kind::kText;
        if (down.kind == WindowKeyDown::Kind::kKey) Keyboard().Push(down.key);
        if (down.kind == WindowKeyDown::Kind::kBreak) Keyboard().RaiseBreak();
        break;
      }
      case SDL_TEXTINPUT:
        if (swallow_text_) {
          swallow_text_ = false;
          break;
        }
        for (const Key& key : TranslateText(event.text.text)) Keyboard().Push(key);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) Keyboard().RaiseBreak();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) full_redraw_ = true;
        break;
      case SDL_QUIT:
        Keyboard().RaiseBreak();
        break;
      default:
        break;
    }
  }

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  const Framebuffer* fb_ = nullptr;
  // The picture in the window's own pixel format, at 1:1.
  SDL_Surface* picture_ = nullptr;
  std::array<Uint32, 16> colours_{};
  // What the window shows, to skip presents that would change nothing.
  Framebuffer shown_;
  SDL_Surface* target_ = nullptr;
  int target_w_ = 0, target_h_ = 0;
  bool full_redraw_ = true;
  bool exposed_ = false;
  bool swallow_text_ = false;
  Uint32 wake_event_ = 0;
};

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Create() { return std::make_unique<SdlWindowImpl>(); }

}  // namespace zodaruv
