#include "platform/backends/sdl_window/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/backends/sdl_window/window_icon.h"
#include "platform/backends/sdl_window/window_keys.h"
#include "platform/backends/sdl_window/x11_faults.h"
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

// The window's own id on an X display; 0 on any other.
unsigned long X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// The descriptor of the display's own connection, which becomes readable
// when events arrive; -1 when the driver's is not known.
int DisplayDescriptor(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return -1;
  switch (info.subsystem) {
    case SDL_SYSWM_X11: return ConnectionNumber(info.info.x11.display);
    case SDL_SYSWM_WAYLAND: {
      // SDL loads the Wayland client library itself; its function is found
      // there rather than linked.
      void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
      if (!library) return -1;
      using GetFd = int (*)(void*);
      auto get_fd = reinterpret_cast<GetFd>(dlsym(library, "wl_display_get_fd"));
      const int fd = get_fd ? get_fd(info.info.wl.display) : -1;
      dlclose(library);
      return fd;
    }
    default: return -1;
  }
}

}  // namespace

struct SdlWindow::State {
  State(KeyBuffer& keys, DisplayLost on_lost)
      : keys(keys), wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), on_lost_(std::move(on_lost)) {
    // Whichever thread pushes a key, only this descriptor is touched.
    const int fd = wake_fd;
    keys.SetWaker([fd] {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
    });
  }

  ~State() {
    Close();
    QuitVideo();
    keys.SetWaker(nullptr);
    close(wake_fd);
  }

  bool DisplayAvailable() { return StartVideo(); }

  bool Open(const Framebuffer& fb) {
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
    SetWindowIcon(window_);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    SDL_StartTextInput();
    display_fd_ = DisplayDescriptor(window_);
    x11_window_ = X11WindowOf(window_);
    if (x11_window_ != 0) {
      WatchX11Window(x11_window_);
      // A window destroyed by another client shows only in the raw events.
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    fb_ = &fb;
    full_redraw_ = true;
    swallow_text_ = false;
    Present();
    return true;
  }

  bool IsOpen() const { return window_ != nullptr; }

  void Present() {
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
      picture_ =
          SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, target->format->BitsPerPixel, target->format->format);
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

  void Close() {
    if (!window_) return;
    SDL_StopTextInput();
    SDL_FreeSurface(picture_);
    picture_ = nullptr;
    // Errors about it from here on are our own closing's.
    WatchX11Window(0);
    x11_window_ = 0;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    target_ = nullptr;
    fb_ = nullptr;
    display_fd_ = -1;
    QuitVideo();
  }

  void Wait(std::optional<std::chrono::steady_clock::time_point> deadline, bool until_key) {
    Present();
    for (;;) {
      TakeEvents();
      // A present can read events off the connection into the queue, where
      // the wait below would not see them.
      if (full_redraw_ || exposed_) {
        Present();
        TakeEvents();
      }
      if (until_key && (keys.Size() > 0 || keys.BreakRaised())) return;
      if (deadline && std::chrono::steady_clock::now() >= *deadline) return;
      if (!window_) {
        // Closed meanwhile: keys from elsewhere still end a wait for one.
        if (until_key)
          keys.WaitUntil(std::nullopt);
        else if (deadline)
          std::this_thread::sleep_until(*deadline);
        return;
      }
      Block(deadline);
    }
  }

 private:
  void TakeEvents() {
    SDL_Event event;
    while (window_ && SDL_PollEvent(&event)) Handle(event);
  }

  // Until the display or the key buffer has something, or the deadline,
  // whichever comes first; the deadline is kept to the microsecond.
  void Block(std::optional<std::chrono::steady_clock::time_point> deadline) {
    // A driver whose connection is not known is looked at every few
    // milliseconds instead.
    constexpr auto kBlindWait = std::chrono::milliseconds(4);
    std::optional<std::chrono::nanoseconds> wait;
    if (deadline) wait = std::max(*deadline - std::chrono::steady_clock::now(), std::chrono::nanoseconds(0));
    if (display_fd_ < 0 && (!wait || *wait > kBlindWait)) wait = kBlindWait;
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {display_fd_, POLLIN, 0}};
    timespec ts{};
    if (wait) {
      ts.tv_sec = static_cast<time_t>(wait->count() / 1'000'000'000);
      ts.tv_nsec = static_cast<long>(wait->count() % 1'000'000'000);
    }
    const int ready = ppoll(fds, display_fd_ < 0 ? 1 : 2, wait ? &ts : nullptr, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = read(wake_fd, &count, sizeof count);
    }
  }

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
    // Before SDL's video, which keeps whatever handlers it finds and puts
    // them back when it ends.
    if (std::getenv("DISPLAY")) CatchX11Faults(on_lost_);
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
        if (down.kind == WindowKeyDown::Kind::kKey) keys.Push(down.key);
        if (down.kind == WindowKeyDown::Kind::kBreak) keys.RaiseBreak();
        break;
      }
      case SDL_TEXTINPUT:
        if (swallow_text_) {
          swallow_text_ = false;
          break;
        }
        for (const Key& key : TranslateText(event.text.text)) keys.Push(key);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) keys.RaiseBreak();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) full_redraw_ = true;
        break;
      case SDL_QUIT: keys.RaiseBreak(); break;
      case SDL_SYSWMEVENT: {
        const SDL_SysWMmsg* msg = event.syswm.msg;
        if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
            msg->msg.x11.event.xdestroywindow.window == x11_window_)
          X11WindowDestroyed();
        break;
      }
      default: break;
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
  int display_fd_ = -1;
  unsigned long x11_window_ = 0;

 public:
  KeyBuffer& keys;
  const int wake_fd;

 private:
  const DisplayLost on_lost_;
};

SdlWindow::SdlWindow(KeyBuffer& keys, DisplayLost on_lost)
    : state_(std::make_unique<State>(keys, std::move(on_lost))) {}
SdlWindow::~SdlWindow() = default;
bool SdlWindow::DisplayAvailable() { return state_->DisplayAvailable(); }
bool SdlWindow::Open(const Framebuffer& fb) { return state_->Open(fb); }
bool SdlWindow::IsOpen() const { return state_->IsOpen(); }
void SdlWindow::Present() { state_->Present(); }
void SdlWindow::Close() { state_->Close(); }
void SdlWindow::WaitUntil(std::chrono::steady_clock::time_point deadline) { state_->Wait(deadline, false); }
void SdlWindow::WaitForKey() { state_->Wait(std::nullopt, true); }

}  // namespace zodaruv
