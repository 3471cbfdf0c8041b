#pragma once

// Internal to the picture strip and viewer: the gap each opens beside the page in
// view while the user pages.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

// Pages current - 1 to current + 2 get their frame in a page of `size`, shifted by
// the gap away from the current page; a page whose frame changes moves to it in a
// 0.1-second animation.
template <typename Page>
void layoutPagesWithGap(const std::vector<std::shared_ptr<Page>>& pages,
                        std::int64_t current,
                        platform::graphics::Size size,
                        double gap) {
  const auto n = static_cast<std::int64_t>(pages.size());
  for (std::int64_t i = std::max<std::int64_t>(0, current - 1); i <= current + 2 && i < n; ++i) {
    const double shift = i < current ? -gap : i > current ? gap : 0;
    const platform::graphics::Rect frame(i * size.width + shift, 0, size.width, size.height);
    std::shared_ptr<platform::ui::View> page = pages[i];
    if (page->frame() != frame)
      platform::ui::View::animateWithDuration(0.1, [page, frame] { page->setFrame(frame); });
  }
}

// A tap view's ended touches by their tap count: 1, 2 or 3 taps go to the view's
// handler for that count; any other count to none.
template <typename TapView>
void classifyEndedTaps(TapView& view, const platform::ui::TouchSet& touches) {
  if (touches.empty())
    return;
  const platform::ui::Touch& touch = *touches.front();
  switch (touch.tapCount()) {
    case 1:
      view.handleSingleTap(touch);
      break;
    case 2:
      view.handleDoubleTap(touch);
      break;
    case 3:
      view.handleTripleTap(touch);
      break;
    default:
      break;
  }
}
