#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/window_focus.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/desktop_input.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/screen_trace.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"

namespace platform::ui {
namespace {

// The key window in a desktop window at the screen's size in points, drawn at
// one pixel a point (any other screen scale is shown scaled). The mouse is one
// finger (a click a tap, a drag a pan); the wheel scrolls the scroll view under
// the pointer; typed text, backspace and Return go to the first responder, Tab
// moves to the next field and Escape goes back. Closing the window ends the run
// loop: the app then terminates as the phone ends it.
class SdlHost : public WindowHost {
 public:
  ~SdlHost() override {
    if (scaleBefore_ > 0)
      Screen::mainScreen().setScale(scaleBefore_);
    Pasteboard::generalPasteboard().connectClipboard(nullptr, nullptr);
    if (window_)
      SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error)
        *error = SDL_GetError();
      return false;
    }
    // Without a display SDL falls back to a driver that shows nothing and polls for
    // events every millisecond: that is no desktop, the app runs headless. A driver
    // asked for by name is taken as it is.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      if (error)
        *error = "no display";
      return false;
    }
    // The window's pixels as the X server's own (shared memory), not a GL texture that SDL
    // would draw whole at every update.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window shows a point as a pixel: drawn at that scale, every picture of the screen (the
    // frame, the layers' drawings, map tiles, offscreen passes) is a quarter of the phone's
    // double-scale one, and no larger frame is drawn only to be shrunk.
    scaleBefore_ = Screen::mainScreen().scale();
    Screen::mainScreen().setScale(1);
    Rect b = Screen::mainScreen().bounds();
    // Hidden until its first frame is drawn: the desktop never shows it empty.
    window_ = SDL_CreateWindow(appName().c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               static_cast<int>(b.width()), static_cast<int>(b.height()),
                               SDL_WINDOW_HIDDEN);
    if (!window_ || !SDL_GetWindowSurface(window_)) {
      if (error)
        *error = SDL_GetError();
      return false;
    }
    SDL_StartTextInput();
    // What the user copies in the app goes to the desktop's clipboard.
    Pasteboard::generalPasteboard().connectClipboard(
        [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; },
        []() -> std::optional<std::string> {
          if (!SDL_HasClipboardText())
            return std::nullopt;
          char* text = SDL_GetClipboardText();
          std::string out = text ? text : "";
          SDL_free(text);
          return out;
        });
    Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1))
      wake_->type = type;
    return true;
  }

  bool step() override {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      handle(e);
    if (!shown_)
      showFirstFrame();
    RunLoop::main().runUntilIdle();
    const bool drawn = compositor_.render();
    if (drawn) {
      present();
      ++frames_;
    }
    traceStep(frames_, drawn);
    return !stopped_;
  }

  // The launch's first turn makes the window and its first screen (the start-up placeholder);
  // the window shows with it drawn, before the work that turn queued runs, rather than black
  // until the app has started.
  void showFirstFrame() {
    RunLoop::main().runOnce();
    const bool drawn = compositor_.render();
    SDL_ShowWindow(window_);
    shown_ = true;
    if (drawn) {
      present();
      ++frames_;
    }
  }

  void run() override {
    stopped_ = false;
    auto& loop = RunLoop::main();
    // Work posted on any thread (also by this one while it draws) wakes the wait
    // for window events; one wake-up event at a time is enough.
    loop.setWakeHandler([wake = wake_] {
      if (wake->type != 0 && !wake->pending.exchange(true)) {
        SDL_Event e{};
        e.type = wake->type;
        SDL_PushEvent(&e);
      }
    });
    while (step()) {
      // Asleep until input, posted work, the next timer, the next animation frame
      // or the next minute (the status bar's clock).
      double wait = secondsToNextMinute();
      if (AnimationEngine::shared().hasRunningAnimations())
        wait = std::min(wait, 1.0 / 60);
      else
        graphics::releaseKeptPixelBuffers();
      if (!Clock::current().isVirtual())
        wait = std::min(wait, Clock::current().realSecondsUntil(loop.nextDeadline()));
      wait = std::min(wait, secondsToNextTraceCheck());
      // Work this thread posted while it stepped has run: its wake-up would only turn the loop
      // once more for nothing. Work posted from now on wakes the wait again.
      if (wake_->type != 0 && wake_->pending) {
        SDL_FlushEvent(wake_->type);
        wake_->pending = false;
        if (loop.hasWorkDue())
          wait = 0;
      }
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait * 1000))))
        handle(e);
    }
    loop.setWakeHandler({});
  }

  void stop() override { stopped_ = true; }
  const graphics::Bitmap& frame() const override { return compositor_.bitmap(); }
  int framesDrawn() const override { return frames_; }

 private:
  // The frame goes straight into the window's own pixels, only where it was drawn, shrunk
  // from the screen's scale to the window's points by averaging; the desktop gets just
  // those rectangles. A GL renderer would upload and draw the whole frame each time (on a
  // machine without a graphics card, on every processor).
  void present() {
    const auto& bm = compositor_.bitmap();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (bm.empty() || !surface)
      return;
    const double scale = Screen::mainScreen().scale();
    std::vector<SDL_Rect> shown;
    for (const Rect& area : compositor_.drawnRegion().rects()) {
      SDL_Rect r;
      r.x = std::max(0, static_cast<int>(std::floor(area.minX())));
      r.y = std::max(0, static_cast<int>(std::floor(area.minY())));
      r.w = std::min(surface->w, static_cast<int>(std::ceil(area.maxX()))) - r.x;
      r.h = std::min(surface->h, static_cast<int>(std::ceil(area.maxY()))) - r.y;
      if (r.w > 0 && r.h > 0 && shrinkInto(bm, scale, *surface, r))
        shown.push_back(r);
    }
    if (!shown.empty())
      SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
  }

  // The window pixels of r from the frame: each the mean of the frame pixels it covers
  // (at a scale that is no whole number, the nearest one). Straight into the window's
  // pixels where they are laid out as the frame's.
  static bool shrinkInto(const graphics::Bitmap& bm,
                         double scale,
                         SDL_Surface& surface,
                         const SDL_Rect& r) {
    const auto format = surface.format->format;
    if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
        (!SDL_MUSTLOCK(&surface) || SDL_LockSurface(&surface) == 0)) {
      auto* base = static_cast<std::uint8_t*>(surface.pixels);
      for (int y = 0; y < r.h; ++y)
        shrinkRow(bm, scale, r, y,
                  reinterpret_cast<std::uint32_t*>(base + static_cast<size_t>(r.y + y) *
                                                              static_cast<size_t>(surface.pitch)) +
                      r.x);
      if (SDL_MUSTLOCK(&surface))
        SDL_UnlockSurface(&surface);
      return true;
    }
    std::vector<std::uint32_t> pixels(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    for (int y = 0; y < r.h; ++y)
      shrinkRow(bm, scale, r, y, &pixels[static_cast<size_t>(y) * static_cast<size_t>(r.w)]);
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), r.w, r.h, 32, r.w * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!from)
      return false;
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_Rect to = r;
    const bool done = SDL_BlitSurface(from, nullptr, &surface, &to) == 0;
    SDL_FreeSurface(from);
    return done;
  }

  // Row y of r (window pixels) into out, opaque.
  static void shrinkRow(const graphics::Bitmap& bm,
                        double scale,
                        const SDL_Rect& r,
                        int y,
                        std::uint32_t* out) {
    const int f = std::max(1, static_cast<int>(std::lround(scale)));
    const bool whole = std::abs(scale - f) < 1e-9 && (r.x + r.w) * f <= bm.width() &&
                       (r.y + r.h) * f <= bm.height();
    if (!whole) {
      const int sy = std::min(bm.height() - 1, static_cast<int>((r.y + y + 0.5) * scale));
      for (int x = 0; x < r.w; ++x)
        out[x] = bm.row(sy)[std::min(bm.width() - 1, static_cast<int>((r.x + x + 0.5) * scale))] |
                 0xff000000u;
      return;
    }
    if (f == 2) {
      // The common case, kept plain so it runs fast: two channels share a word, rounded.
      const std::uint32_t* a = bm.row((r.y + y) * 2) + r.x * 2;
      const std::uint32_t* b = bm.row((r.y + y) * 2 + 1) + r.x * 2;
      for (int x = 0; x < r.w; ++x) {
        const std::uint32_t p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
        const std::uint32_t rb = (p0 & 0x00ff00ffu) + (p1 & 0x00ff00ffu) + (p2 & 0x00ff00ffu) +
                                 (p3 & 0x00ff00ffu) + 0x00020002u;
        const std::uint32_t g = (p0 & 0x0000ff00u) + (p1 & 0x0000ff00u) + (p2 & 0x0000ff00u) +
                                (p3 & 0x0000ff00u) + 0x200u;
        out[x] = 0xff000000u | ((rb >> 2) & 0x00ff00ffu) | ((g >> 2) & 0x0000ff00u);
      }
      return;
    }
    const auto n = static_cast<std::uint32_t>(f * f);
    for (int x = 0; x < r.w; ++x) {
      std::uint32_t rb = 0, g = 0;
      for (int j = 0; j < f; ++j) {
        const std::uint32_t* in = bm.row((r.y + y) * f + j) + (r.x + x) * f;
        for (int i = 0; i < f; ++i) {
          rb += in[i] & 0x00ff00ffu;
          g += in[i] & 0x0000ff00u;
        }
      }
      // Sums of up to 256 pixels stay apart in the shared word.
      const std::uint32_t red = ((rb >> 16) + n / 2) / n, blue = ((rb & 0xffff) + n / 2) / n;
      const std::uint32_t green = ((g >> 8) + n / 2) / n;
      out[x] = 0xff000000u | red << 16 | green << 8 | blue;
    }
  }

  // The bundle's display name, as the phone shows it under the icon.
  static std::string appName() {
    if (auto bundle = Bundle::mainBundle()) {
      for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        std::string name = bundle->objectForInfoDictionaryKey(key).stringValue();
        if (!name.empty())
          return name;
      }
    }
    return "Kestravon";
  }

  void wheel(const SDL_MouseWheelEvent& w) {
    Window* key = Window::keyWindow();
    if (!key || finger_)
      return;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    double dx = w.preciseX, dy = w.preciseY;
#else
    double dx = w.x, dy = w.y;
#endif
    if (w.direction == SDL_MOUSEWHEEL_FLIPPED) {
      dx = -dx;
      dy = -dy;
    }
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    // Wheel up shows what is above: the offset goes down.
    desktop::scrollAt(*key, Point{double(x), double(y)}, dx * desktop::kPointsPerWheelNotch,
                      -dy * desktop::kPointsPerWheelNotch);
  }

  static bool isModifier(SDL_Keycode k) {
    switch (k) {
      case SDLK_LSHIFT:
      case SDLK_RSHIFT:
      case SDLK_LCTRL:
      case SDLK_RCTRL:
      case SDLK_LALT:
      case SDLK_RALT:
      case SDLK_LGUI:
      case SDLK_RGUI:
      case SDLK_MODE:
      case SDLK_CAPSLOCK:
        return true;
      default:
        return false;
    }
  }

  static double secondsToNextMinute() {
    double now = Clock::current().now();
    return 60 - std::fmod(now, 60) + 0.01;
  }

  void handle(const SDL_Event& e) {
    if (wake_->type != 0 && e.type == wake_->type) {
      // The loop runs next in this step: later work pushes a new wake-up.
      wake_->pending = false;
      return;
    }
    Window* key = Window::keyWindow();
    switch (e.type) {
      case SDL_QUIT:
        stopped_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
          compositor_.invalidate();
        // A login in the browser learns that the user left the app and came back.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          NotificationCenter::defaultCenter().post(kApplicationWindowDidLoseFocusNotification);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
          NotificationCenter::defaultCenter().post(kApplicationWindowDidGainFocusNotification);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (key && e.button.button == SDL_BUTTON_LEFT) {
          const Point at{double(e.button.x), double(e.button.y)};
          synth_ = std::make_unique<TouchSynthesizer>(*Window::windowForTouchAt(at));
          finger_ = synth_->down(at);
        }
        break;
      case SDL_MOUSEMOTION:
        if (finger_ && synth_)
          synth_->move(finger_, Point{double(e.motion.x), double(e.motion.y)});
        break;
      case SDL_MOUSEBUTTONUP:
        traceInput();
        if (finger_ && synth_ && e.button.button == SDL_BUTTON_LEFT) {
          finger_->setLocationInWindow(Point{double(e.button.x), double(e.button.y)});
          synth_->up(finger_);
          finger_.reset();
        }
        break;
      case SDL_MOUSEWHEEL:
        traceInput();
        wheel(e.wheel);
        break;
      case SDL_TEXTINPUT:
        Application::shared().sendText(e.text.text);
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat && !isModifier(e.key.keysym.sym))
          traceInput();
        if (e.key.keysym.sym == SDLK_BACKSPACE)
          Application::shared().sendBackspace();
        if (e.key.keysym.sym == SDLK_a && (e.key.keysym.mod & KMOD_CTRL))
          Application::shared().sendSelectAll();
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
          Application::shared().sendText("\n");
        if (e.key.keysym.sym == SDLK_TAB && key)
          desktop::focusNextTextInput(*key);
        if (e.key.keysym.sym == SDLK_ESCAPE && key)
          desktop::goBack(*key);
        break;
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  double scaleBefore_ = 0;  // the screen's scale, given back when the window goes
  ScreenCompositor compositor_;
  std::unique_ptr<TouchSynthesizer> synth_;
  TouchPtr finger_;
  bool stopped_ = false;
  bool shown_ = false;
  int frames_ = 0;
  // Shared with the run loop's wake handler, which other threads may still be calling.
  struct Wake {
    std::atomic<Uint32> type{0};
    std::atomic<bool> pending{false};
  };
  std::shared_ptr<Wake> wake_ = std::make_shared<Wake>();
};

}  // namespace

std::unique_ptr<WindowHost> WindowHost::createDesktop(std::string* error) {
  auto host = std::make_unique<SdlHost>();
  if (!host->open(error))
    return nullptr;
  return host;
}

}  // namespace platform::ui
