/*
 * Declares the controller that presents a single route object, which it shares with whoever passed
 * it in through setRoute. It implements the delegate interfaces of two of its parts: the star
 * rating view reports a changed rate to it, and the map component reports that its full-screen
 * form was dismissed. The parts are public shared pointers that start out null, while the rest of
 * the public state is plain flags and numbers. The map controller is the exception: it is private
 * and reached through an accessor.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/scroll_view.h"
#include "src/database/objects/vx_database_route.h"
#include "src/framework/settings/vx_settings.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/uikit/controllers/vx_view_controller.h"
#include "src/uikit/readymade/vx_star_rating_view.h"

// Forward declarations are enough because this header holds these types only through shared_ptr;
// code that calls their methods needs the full headers.
class VXBlurView;
class VXRouteDetailValuesStrip;
class VXRouteElevationView;
class VXTagListView;

// One stored route: its map (enlargeable to full screen), distance, elevation gain and community
// rating with the rate and flag buttons, description, elevation profile, tags, and the button
// that makes it the route of the next session.
class VXRoutesDetailViewController : public VXViewController,
                                     public VXStarRatingViewDelegate,
                                     public VXMapViewControllerDelegate {
 public:
  // The map's height exceeds that of its container by 108 (250 against 142), so the two values
  // cannot be swapped for each other.
  static constexpr double kMapContainerHeight = 142;
  static constexpr double kMapHeight = 250;
  static constexpr double kMapPaddingMultiplier = 4.0;
  static constexpr double kDescriptionBottomSpace = 12;
  static constexpr double kTagListTopSpace = 10;
  static constexpr double kTagListStartHeight = 200;
  static constexpr double kTagSectionBottomSpace = 20;
  static constexpr double kMapAnimationDuration = 0.3;
  static constexpr double kRevealDuration = 0.7;
  static constexpr double kRatePanelDuration = 0.6;
  static constexpr double kRatePanelCloseDelay = 0.4;
  static constexpr double kUseRouteBarHeight = 50;

  VXRoutesDetailViewController();
  ~VXRoutesDetailViewController() override;
  std::string className() const override { return "VXRoutesDetailViewController"; }

  // Screen state.
  bool ignoreRateChanges = false;
  bool showsMaximizedMap = false;
  bool performSyncDueToUnflag = false;
  bool routeIsBookmarked = false;
  // Returns a reference to the member, so it follows a later setRoute; copy the pointer to hold on
  // to the earlier route. The constructor takes no route, so callers must reckon with null before
  // one is set.
  const std::shared_ptr<VXDatabaseRoute>& route() const { return route_; }
  // Taken by value so that a caller can move its pointer in; the route object itself is shared,
  // not copied.
  void setRoute(std::shared_ptr<VXDatabaseRoute> route);

  // The page's parts.
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
  std::shared_ptr<platform::ui::View> mapOverlayView;
  std::shared_ptr<VXTagListView> tagList;
  std::shared_ptr<platform::ui::ScrollView> scrollView;
  // Distance, elevation and rating with the rate and flag buttons, under the map.
  std::shared_ptr<VXRouteDetailValuesStrip> valuesStrip;
  std::shared_ptr<platform::ui::View> firstSegmentViewContainer, secondSegmentViewContainer;
  std::shared_ptr<platform::ui::Label> descriptionHeadlineLabel, descriptionLabel;
  // Space under the description.
  double descriptionLabelBottomConstraint = 20;
  std::shared_ptr<platform::ui::Button> showMoreDescriptionButton;
  std::shared_ptr<platform::ui::Label> elevationChartHeadlineLabel, tagsHeadlineLabel;
  std::shared_ptr<platform::ui::View> tagsContainerView;
  // A plain number despite its name, like descriptionLabelBottomConstraint: assigning it does not
  // move anything by itself.
  double tagsContainerHeightConstraint = 0;
  std::shared_ptr<VXRouteElevationView> elevationGraphView;
  std::shared_ptr<platform::ui::View> useRouteViewContainer;
  std::shared_ptr<VXBlurView> useRouteButtonBlurView;
  std::shared_ptr<platform::ui::Button> useRouteButton;
  std::shared_ptr<platform::ui::View> mapViewContainer;
  // Made on first use (the route-detail usage of the map component).
  const std::shared_ptr<VXMapViewController>& mapViewController();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  platform::ui::ViewController* childViewControllerForStatusBarStyle() const override;

  void enlargeMap();
  void mapViewControllerDismissedFullScreen(VXMapViewController& controller) override;
  void showWholeDescription();
  void showShareButton();
  void onShareButton();
  void localizeUI();
  void styleUI();
  void initializeViewWithRouteValues();
  void updateDistanceAndElevationLabels();
  void registerNotifications();
  void onSettingsMetricChanged(bool metric);
  void onRoutesDataChanged();

  // Rating, flagging and use.
  void rateRoute();
  void hideRateView();
  // The rate arrives as a float while rateRouteWithRating takes a whole number, so a rate passed
  // on from here loses any fraction.
  void starRatingViewDidChangeRate(VXStarRatingView& view, float rate) override;
  void rateRouteWithRating(std::int32_t rating);
  void updateRatingUI();
  void updateRatingButtonUI(bool rated);
  void bookmarkThisRoute();
  void updateBookmarkButton(bool flagged);
  // Takes no state from the caller, unlike the overload above, which is told whether the route
  // counts as flagged.
  void updateBookmarkButton();
  void useThisRoute();

 private:
  void layoutPage();
  // After a failed flag or unflag: button and toggle show the stored state again.
  void restoreBookmarkState();
  void traceLoaded(const std::shared_ptr<VXDatabaseRouteLocationTrace>& trace);

  // Shared ownership keeps the route alive while the screen holds it, even if the list that
  // supplied it drops its own pointer.
  std::shared_ptr<VXDatabaseRoute> route_;
  // Go through mapViewController() rather than this field, which is null until that accessor has
  // been used.
  std::shared_ptr<VXMapViewController> mapViewController_;
  // Observer tokens are gathered here so that they are destroyed together with the screen.
  std::vector<platform::ObserverToken> tokens_;
  double descriptionFullHeight_ = 0;
};
