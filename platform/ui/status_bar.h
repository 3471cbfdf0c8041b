#pragma once

#include <string>

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

// The phone's status bar over the top of the screen: signal and carrier on the
// left, the time in the middle, the battery on the right, in dark content or in
// white for light content. It has no background of its own: what lies under it
// shows (a navigation bar's background reaches up behind it). The screen
// compositor draws it over the windows; the application keeps its style and
// hidden state.
class StatusBar : public View {
 public:
  static constexpr double kHeight = 20;

  explicit StatusBar(const Rect& frame);

  StatusBarStyle style() const { return style_; }
  void setStyle(StatusBarStyle style);
  // Dark for the default style, white for light content.
  Color contentColor() const;
  // The time shown: the short time of the current locale and time zone.
  std::string timeText() const;
  // Redraws when the minute shown is out of date (the compositor asks before a frame).
  void updateTime();

  void drawRect(const Rect& rect) override;

 private:
  StatusBarStyle style_ = StatusBarStyle::Default;
  std::string shownTime_;
};

}  // namespace platform::ui
