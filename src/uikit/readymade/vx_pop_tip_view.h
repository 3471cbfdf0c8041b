#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/ui/view.h"

class VXPopTipView;

class VXPopTipViewDelegate {
 public:
  virtual ~VXPopTipViewDelegate() = default;
  // The user tapped the tip (or, with tap-anywhere dismissal, the screen) away.
  virtual void popTipViewWasDismissedByUser(VXPopTipView& view) = 0;
};

// A bubble with a message and an arrow pointing at a view. It opens below its
// target with the arrow up, or above it with the arrow down when asked or when
// there is no room below.
class VXPopTipView : public platform::ui::View {
 public:
  enum class PointDirection { Any, Up, Down };

  explicit VXPopTipView(std::string message);
  ~VXPopTipView() override;
  std::string className() const override { return "VXPopTipView"; }

  const std::string& message() const { return message_; }
  platform::graphics::Color backgroundColor() const { return bubbleColor_; }
  void setBackgroundColor(const platform::graphics::Color& c);
  platform::graphics::Color textColor() const { return textColor_; }
  void setTextColor(const platform::graphics::Color& c);
  platform::graphics::Color borderColor() const { return borderColor_; }
  void setBorderColor(const platform::graphics::Color& c);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  // A light sheen over the upper half; off gives the flat look.
  bool has3DStyle() const { return has3DStyle_; }
  void setHas3DStyle(bool s);
  const platform::graphics::Font& font() const { return font_; }
  void setFont(const platform::graphics::Font& f);
  PointDirection preferredPointDirection() const { return preferredPointDirection_; }
  void setPreferredPointDirection(PointDirection d) { preferredPointDirection_ = d; }
  // A tap anywhere in the containing view dismisses the tip.
  bool dismissTapAnywhere() const { return dismissTapAnywhere_; }
  void setDismissTapAnywhere(bool d) { dismissTapAnywhere_ = d; }
  // A tap on the tip itself dismisses it unless this is set.
  bool disableTapToDismiss() const { return disableTapToDismiss_; }
  void setDisableTapToDismiss(bool d) { disableTapToDismiss_ = d; }
  std::shared_ptr<VXPopTipViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXPopTipViewDelegate> d) { delegate_ = std::move(d); }

  // Shows the tip in `container`, pointing at `target` (which must lie in the
  // container's window). Nothing happens when either has no size.
  void presentPointingAtView(platform::ui::View& target,
                             platform::ui::View& container,
                             bool animated);
  void dismissAnimated(bool animated);
  // Dismisses itself after the delay (not reported to the delegate).
  void autoDismissAnimated(bool animated, double delaySeconds);
  bool isPresented() const { return presented_; }
  // The arrow's direction once presented.
  PointDirection pointDirection() const { return pointDirection_; }
  // Where the arrow's tip lies, in the tip's coordinates.
  platform::graphics::Point arrowTip() const { return arrowTip_; }

  void drawRect(const platform::graphics::Rect& rect) override;
  bool handlesTouches() const override { return true; }
  void touchesEnded(const platform::ui::TouchSet& touches, const platform::ui::Event* e) override;
  // The tap-anywhere catcher behind the tip.
  void dismissByUser();

 private:
  class TapCatcher;
  platform::graphics::Rect bubbleRect() const;
  void finishDismissal();
  void cancelAutoDismiss();

  std::string message_;
  platform::graphics::Color bubbleColor_;
  platform::graphics::Color textColor_;
  platform::graphics::Color borderColor_;
  double borderWidth_ = 1;
  bool has3DStyle_ = true;
  platform::graphics::Font font_;
  PointDirection preferredPointDirection_ = PointDirection::Any;
  PointDirection pointDirection_ = PointDirection::Up;
  bool dismissTapAnywhere_ = false;
  bool disableTapToDismiss_ = false;
  bool presented_ = false;
  std::weak_ptr<VXPopTipViewDelegate> delegate_;
  std::shared_ptr<platform::ui::View> catcher_;
  platform::graphics::Point arrowTip_;
  std::uint64_t autoDismissToken_ = 0;
};
