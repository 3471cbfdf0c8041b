#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/power_supply.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

// The status bar over the top of the screen: the time in the middle and, where
// the machine has a battery, its level on the right, in dark content or in white
// for light content. A desktop has no carrier or signal, so none is shown. It has no background of
// its own: what lies under it shows (a navigation bar's background reaches up behind it). The
// screen compositor draws it over the windows; the application keeps its style and hidden state.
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
  // The battery last drawn: the machine's power supply, read as the bar draws.
  PowerSupplyReading battery() const { return battery_; }
  // Where readings come from (tests and pictures: a fixed one); null restores the machine's.
  static void setBatterySource(std::function<PowerSupplyReading()> source);
  // Redraw when the minute or the battery shown is out of date, or when the content
  // colour no longer fits what lies under the bar (the compositor asks before a frame).
  void updateTime();
  void updateContentColor();

  void drawRect(const Rect& rect) override;

 private:
  StatusBarStyle style_ = StatusBarStyle::Default;
  std::string shownTime_;
  PowerSupplyReading battery_;
  std::optional<Color> shownInk_;
};

}  // namespace platform::ui
