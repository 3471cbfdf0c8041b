#pragma once

#include <memory>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"
#include "src/framework/settings/vx_settings.h"
#include "src/uikit/readymade/vx_star_rating_view.h"

class VXDatabaseRoute;
class VXDistanceFormatter;
class VXElevationFormatter;

// The strip under a route's map: distance, elevation gain and community rating in three
// columns, the rating panel's big stars beside them, and the rate and flag buttons below.
// It shows what it is told; the screen decides when to rate, flag or open the panel.
class VXRouteDetailValuesStrip {
 public:
  static constexpr double kValuesHeight = 50;
  static constexpr double kButtonsHeight = 40;

  VXRouteDetailValuesStrip();
  ~VXRouteDetailValuesStrip();
  VXRouteDetailValuesStrip(const VXRouteDetailValuesStrip&) = delete;
  VXRouteDetailValuesStrip& operator=(const VXRouteDetailValuesStrip&) = delete;

  std::shared_ptr<platform::ui::View> mapBottomView;
  std::shared_ptr<platform::ui::View> mapBottomValuesView;
  // The values' left offset in their strip: minus their width while the rating panel is open.
  double mapBottomValuesViewLeftConstraint = 0;
  std::shared_ptr<platform::ui::Label> distanceHeadlineLabel, elevationHeadlineLabel,
      ratingHeadlineLabel, distanceLabel, elevationLabel;
  std::shared_ptr<VXStarRatingView> rateStarView, rateStarViewBig;
  std::shared_ptr<platform::ui::Button> bookmarkButton, rateRouteButton;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter;
  std::shared_ptr<VXElevationFormatter> elevationFormatter;

  // Star images and sizes; the big stars report the user's taps to the delegate.
  void setUpStars(std::weak_ptr<VXStarRatingViewDelegate> delegate);
  void style();
  // Places the strip at top across the width; answers its height.
  double layout(double top, double width);
  // Redraws the shown values in the new units.
  void setMetric(bool metric);
  // Kept, so a change of the unit setting redraws it.
  void showValues(std::shared_ptr<VXDatabaseRoute> route);
  void showRating(const VXDatabaseRoute& route);
  void showRated(bool rated);
  void showFlagged(bool flagged);
  // Slides the values out for the rating panel, or back.
  void setRatePanelOpen(bool open);

 private:
  std::shared_ptr<VXDatabaseRoute> shownRoute_;
  VXSettingsObserverToken metricToken_;
};
