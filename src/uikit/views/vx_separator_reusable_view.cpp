/*
 * Turns the separator view it is handed into a hairline, and refers to that view without owning
 * it.
 */
#include "src/uikit/views/vx_separator_reusable_view.h"

#include "platform/ui/screen.h"

void VXSeparatorReusableView::setSeparatorView(const std::shared_ptr<platform::ui::View>& view) {
  separatorView_ = view;
  if (!view)
    return;
  // At scale 2 this is 0.5, so y = 10 becomes 9.5.
  double p = 1 / platform::ui::Screen::mainScreen().scale();
  auto f = view->frame();
  view->setFrame(platform::graphics::Rect(f.origin.x, f.origin.y - p, f.size.width, p));
}
