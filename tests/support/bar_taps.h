#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/window.h"

namespace kv::test {

// A tap on a bar button item where the navigation bar draws it; false when the bar shows no such
// item.
inline bool tapBarButtonItem(platform::ui::Window& window,
                             const platform::ui::NavigationBar& bar,
                             const std::shared_ptr<platform::ui::BarButtonItem>& item) {
  for (const auto& [drawn, frame] : bar.buttonItemFrames())
    if (drawn == item) {
      platform::ui::TouchSynthesizer(window).tap(bar.convertPointToView(
          {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2},
          nullptr));
      return true;
    }
  return false;
}

// A tap on the bar's back button; false while it shows none.
inline bool tapBackButton(platform::ui::Window& window, const platform::ui::NavigationBar& bar) {
  auto frame = bar.backButtonFrame();
  if (!frame)
    return false;
  platform::ui::TouchSynthesizer(window).tap(bar.convertPointToView(
      {frame->origin.x + frame->size.width / 2, frame->origin.y + frame->size.height / 2},
      nullptr));
  return true;
}

}  // namespace kv::test
