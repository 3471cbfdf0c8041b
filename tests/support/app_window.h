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

// A control the app listed in its trace at rest: kind ("button", "bar-button", "text-field",
// "switch", "slider", "segmented", "picker", "cell", "label", "tab", ...), its accessibility
// label (else title or text), the part of it in sight in window points, whether it takes
// input and whether it is the selected one of its group (the tab shown).
struct ControlInfo {
  std::string kind, label;
  double x = 0, y = 0, width = 0, height = 0;
  bool enabled = true;
  bool selected = false;
  double centerX() const { return x + width / 2; }
  double centerY() const { return y + height / 2; }
};

// How long a wait on the app may take: generous, for a loaded 2-core machine where the app,
// the X server and other test programs share the cores.
inline constexpr std::chrono::seconds kAppWait{120};
// Delayed work (timers apart) due this soon after the app came to rest may still bring something
// in (the settings' partner accounts show their "Permission required" alert half a second after
// a refused connect): the rest wait lets it come, and the margin lets a loaded app run it.
inline constexpr std::chrono::milliseconds kComingIn{750};
inline constexpr std::chrono::milliseconds kComingInMargin{250};
// A screen busy this long after an input keeps working on purpose (a replay, a pulsing hint).
inline constexpr std::chrono::milliseconds kLoopAfter{1000};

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
// test waits for the screens it clicks its way to, and a "rest" line with the controls in sight
// each time its loop comes to rest (nothing due, nothing moving, nothing to draw). After each
// step a test waits for rest (waitForRest, grabAtRest, waitForControl, clickControl): the rest
// line must be newer than the last input and count it. Waits poll with generous limits (the app
// is another process); a wait that times out writes what it waited for and report() to stderr.
//
// While the app never rests (a GPX track replaying, a spinner waiting for a server) it writes a
// "busy" line with its controls four times a second instead: waitForRestOrLoop accepts rest or
// controls standing over two of them, and waitForControl / clickControl / dragOn / scrollOn find
// controls in either. waitForRest and grabAtRest wait for true rest only.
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
  bool waitForWindow(std::chrono::seconds timeout = kAppWait);
  // Waits until a controller of that class name is on screen (or, for waitForScreenGone,
  // none is).
  bool waitForScreen(const std::string& className, std::chrono::seconds timeout = kAppWait);
  bool waitForScreenGone(const std::string& className, std::chrono::seconds timeout = kAppWait);
  // Waits until the condition holds (checked every 50 ms); false after the timeout or when
  // the app ended.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = kAppWait);
  // The controllers on screen as last traced (class names separated by spaces).
  std::string screens();
  // Every traced screens line so far.
  std::vector<std::string> screenHistory();

  // The one wait for the app at rest: a rest line newer than the last input that counts every
  // input sent. Delayed work the app had due within kComingIn of that rest (an alert or a sheet
  // on its way in) is waited out first, and a newer rest taken when it drew something.
  bool waitForRest(std::chrono::seconds timeout = kAppWait);
  // The same on a screen that may never rest (a replay, a pulsing hint, a spinner waiting for a
  // server): rest, or, once the app has been busy for kLoopAfter, two busy lines in a row after
  // the last input whose controls (labels aside) stand where they stood, so a push or a slide has
  // ended even though the screen keeps working.
  bool waitForRestOrLoop(std::chrono::seconds timeout = kAppWait);
  // waitForRest, then the window's picture; the picture must hold still over two grabs
  // (the pixels are checked, not waited for).
  std::optional<WindowGrab> grabAtRest();
  // The controls as of the last rest (or busy) line.
  std::vector<ControlInfo> controls();
  // The first control with that label (and kind, when given) as of the last rest line.
  std::optional<ControlInfo> control(const std::string& label, const std::string& kind = "");
  // Waits until a rest line newer than the last input lists the control, or two busy lines in a
  // row after it list it at the same place (it is not moving in with an animation).
  bool waitForControl(const std::string& label,
                      const std::string& kind = "",
                      std::chrono::seconds timeout = kAppWait);
  // Waits for the control, then clicks its centre / drags from it / turns the wheel over it;
  // false when it never showed.
  bool clickControl(const std::string& label, const std::string& kind = "");
  bool dragOn(const std::string& label, double dx, double dy, const std::string& kind = "");
  bool scrollOn(const std::string& label, int clicks, const std::string& kind = "");
  // The last screens line, the last rest and busy lines and the last controls: for failure
  // messages.
  std::string report();
  // Waits until the app, at rest after the last input, stayed at rest for 2 s (no frame drawn
  // meanwhile); how often its loop woke up in those 2 s. nullopt after the timeout.
  std::optional<long> wakeUpsWhileStill(std::chrono::seconds timeout = kAppWait);
  // Frames presented and loop wake-ups as of the last rest line (0 before one).
  long restFrames();
  long restWakeUps();
  // Rest and busy lines read so far: a stretch without busy lines moved nothing.
  long restLines();
  long busyLines();

  // Input at window points.
  void click(double x, double y);
  void drag(double fromX, double fromY, double toX, double toY, int steps = 12);
  // Wheel clicks at the point: positive scrolls the content up (the wheel turned toward
  // the user), negative down.
  void scroll(double x, double y, int clicks);
  // Sideways wheel clicks (a tilted wheel, a touchpad's sideways swipe): positive shows what lies
  // to the right, negative what lies to the left.
  void scrollSideways(double x, double y, int clicks);
  // Text and keys go once the app has taken every input before them (the click on a field).
  void type(const std::string& text);
  // An X key name: "Escape", "Tab", "Return", "BackSpace", "shift+Tab".
  void key(const std::string& keys);
  // Asks the window to close as the window manager's close button does.
  void close();
  // The window's picture.
  std::optional<WindowGrab> grab();
  // The picture once the app rests (grabAtRest); while it loops instead (a hint that pulses
  // until tapped, a replay), once two pictures in a row are the same.
  std::optional<WindowGrab> waitForStillWindow();
  // The same for a rectangle of the window (points), for screens where something else
  // keeps moving (a spinner waiting for a server).
  bool waitForStillArea(int x, int y, int width, int height);

  // Waits for the app to end; its exit status (-1 when killed or still running).
  int waitForExit(std::chrono::seconds timeout = kAppWait);
  AppProcess& process() { return *process_; }
  std::string windowId() const { return window_; }

 private:
  struct Mark {
    long frames = 0, seq = 0, inputs = 0, wakeUps = 0;
    // Of a rest line: real seconds until the app's next delayed work, -1 for none.
    double due = -1;
    std::string line;
  };
  // A rest or busy line with the controls listed after it.
  struct Block {
    Mark mark;
    bool rest = false;
    std::vector<ControlInfo> controls;
  };
  // Reads what the app appended to its trace since the last call.
  void readTrace();
  bool newerThanInput(const std::optional<Mark>& mark) const;
  bool controlsAfterInput() const;
  std::optional<ControlInfo> find(const std::string& label, const std::string& kind) const;
  // Whether the newest block is a rest after the last input, or the control (when given), else
  // every control but the labels, stands in the two newest blocks after it.
  bool settledAfterInput(const std::optional<ControlInfo>& control) const;
  // Waits until a rest or busy line counts every input sent.
  bool waitForInputsTaken();
  using Clock = std::chrono::steady_clock;
  // Whether the newest rest has nothing due soon, or that was waited out (until `dueBy`).
  bool nothingComingIn(std::optional<Clock::time_point>& dueBy) const;
  void sent(long inputs);
  bool waited(bool ok, const std::string& what);
  void xdotool(std::vector<std::string> args);
  std::vector<std::string> displayEnv() const { return {"DISPLAY=" + display_}; }
  std::filesystem::path trace_;
  std::unique_ptr<BackgroundProcess> xserver_;
  std::string display_;
  std::unique_ptr<AppProcess> process_;
  std::string window_;
  // The trace as read so far.
  std::uintmax_t traceRead_ = 0;
  std::string partial_;
  std::vector<std::string> screenLines_;
  std::optional<Mark> lastRest_, lastBusy_, lastStill_;
  long restLines_ = 0, busyLines_ = 0;
  std::vector<ControlInfo> controls_;
  long controlsSeq_ = 0;
  std::optional<Mark> blockHead_;
  bool blockRest_ = false;
  std::vector<ControlInfo> block_;
  std::optional<Block> newest_, previous_;
  // Inputs sent, and the newest trace line seen when the last one went out.
  long inputsSent_ = 0;
  long seqAtInput_ = 0;
};

}  // namespace kv::test
