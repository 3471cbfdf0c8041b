#pragma once

#include "platform/ui/types.h"

namespace platform::ui {

// The phone's screen: bounds in points and the pixel scale. 375 x 667 at scale 2
// unless configured (the scale also becomes the drawing layer's screen scale).
class Screen {
 public:
  static Screen& mainScreen();
  Rect bounds() const { return Rect(0, 0, size_.width, size_.height); }
  double scale() const { return scale_; }
  double nativeScale() const { return scale_; }
  void setSize(Size size) { size_ = size; }
  void setScale(double scale);
  // The bounds less the status bar when it shows.
  Rect applicationFrame() const;

 private:
  Screen() = default;
  Size size_{375, 667};
  double scale_ = 2;
};

// "{{x, y}, {w, h}}", the phone's text form of a rectangle, and back.
std::string stringFromRect(const Rect& r);
Rect rectFromString(const std::string& s);

}  // namespace platform::ui
