#include "platform/backends/sdl_window/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backends/sdl_window/frame_painter.h"
#include "platform/backends/sdl_window/frame_scaling.h"
#include "platform/backends/sdl_window/held_keys.h"
#include "platform/backends/sdl_window/pictures_folder.h"
#include "platform/backends/sdl_window/screenshot.h"
#include "platform/backends/sdl_window/wayland_seat.h"
#include "platform/backends/sdl_window/window_commands.h"
#include "platform/backends/sdl_window/window_icon.h"
#include "platform/backends/sdl_window/window_keys.h"
#include "platform/backends/sdl_window/x11_faults.h"

namespace zodaruv {
namespace {

// Drivers that put the window on a screen someone looks at. SDL's
// offscreen and dummy drivers would "succeed" with nothing shown.
bool ShowsAWindow(const char* driver) {
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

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

  bool Open(WindowPicture& picture) {
    if (window_ || !StartVideo()) return false;
    SDL_Rect usable{0, 0, kFrameWidth, kFrameHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = FrameScale(usable.w, usable.h);
    // High-DPI aware: the window is drawn at the screen's own pixels, so the
    // desktop's scaling cannot smooth it into colours that are not EGA's.
    window_ = SDL_CreateWindow("Zodaruv", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFrameWidth * scale,
                               kFrameHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      QuitVideo();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, kFrameWidth, kFrameHeight);
    SetWindowIcon(window_);
    SDL_StartTextInput();
    display_fd_ = DisplayDescriptor(window_);
    x11_window_ = X11WindowOf(window_);
    if (x11_window_ != 0) {
      WatchX11Window(x11_window_);
      // A window destroyed by another client shows only in the raw events.
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    picture_ = &picture;
    full_redraw_ = true;
    swallow_text_ = false;
    held_.Clear();
    stale_press_ = false;
    TakeFocus(std::chrono::steady_clock::now());
    Present();
    return true;
  }

  bool Open(const Framebuffer& fb) {
    if (window_) return false;
    fb_picture_.emplace(fb);
    return Open(*fb_picture_);
  }

  void Show(WindowPicture& picture) {
    if (!window_) return;
    picture_ = &picture;
    full_redraw_ = true;
  }

  void Show(const Framebuffer& fb) {
    fb_picture_.emplace(fb);
    Show(*fb_picture_);
  }

  bool IsOpen() const { return window_ != nullptr; }

  void Present() {
    if (!window_ || lost_) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    no_surface_ = !target;
    if (!target) return;
    const int width = picture_->Width(), height = picture_->Height();
    const auto now = std::chrono::steady_clock::now();
    const std::uint8_t* dots = picture_->DotsAt(now);
    next_change_ = picture_->NextChange(now);
    if (target != target_ || target->w != target_w_ || target->h != target_h_ || target->format->format != format_ ||
        width != shown_w_ || height != shown_h_)
      full_redraw_ = true;
    int first = 0, last = height - 1;
    if (!full_redraw_) {
      const auto row_differs = [&](int y) {
        return std::memcmp(dots + y * width, shown_.data() + y * width, static_cast<std::size_t>(width)) != 0;
      };
      while (first < height && !row_differs(first)) ++first;
      if (first == height) {
        if (exposed_) SDL_UpdateWindowSurface(window_);
        exposed_ = false;
        return;
      }
      while (!row_differs(last)) --last;
    }
    const FramePainter::Rows painted = painter_.Paint(target, dots, width, height, first, last, full_redraw_);
    const FrameRect place = FramePlace(target->w, target->h);
    if (full_redraw_ || exposed_) {
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_Rect band{place.x, painted.top, place.w, painted.bottom - painted.top};
      if (band.w > 0 && band.h > 0) SDL_UpdateWindowSurfaceRects(window_, &band, 1);
    }
    shown_.assign(dots, dots + width * height);
    shown_w_ = width;
    shown_h_ = height;
    target_ = target;
    target_w_ = target->w;
    target_h_ = target->h;
    format_ = target->format->format;
    full_redraw_ = false;
    exposed_ = false;
  }

  void Close() {
    if (!window_ || lost_) return;
    SDL_StopTextInput();
    // Errors about it from here on are our own closing's.
    WatchX11Window(0);
    x11_window_ = 0;
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    target_ = nullptr;
    picture_ = nullptr;
    shown_w_ = shown_h_ = 0;
    focus_wanted_until_.reset();
    display_fd_ = -1;
    QuitVideo();
  }

  void Wait(std::optional<std::chrono::steady_clock::time_point> deadline, bool until_key) {
    Present();
    for (;;) {
      TakeEvents();
      const auto now = std::chrono::steady_clock::now();
      KeepFocus(now);
      // A present can read events off the connection into the queue, where
      // the wait below would not see them.
      if (full_redraw_ || exposed_ || (next_change_ && now >= *next_change_)) {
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
      auto wake = deadline;
      const auto earlier = [&wake](std::optional<std::chrono::steady_clock::time_point> t) {
        if (t && (!wake || *t < *wake)) wake = t;
      };
      earlier(next_change_);
      if (focus_wanted_until_) earlier(next_focus_try_);
      // Events taken after the present (a second resize while a large one
      // was painted) may want another, and the display will not wake us
      // for them: drawn at once, or soon when SDL had no surface to give.
      if (full_redraw_ || exposed_) earlier(no_surface_ ? now + kSurfaceRetry : now);
      Block(wake);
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
    timespec ts{};
    if (wait) {
      ts.tv_sec = static_cast<time_t>(wait->count() / 1'000'000'000);
      ts.tv_nsec = static_cast<long>(wait->count() % 1'000'000'000);
    }
    bool woken = false;
    if (wake_fd < FD_SETSIZE && display_fd_ < FD_SETSIZE) {
      // pselect rather than ppoll: the same nanosecond timeout, and the one
      // of the two that libfaketime scales when a test speeds the clock up.
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(wake_fd, &readable);
      if (display_fd_ >= 0) FD_SET(display_fd_, &readable);
      const int ready =
          pselect(std::max(wake_fd, display_fd_) + 1, &readable, nullptr, nullptr, wait ? &ts : nullptr, nullptr);
      woken = ready > 0 && FD_ISSET(wake_fd, &readable);
    } else {
      pollfd fds[2] = {{wake_fd, POLLIN, 0}, {display_fd_, POLLIN, 0}};
      const int ready = ppoll(fds, display_fd_ < 0 ? 1 : 2, wait ? &ts : nullptr, nullptr);
      woken = ready > 0 && (fds[0].revents & POLLIN);
    }
    if (woken) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = read(wake_fd, &count, sizeof count);
    }
  }

  // Asked for at once and again until the window has it: a window manager
  // may still be taking the new window in when the first request arrives.
  void TakeFocus(std::chrono::steady_clock::time_point now) {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    focus_wanted_until_ = now + kFocusTries;
    next_focus_try_ = now + kFocusRetry;
  }

  void KeepFocus(std::chrono::steady_clock::time_point now) {
    if (!focus_wanted_until_) return;
    if (!window_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) || now >= *focus_wanted_until_) {
      focus_wanted_until_.reset();
      return;
    }
    if (now < next_focus_try_) return;
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    next_focus_try_ = now + kFocusRetry;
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
    // Wayland first only on a compositor with a seat: one without has no
    // keyboard, and SDL's Wayland video would crash on it.
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    const bool wayland_first = forced ? std::strncmp(forced, "wayland", 7) == 0 : drivers.empty();
    if (std::getenv("WAYLAND_DISPLAY") && !(wayland_first && !WaylandHasSeat()))
      drivers += drivers.empty() ? "wayland" : ",wayland";
    else if (forced && wayland_first)
      return false;
    if (drivers.empty() && !forced) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // Before SDL's video, which keeps whatever handlers it finds and puts
    // them back when it ends.
    if (std::getenv("DISPLAY")) CatchX11Faults([this](const std::string& why) { Lost(why); });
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

  // From inside Xlib's fault handlers: from here on nothing calls SDL, so
  // that the owner's ending (the break's mark on the window's text mode
  // included) never draws on the dead connection.
  void Lost(const std::string& why) {
    lost_ = true;
    if (on_lost_) on_lost_(why);
  }

  void QuitVideo() {
    if (!video_ || lost_) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN: {
        if (stale_press_) {
          // Nor the text that follows it.
          stale_press_ = false;
          swallow_text_ = true;
          break;
        }
        if (const WindowCommand command = CommandOf(event.key.keysym); command != WindowCommand::kNone) {
          // The window's own, never the program's; held, it acts once.
          swallow_text_ = true;
          if (!event.key.repeat) Do(command);
          break;
        }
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
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus_wanted_until_.reset();
        break;
      case SDL_QUIT: keys.RaiseBreak(); break;
      case SDL_SYSWMEVENT: {
        const SDL_SysWMmsg* msg = event.syswm.msg;
        if (!msg || msg->subsystem != SDL_SYSWM_X11) break;
        const XEvent& x = msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == x11_window_) X11WindowDestroyed();
        // Each X key event comes just before the key event SDL makes of it.
        if (x.type == KeymapNotify) held_.Focused(x.xkeymap.key_vector);
        if (x.type == KeyPress) stale_press_ = held_.Stale(x.xkey.keycode);
        if (x.type == KeyRelease) held_.Released(x.xkey.keycode);
        break;
      }
      default: break;
    }
  }

  void Do(WindowCommand command) {
    switch (command) {
      case WindowCommand::kToggleFullscreen: {
        // The desktop's own size, so the frame takes the largest whole
        // scale that fits it, black around.
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (!full) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        // With no window manager SDL misses the size it comes back to, and
        // would go on painting a surface of the screen's size: it is told.
        if (full && windowed_w_ > 0) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
        full_redraw_ = true;
        break;
      }
      case WindowCommand::kScreenshot: {
        // The picture as it stands now, blinks and all.
        const auto now = std::chrono::steady_clock::now();
        const std::time_t clock = std::time(nullptr);
        std::tm local{};
        localtime_r(&clock, &local);
        const SavedScreenshot saved =
            SaveScreenshot(PicturesFolder(), picture_->DotsAt(now), picture_->Width(), picture_->Height(), local);
        if (saved.path.empty())
          std::fprintf(stderr, "zodaruv: the screenshot could not be saved: %s\n", saved.error.c_str());
        else
          std::fprintf(stderr, "zodaruv: screenshot saved as %s\n", saved.path.c_str());
        break;
      }
      case WindowCommand::kNone: break;
    }
  }

  static constexpr auto kFocusTries = std::chrono::seconds(3);
  static constexpr auto kFocusRetry = std::chrono::milliseconds(50);
  static constexpr auto kSurfaceRetry = std::chrono::milliseconds(20);

  bool video_ = false;
  bool lost_ = false;
  SDL_Window* window_ = nullptr;
  WindowPicture* picture_ = nullptr;
  std::optional<FramebufferPicture> fb_picture_;
  std::optional<std::chrono::steady_clock::time_point> next_change_;
  FramePainter painter_;
  // What the window shows, to present only what changed.
  std::vector<std::uint8_t> shown_;
  int shown_w_ = 0, shown_h_ = 0;
  SDL_Surface* target_ = nullptr;
  int target_w_ = 0, target_h_ = 0;
  Uint32 format_ = 0;
  bool full_redraw_ = true;
  bool exposed_ = false;
  bool no_surface_ = false;
  // The window's size before it took the whole screen.
  int windowed_w_ = 0, windowed_h_ = 0;
  bool swallow_text_ = false;
  HeldKeys held_;
  bool stale_press_ = false;
  int display_fd_ = -1;
  unsigned long x11_window_ = 0;
  std::optional<std::chrono::steady_clock::time_point> focus_wanted_until_;
  std::chrono::steady_clock::time_point next_focus_try_;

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
bool SdlWindow::Open(WindowPicture& picture) { return state_->Open(picture); }
void SdlWindow::Show(const Framebuffer& fb) { state_->Show(fb); }
void SdlWindow::Show(WindowPicture& picture) { state_->Show(picture); }
bool SdlWindow::IsOpen() const { return state_->IsOpen(); }
void SdlWindow::Present() { state_->Present(); }
void SdlWindow::Close() { state_->Close(); }
void SdlWindow::WaitUntil(std::chrono::steady_clock::time_point deadline) { state_->Wait(deadline, false); }
void SdlWindow::WaitForKey() { state_->Wait(std::nullopt, true); }

}  // namespace zodaruv
