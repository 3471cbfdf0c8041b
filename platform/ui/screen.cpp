/*
 * Holds the one screen's size and scale, copying the scale to the graphics layer at creation and
 * on each change, and converts rectangles to text and back.
 */
#include "platform/ui/screen.h"

#include <cstdio>

#include "platform/graphics/image_context.h"
#include "platform/ui/application.h"

namespace platform::ui {

Screen& Screen::mainScreen() {
  static Screen* screen = [] {
    auto* s = new Screen();
    graphics::setMainScreenScale(s->scale_);
    return s;
  }();
  return *screen;
}

void Screen::setScale(double scale) {
  scale_ = scale;
  graphics::setMainScreenScale(scale);
}

Rect Screen::applicationFrame() const {
  // At the default 375 x 667 with the bar showing, the result is (0, 20, 375, 647).
  double bar = Application::shared().isStatusBarHidden() ? 0 : 20;
  return Rect(0, bar, size_.width, size_.height - bar);
}

std::string stringFromRect(const Rect& r) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "{{%g, %g}, {%g, %g}}", r.minX(), r.minY(), r.width(), r.height());
  return buf;
}

Rect rectFromString(const std::string& s) {
  double x = 0, y = 0, w = 0, h = 0;
  // Fewer than four parsed numbers give a default Rect, not a partly filled one.
  if (std::sscanf(s.c_str(), "{{%lf, %lf}, {%lf, %lf}}", &x, &y, &w, &h) != 4)
    return Rect();
  return Rect(x, y, w, h);
}

}  // namespace platform::ui
