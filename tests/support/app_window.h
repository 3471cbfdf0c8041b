#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/app_process.h"
#include "tests/support/child_process.h"

namespace kv::test {

// A picture of the app's window (xwd), pixels as 0xRRGGBB.
struct WindowGrab {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Whether any pixel of the rectangle (window points) differs from the other grab.
  bool differsIn(const WindowGrab& other, int x, int y, int w, int h) const;
};

// The built kestravon in a real window on an X server of its own (Xvfb, so window tests
// running side by side never click into each other's windows), driven with xdotool as a user
// drives it: clicks, drags, the wheel, typed text and keys. The window shows the screen 1:1 in
// points. The app writes the controllers on screen to a trace file (KV_SCREEN_TRACE), by which the
// test waits for the screens it clicks its way to. Waits poll with generous limits: the app is
// another process.
class AppWindow {
 public:
  // Starts the app with --home `home` and the extra arguments and environment entries.
  AppWindow(const std::filesystem::path& home,
            std::vector<std::string> args = {},
            std::vector<std::string> env = {});
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Why window tests cannot run here (no Xvfb, no xdotool), or empty.
  static std::string unavailableReason();

  // Waits for the app's window to be mapped; false after the timeout or when the app
  // ended.
  bool waitForWindow(std::chrono::seconds timeout = std::chrono::seconds(90));
  // Waits until a controller of that class name is on screen (or, for waitForScreenGone,
  // none is).
  bool waitForScreen(const std::string& className,
                     std::chrono::seconds timeout = std::chrono::seconds(60));
  bool waitForScreenGone(const std::string& className,
                         std::chrono::seconds timeout = std::chrono::seconds(60));
  // Waits until the condition holds (checked every 50 ms); false after the timeout or when
  // the app ended.
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::seconds timeout = std::chrono::seconds(60));
  // The controllers on screen as last traced (class names separated by spaces).
  std::string screens();
  // Every traced line so far.
  std::vector<std::string> screenHistory();

  // Input at window points.
  void click(double x, double y);
  void drag(double fromX, double fromY, double toX, double toY, int steps = 12);
  // Wheel clicks at the point: positive scrolls the content up (the wheel turned toward
  // the user), negative down.
  void scroll(double x, double y, int clicks);
  void type(const std::string& text);
  // An X key name: "Escape", "Tab", "Return", "BackSpace", "shift+Tab".
  void key(const std::string& keys);
  // Asks the window to close as the window manager's close button does.
  void close();
  // The window's picture.
  std::optional<WindowGrab> grab();
  // Waits until two pictures of the drawn window in a row are the same (an animation has ended:
  // a touch during one that moves a view does not reach it); that picture.
  std::optional<WindowGrab> waitForStillWindow();
  // The same for a rectangle of the window (points), for screens where something else
  // keeps moving (a spinner waiting for a server).
  bool waitForStillArea(int x, int y, int width, int height);

  // Waits for the app to end; its exit status (-1 when killed or still running).
  int waitForExit(std::chrono::seconds timeout = std::chrono::seconds(60));
  AppProcess& process() { return *process_; }
  std::string windowId() const { return window_; }

 private:
  void xdotool(std::vector<std::string> args);
  std::vector<std::string> displayEnv() const { return {"DISPLAY=" + display_}; }
  std::filesystem::path trace_;
  std::unique_ptr<BackgroundProcess> xserver_;
  std::string display_;
  std::unique_ptr<AppProcess> process_;
  std::string window_;
};

}  // namespace kv::test
