#pragma once

#include <optional>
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
  // White for light content. The default style fits what lies under the bar:
  // dark over a light background, white over a dark one, and over the bare
  // black screen when no view under the bar has a background colour.
  Color contentColor() const;
  // The time shown: the short time of the current locale and time zone.
  std::string timeText() const;
  // Redraw when the minute shown is out of date, or when the content colour no
  // longer fits what lies under the bar (the compositor asks before a frame).
  void updateTime();
  void updateContentColor();

  void drawRect(const Rect& rect) override;

 private:
  StatusBarStyle style_ = StatusBarStyle::Default;
  std::string shownTime_;
  std::optional<Color> shownInk_;
};

}  // namespace platform::ui
