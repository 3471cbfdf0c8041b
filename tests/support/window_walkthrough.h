#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/render.h"
#include "tests/support/app_window.h"

namespace kv::test {

// The steps of the walks in the app's window: every control is found by what a user (or a screen
// reader) knows it by, and every step waits until the app rests again (AppWindow::waitForRest).
// On a screen that keeps moving on purpose (a pulsing hint, a replay) the next step's control is
// waited for instead: it is listed at the same place twice.

// The drawer button, then the drawer's row of that section (by its label), clicked once the
// drawer lies still; true once the drawer has gone and the section's page holds still.
inline bool openDrawerSection(AppWindow& app,
                              const std::string& section,
                              const std::string& kind = "cell") {
  if (!app.waitForRestOrLoop() || !app.clickControl("Menu", "bar-button"))
    return false;
  // A row clicked while the drawer still slides in is missed.
  if (!app.waitForScreen("VXDrawerViewController") || !app.waitForRestOrLoop())
    return false;
  return app.clickControl(section, kind) && app.waitForScreenGone("VXDrawerViewController") &&
         app.waitForRestOrLoop();
}

// A first visit's hint bubble (its title `title`) pulses until a tap on it: tapped away when it
// shows once the screen holds still. False when the app does not settle.
inline bool tapAwayHint(AppWindow& app, const std::string& title) {
  if (!app.waitForRestOrLoop())
    return false;
  if (app.control(title) && (!app.clickControl(title) || !app.waitForRestOrLoop()))
    return false;
  return true;
}

// KV_WALKTHROUGH_PICTURES=<folder> keeps the window's picture of this step there as <name>.png.
inline void keepWalkthroughPicture(AppWindow& app, const std::string& name) {
  const char* folder = std::getenv("KV_WALKTHROUGH_PICTURES");
  auto grab = app.grab();
  if (!folder || !grab)
    return;
  platform::graphics::Bitmap bitmap(grab->width, grab->height);
  for (int y = 0; y < grab->height; ++y)
    for (int x = 0; x < grab->width; ++x)
      bitmap.setPixel(x, y, grab->at(x, y) | 0xff000000u);
  (void)platform::ui::writePng(bitmap, std::string(folder) + "/" + name + ".png");
}

// On the after-session screen: Done stores the annotation and offers the share screen, whose
// Close ends both on the way to History. False when a step does not come.
inline bool doneThenCloseTheShareScreen(AppWindow& app) {
  // A screen sliding or fading over it (a share screen closing) takes no click, though the trace
  // lists Done where it will stand: Done is clicked at rest.
  if (!app.waitForScreen("VXAfterSessionViewController") || !app.waitForRest() ||
      !app.clickControl("Done", "bar-button"))
    return false;
  if (!app.waitForScreen("VXShareViewController"))
    return false;
  // Its preview spinner turns until the server answers: the bar's Close is clicked once it stands.
  return app.clickControl("Close", "bar-button") &&
         app.waitForScreenGone("VXAfterSessionViewController");
}

// The shown control with that label (and kind, when given) nearest the top of the window: of two
// rows of one name, the one a user reads first.
inline std::optional<ControlInfo> topmost(AppWindow& app,
                                          const std::string& label,
                                          const std::string& kind = "") {
  std::optional<ControlInfo> found;
  for (const auto& c : app.controls())
    if (c.label == label && (kind.empty() || c.kind == kind) && (!found || c.y < found->y))
      found = c;
  return found;
}

// Presses the control with that label (and kind, when given), then waits for rest.
inline ::testing::AssertionResult press(AppWindow& app,
                                        const std::string& label,
                                        const std::string& kind = "") {
  auto control = app.waitForControl(label, kind) ? topmost(app, label, kind) : std::nullopt;
  if (!control)
    return ::testing::AssertionFailure() << "no control \"" << label << "\" (" << kind << ")\n"
                                         << app.report();
  app.click(control->centerX(), control->centerY());
  if (!app.waitForRestOrLoop())
    return ::testing::AssertionFailure() << "no rest after pressing \"" << label << "\"\n"
                                         << app.report();
  return ::testing::AssertionSuccess();
}

// Waits until the screen of that controller class shows and the app rests.
inline ::testing::AssertionResult reached(AppWindow& app, const std::string& screen) {
  if (!app.waitForScreen(screen) || !app.waitForRestOrLoop())
    return ::testing::AssertionFailure() << "not on " << screen << "\n" << app.report();
  return ::testing::AssertionSuccess();
}

// Presses the control and, when the screen of that class does not come, once more: a first-use
// hint over the control takes the first tap.
inline ::testing::AssertionResult pressFor(AppWindow& app,
                                           const std::string& label,
                                           const std::string& screen) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (auto pressed = press(app, label); !pressed)
      return pressed;
    if (app.waitForScreen(screen, std::chrono::seconds(5)))
      return reached(app, screen);
  }
  return ::testing::AssertionFailure() << "\"" << label << "\" does not open " << screen << "\n"
                                       << app.report();
}

