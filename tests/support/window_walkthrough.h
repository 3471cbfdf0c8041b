#pragma once

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/render.h"
#include "tests/support/app_window.h"

namespace kv::test {

// Helpers of the walkthroughs in the app's window.

// Waits until the window's picture stands still over three grabs in a row: a scroll or a push
// has come to rest.
inline bool windowSettles(AppWindow& app) {
  std::optional<WindowGrab> last;
  int still = 0;
  return app.waitUntil([&] {
    auto now = app.grab();
    if (!now)
      return false;
    still = last && !now->differsIn(*last, 0, 0, now->width, now->height) ? still + 1 : 0;
    last = std::move(now);
    return still >= 2;
  });
}

// At rest, or, on a screen that keeps working (the Activity page's map, History's spinner while
// the server refuses uploads), once the app has taken the last input. A screen that rests pays
// nothing; one that never does costs five seconds.
inline bool settledOrBusy(AppWindow& app) {
  return app.waitForRest(std::chrono::seconds(5)) || app.waitForRestOrLoop();
}

// The drawer button, then the drawer's row of that section, clicked once the drawer lies still
// (or, on a busy page, has taken the click that opened it).
inline bool openDrawerSection(AppWindow& app,
                              const std::string& section,
                              const std::string& kind = "cell") {
  if (!settledOrBusy(app))
    return false;
  // The drawer button sits at the bar's left end; it is clicked there where it has no label.
  if (auto menu = app.control("Menu"))
    app.click(menu->centerX(), menu->centerY());
  else
    app.click(18, 42);
  if (!app.waitForScreen("VXDrawerViewController") || !settledOrBusy(app))
    return false;
  return app.clickControl(section, kind) && app.waitForScreenGone("VXDrawerViewController") &&
         settledOrBusy(app);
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
  if (!app.waitForScreen("VXAfterSessionViewController") || !app.waitForStillWindow())
    return false;
  app.click(340, 42);
  if (!app.waitForScreen("VXShareViewController"))
    return false;
  // Its preview spinner turns until the server answers: the bar, not the window, settles.
  if (!app.waitForStillArea(0, 20, 375, 44))
    return false;
  app.click(30, 42);
  return app.waitForScreenGone("VXAfterSessionViewController");
}

}  // namespace kv::test
