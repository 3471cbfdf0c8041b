#pragma once

#include <memory>
#include <string>

#include "src/screens/analysis/vx_chart_spot_pointer.h"

namespace platform::ui {
class NavigationBar;
class View;
}  // namespace platform::ui
class VXChart;
class VXDatabaseSession;
class VXDistanceFormatter;
class VXDurationFormatter;
class VXElevationFormatter;
class VXGraphChartSource;
class VXHeartrateFormatter;
class VXPaceFormatter;
class VXThreeValueView;

// The three values over the graph page's chart: the session's average pace, elevation gain and
// heart rate, or while a finger holds the chart the values under it, with a triangle from the
// box pointing at the spot and the spot's distance or time as the navigation bar's title.
class VXGraphValueBox {
 public:
  struct Parts {
    std::shared_ptr<VXThreeValueView> box;
    std::shared_ptr<VXChart> chart;
    // The page whose layer holds the triangle.
    std::weak_ptr<platform::ui::View> page;
    // The values under the finger.
    const VXGraphChartSource* source = nullptr;
  };
  using enum VXChartSpotPointer::Finger;

  void attach(Parts parts);
  void setSession(std::shared_ptr<VXDatabaseSession> session, bool metric);
  // Fonts and colours from the app's style sheet.
  void style();

  // The finger at x of the chart's content scrolled by contentOffsetX; splitBase says whether
  // the title shows the spot's distance or time.
  void fingerAt(float x,
                float contentOffsetX,
                int finger,
                unsigned splitBase,
                platform::ui::NavigationBar* bar);
  // The values under the finger (current) or the session's averages.
  void showValues(bool current);
  // A value with a unit ("212 m") gets the unit in the smaller font.
  void updateValueFonts();

  const std::shared_ptr<platform::ui::ShapeLayer>& triangle() const { return pointer_.triangle(); }

 private:
  void showCurrentValues();
  void showSpot(float x,
                float contentOffsetX,
                unsigned splitBase,
                platform::ui::NavigationBar* bar);
  std::string spotTitle(float fraction, unsigned splitBase) const;

  Parts parts_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<VXPaceFormatter> pace_;
  std::shared_ptr<VXElevationFormatter> elevation_;
  std::shared_ptr<VXHeartrateFormatter> heartRate_;
  std::shared_ptr<VXDistanceFormatter> titleDistance_;
  std::shared_ptr<VXDurationFormatter> titleDuration_;
  VXChartSpotPointer pointer_;
  // The navigation bar's title while the finger shows the spot's.
  std::string savedTitle_;
};
