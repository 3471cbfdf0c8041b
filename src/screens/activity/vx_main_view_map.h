#pragma once

#include <cstdint>
#include <memory>

#include "src/maps/controller/vx_map_view_controller.h"
#include "src/screens/activity/vx_main_view_layout.h"

namespace platform::ui {
class Button;
class ImageView;
class View;
class ViewController;
}  // namespace platform::ui
class VXBlurView;
class VXDatabaseRoute;
class VXMainPageViewController;
class VXSlidingTabViewController;
class VXUMapTraceModel;
class VXVisibleSessionStatsView;

// The main page's map: the small map in its tab grows to fill the page under compact values
// and shrinks back behind a close arrow; it draws the chosen route and the running session.
class VXMainViewMap : public VXMapViewControllerDelegate,
                      public std::enable_shared_from_this<VXMainViewMap> {
 public:
  // The page's parts that move with the map.
  struct Parts {
    std::weak_ptr<platform::ui::ViewController> screen;
    std::weak_ptr<VXMainPageViewController> page;
    std::shared_ptr<platform::ui::View> statusBarView;
    std::shared_ptr<platform::ui::View> tabContainerView;
    std::shared_ptr<VXVisibleSessionStatsView> valuesView;
    std::weak_ptr<VXSlidingTabViewController> tabs;
  };

  explicit VXMainViewMap(std::shared_ptr<VXMainViewLayout> layout);
  ~VXMainViewMap() override;

  // Makes the locked small map that the tab area shows.
  const std::shared_ptr<VXMapViewController>& makeMapViewController();
  // Lays the close band over the page and offers the enlarge tap.
  void attach(Parts parts);
  void layoutFullscreenViews(double width);

  void enableEnlargeMapView(bool enable);
  void handleMapViewEnlargeTap();
  void dismissMapFromFullscreen();
  void mapViewControllerDismissedFullScreen(VXMapViewController& controller) override;
  void mapDismissedFullScreen();
  void startMapFullscreenAnimation(bool shrink);

  // Replaces the route drawn on the map; a trace that arrives after the route changed again
  // is dropped.
  void showRouteTrace(const std::shared_ptr<VXDatabaseRoute>& route);
  // The running session's path and route on the map, at its start and when it resumes.
  void showCurrentSessionOnMap();

  std::shared_ptr<VXMainViewLayout> layout;
  std::shared_ptr<VXMapViewController> mapViewController;
  std::shared_ptr<platform::ui::Button> enlargeMapViewButton;
  std::shared_ptr<VXBlurView> mapBlurView;
  std::shared_ptr<platform::ui::ImageView> mapCloseImageView;
  std::shared_ptr<platform::ui::View> mapHairlineView;
  std::shared_ptr<VXUMapTraceModel> routeTraceModel;

 private:
  Parts parts_;
  double normalStatusBarHeight_ = 30;
  // Counts route changes; a trace load answers only the change that asked for it.
  std::uint64_t routeTraceGeneration_ = 0;
};
