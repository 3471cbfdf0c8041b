#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"

namespace platform::ui {
namespace {

// The key window in a desktop window at the screen's size in points; the
// picture is drawn at the screen's scale and shown scaled. The mouse is one
// finger; typed text and backspace go to the first responder.
class SdlHost : public WindowHost {
 public:
  ~SdlHost() override {
    if (texture_)
      SDL_DestroyTexture(texture_);
    if (renderer_)
      SDL_DestroyRenderer(renderer_);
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
    Rect b = Screen::mainScreen().bounds();
    window_ = SDL_CreateWindow("Kestravon", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               static_cast<int>(b.width()), static_cast<int>(b.height()), 0);
    if (window_)
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!window_ || !renderer_) {
      if (error)
        *error = SDL_GetError();
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_StartTextInput();
    return true;
  }

  bool step() override {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      handle(e);
    RunLoop::main().runUntilIdle();
    if (compositor_.render()) {
      present();
      ++frames_;
    }
    return !stopped_;
  }

  void run() override {
    stopped_ = false;
    while (step()) {
      // Sleep until input, the next timer or the next animation frame.
      double wait = 0.1;
      auto& loop = RunLoop::main();
      if (AnimationEngine::shared().hasRunningAnimations() || loop.pendingCount() > 0)
        wait = 1.0 / 60;
      double next = loop.nextDeadline() - Clock::current().monotonic();
      wait = std::clamp(next, 0.0, wait);
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait * 1000))))
        handle(e);
    }
  }

  void stop() override { stopped_ = true; }
  const graphics::Bitmap& frame() const override { return compositor_.bitmap(); }
  int framesDrawn() const override { return frames_; }

 private:
  void present() {
    const auto& bm = compositor_.bitmap();
    if (bm.empty())
      return;
    if (!texture_ || texW_ != bm.width() || texH_ != bm.height()) {
      if (texture_)
        SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   bm.width(), bm.height());
      texW_ = bm.width();
      texH_ = bm.height();
    }
    SDL_UpdateTexture(texture_, nullptr, bm.data(), static_cast<int>(bm.bytesPerRow()));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void handle(const SDL_Event& e) {
    Window* key = Window::keyWindow();
    switch (e.type) {
      case SDL_QUIT:
        stopped_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
          compositor_.invalidate();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (key && e.button.button == SDL_BUTTON_LEFT) {
          synth_ = std::make_unique<TouchSynthesizer>(*key);
          finger_ = synth_->down(Point{double(e.button.x), double(e.button.y)});
        }
        break;
      case SDL_MOUSEMOTION:
        if (finger_ && synth_)
          synth_->move(finger_, Point{double(e.motion.x), double(e.motion.y)});
        break;
      case SDL_MOUSEBUTTONUP:
        if (finger_ && synth_ && e.button.button == SDL_BUTTON_LEFT) {
          finger_->setLocationInWindow(Point{double(e.button.x), double(e.button.y)});
          synth_->up(finger_);
          finger_.reset();
        }
        break;
      case SDL_TEXTINPUT:
        Application::shared().sendText(e.text.text);
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE)
          Application::shared().sendBackspace();
        if (e.key.keysym.sym == SDLK_RETURN)
          Application::shared().sendText("\n");
        break;
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  ScreenCompositor compositor_;
  std::unique_ptr<TouchSynthesizer> synth_;
  TouchPtr finger_;
  bool stopped_ = false;
  int frames_ = 0;
};

}  // namespace

std::unique_ptr<WindowHost> WindowHost::createDesktop(std::string* error) {
  auto host = std::make_unique<SdlHost>();
  if (!host->open(error))
    return nullptr;
  return host;
}

}  // namespace platform::ui
