#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/render.h"
#include "tests/support/app_window.h"

namespace kv::test {

// Helpers of the walkthroughs in the app's window.

// The app has taken the last input and its screen holds still: at rest, or, on a screen that
// keeps working (the Activity page's map, History's spinner while the server refuses uploads),
// once two of its busy reports in a row show the controls where they were.
inline bool windowSettles(AppWindow& app) {
  return app.waitForSettled();
}
inline bool settledOrBusy(AppWindow& app) {
  return app.waitForSettled();
}

// The drawer button, then the drawer's row of that section, clicked once the drawer lies still
// (or, on a busy page, has taken the click that opened it).
inline bool openDrawerSection(AppWindow& app,
                              const std::string& section,
                              const std::string& kind = "cell") {
  if (!settledOrBusy(app) || !app.clickControl("Menu", "bar-button"))
    return false;
  if (!app.waitForScreen("VXDrawerViewController"))
    return false;
  return app.clickControl(section, kind) && app.waitForScreenGone("VXDrawerViewController") &&
         settledOrBusy(app);
}

// A first visit's hint bubble (its title `title`) pulses until a tap on it: tapped away when it
// shows once the screen holds still. False when the app does not settle.
inline bool tapAwayHint(AppWindow& app, const std::string& title) {
  if (!app.waitForSettled())
    return false;
  if (app.control(title) && (!app.clickControl(title) || !app.waitForSettled()))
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

}  // namespace kv::test
