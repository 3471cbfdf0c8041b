#pragma once

#include <memory>
#include <vector>

#include "platform/ui/view.h"
#include "src/screens/login/vx_start_screen_blur.h"

class VXLoginStrategy;

// What lies behind the start screen's controls: the app's colour or the strategy's own view
// (or nothing, over a screen that shows through), the dark overlay, the blurred copy under the
// try-out pages, and how far the background moves with the container's pages.
class VXStartScreenBackground {
 public:
  bool isClear() const { return clear_; }
  void setClear(bool clear) { clear_ = clear; }
  // Colours the root and puts the strategy's view, if any, into the background holder.
  void setUp(platform::ui::View& root, VXLoginStrategy* strategy);
  void styleOverlay(VXLoginStrategy* strategy);
  // The blurred background under the try-out pages; the controls in hidden stay out of it.
  // Not over a clear background, nor where the strategy wants none.
  void blurBelowPages(platform::ui::View& root,
                      const std::vector<std::shared_ptr<platform::ui::View>>& hidden,
                      VXLoginStrategy* strategy);
  VXStartScreenBlur& blur() { return blur_; }
  const VXStartScreenBlur& blur() const { return blur_; }
  // The container's background offset at a page's x: most at rest, none a page away.
  static double offsetForXPosition(double x, double width);

  // Outlets.
  std::weak_ptr<platform::ui::View> backgroundView, blackView;

 private:
  bool clear_ = false;
  VXStartScreenBlur blur_;
};
