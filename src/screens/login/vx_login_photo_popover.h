#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/geometry.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

enum class VXPopoverArrowDirection { Left, Right, Up, Down };

// The photo library on a pad: the content screen in a framed box beside an anchor rectangle,
// over a clear backdrop in the host screen's view; a tap on the backdrop closes it.
class VXLoginPhotoPopover {
 public:
  static constexpr double kContentWidth = 320;
  static constexpr double kContentHeight = 480;
  static constexpr double kMargin = 10;
  static constexpr double kArrow = 13;

  explicit VXLoginPhotoPopover(std::shared_ptr<platform::ui::ViewController> content);
  ~VXLoginPhotoPopover();

  // Shows the box at anchor (in the host's view), or moves it there when it is shown already.
  void presentFromRect(const platform::graphics::Rect& anchor,
                       const std::shared_ptr<platform::ui::ViewController>& host,
                       bool animated);
  void dismissPopoverAnimated(bool animated);
  bool isPopoverVisible() const { return visible_; }
  const platform::graphics::Rect& anchorRect() const { return anchor_; }
  VXPopoverArrowDirection arrowDirection() const { return arrow_; }
  const std::shared_ptr<platform::ui::View>& boxView() const { return box_; }
  const std::shared_ptr<platform::ui::View>& backdropView() const { return backdrop_; }
  const std::shared_ptr<platform::ui::ViewController>& contentViewController() const {
    return content_;
  }
  // Told when a tap outside closed the box.
  std::function<void()> popoverDidDismiss;

  // Where the box goes for an anchor in bounds: beside it where it fits (right, left, below,
  // above, in that order), kept inside the bounds.
  static platform::graphics::Rect boxFrame(const platform::graphics::Rect& anchor,
                                           const platform::graphics::Rect& bounds,
                                           VXPopoverArrowDirection* arrow);

 private:
  std::shared_ptr<platform::ui::ViewController> content_;
  std::weak_ptr<platform::ui::ViewController> host_;
  std::shared_ptr<platform::ui::View> backdrop_, box_;
  platform::graphics::Rect anchor_;
  VXPopoverArrowDirection arrow_ = VXPopoverArrowDirection::Left;
  bool visible_ = false;
};