// First-use hints cover the Activity page until closed: by their Close button where they have
// one, else by a tap on the hint, until the drawer's button shows.
inline ::testing::AssertionResult pastHints(AppWindow& app) {
  for (int i = 0; i < 3 && !app.control("Menu", "bar-button"); ++i) {
    const auto shown = app.controls();
    if (shown.empty())
      break;
    const auto close = app.control("Close", "button");
    const auto& target = close ? *close : shown.front();
    app.click(target.centerX(), target.centerY());
    if (!app.waitForRestOrLoop())
      return ::testing::AssertionFailure() << "no rest after a tap on a hint\n" << app.report();
  }
  if (!app.control("Menu", "bar-button"))
    return ::testing::AssertionFailure() << "a hint stays over the page\n" << app.report();
  return ::testing::AssertionSuccess();
}

// A key (Escape, Return, Tab) and rest after it.
inline ::testing::AssertionResult pressKey(AppWindow& app, const std::string& key) {
  app.key(key);
  if (!app.waitForRestOrLoop())
    return ::testing::AssertionFailure() << "no rest after " << key << "\n" << app.report();
  return ::testing::AssertionSuccess();
}

// The three ways a user turns a wheel.
enum class Turn { Tap, Drag, Wheel };

inline const char* turnName(Turn how) {
  switch (how) {
    case Turn::Tap:
      return "tap";
    case Turn::Drag:
      return "drag";
    case Turn::Wheel:
      return "wheel";
  }
  return "?";
}

// Turns the wheel of the picker labelled `label` that lies at `wheelAt` (a fraction of the
// picker's width from its left edge): a tap on a row below the selected one, one notch of the
// mouse wheel turned down (both a row or two towards the later rows), or a long drag over several
// rows, upwards (later rows) or, with `dragBack`, downwards (earlier rows).
inline ::testing::AssertionResult turnPicker(AppWindow& app,
                                             const std::string& label,
                                             double wheelAt,
                                             Turn how,
                                             bool dragBack = false) {
  if (!app.waitForControl(label, "picker"))
    return ::testing::AssertionFailure() << "no picker \"" << label << "\"\n" << app.report();
  auto picker = app.control(label, "picker");
  if (!picker)
    return ::testing::AssertionFailure() << "picker \"" << label << "\" gone\n" << app.report();
  keepWalkthroughPicture(app, label + "-" + turnName(how) + "-before");
  const double x = picker->x + picker->width * wheelAt;
  const double y = picker->centerY();
  switch (how) {
    case Turn::Tap:
      app.click(x, y + picker->height / 4);
      break;
    case Turn::Drag: {
      const double reach = picker->height * 0.4 * (dragBack ? -1 : 1);
      app.drag(x, y + reach, x, y - reach);
      break;
    }
    case Turn::Wheel:
      app.scroll(x, y, -1);
      break;
  }
  const bool rested = app.waitForRestOrLoop();
  keepWalkthroughPicture(app, label + "-" + turnName(how) + "-after");
  if (!rested)
    return ::testing::AssertionFailure()
           << "no rest after the " << turnName(how) << " on \"" << label << "\"\n"
           << app.report();
  return ::testing::AssertionSuccess();
}

// A value the app keeps in its settings file in `home`, as text ("" when not set). Read while
// the app is not running.
inline std::string storedSetting(const std::filesystem::path& home, const std::string& key) {
  platform::setAppHome(home.string());
  const std::string path = platform::UserDefaults::standardDefaultsPath();
  platform::setAppHome({});
  if (!std::filesystem::exists(path))
    return {};
  platform::UserDefaults defaults(path);
  return defaults.stringForKey(key).value_or("");
}

}  // namespace kv::test
