/*
 * Declares the map screen component and the interface by which it tells its host that the user
 * wants to leave full screen. A host makes it for a usage, hands it traces and switches full
 * screen; host calls that need the map load the view themselves. The component is also the
 * delegate of both the map view and the option bar, so their events come back to it and go on to
 * the shared options model, the traces or the map. The views are null until the view is loaded,
 * while the model, the bar and the traces exist from construction on.
 */
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/view_controller.h"
#include "src/maps/coloredtraces/vx_colored_trace_session.h"
#include "src/maps/controller/vx_map_option_bar.h"
#include "src/maps/controller/vx_map_options_model.h"
#include "src/maps/controller/vx_map_traces.h"
#include "src/maps/vx_u_map_view.h"

namespace platform::ui {
struct NibContents;
class Button;
class GestureRecognizer;
}  // namespace platform::ui
class VXBlurView;
class VXDatabaseSession;
class VXMapColoredTraceRangeIndicatorView;
class VXMapLiveLocationFeed;
class VXMapViewController;
class VXSplitCalculator;
class VXSplitCalculatorModel;

// Implemented by the host. The call comes after the close button, the blur and the option bar have
// been put away; fullscreen() is still unchanged then, and setFullscreen(false) is what completes
// the change.
class VXMapViewControllerDelegate {
 public:
  virtual ~VXMapViewControllerDelegate() = default;
  // The user asked to leave full screen.
  virtual void mapViewControllerDismissedFullScreen(VXMapViewController& controller) = 0;
};

// The map screen component the live, session-detail and route-detail screens
// embed: the map with the session and route traces, the live trace, markers,
// the legal notice, a host view above the option bar, and full screen. The
// option bar and its lists are a VXMapOptionBar; the choices it offers and
// stores a VXMapOptionsModel. Main thread.
class VXMapViewController : public platform::ui::ViewController,
                            public VXUMapViewDelegate,
                            public VXMapOptionBarDelegate {
 public:
  static std::shared_ptr<VXMapViewController> initForUsage(int usage);
  // The location is used once, when the view loads and the map is set up.
  static std::shared_ptr<VXMapViewController> initForUsage(int usage,
                                                           const platform::Location& location);
  static std::shared_ptr<VXMapViewController> initForUsage(int usage, const VXUMapRegion& region);
  // Public so that make_shared can reach it. Use initForUsage, since the controller must be owned
  // by a shared_ptr before its view loads.
  explicit VXMapViewController(int usage);
  ~VXMapViewController() override;

  // Null once the host is gone, so callers test the result.
  std::shared_ptr<VXMapViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXMapViewControllerDelegate> d) { delegate_ = std::move(d); }

  // The key under which the view builder is registered, shared by all instances.
  static constexpr const char* kNibName = "VXMapViewController";
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  // Hosts.
  void addTraceForSession(const std::shared_ptr<VXDatabaseSession>& session);
  // The calculator supplies the splits that color the trace and fill the legend; without it the
  // trace has neither.
  void addTraceForSession(const std::shared_ptr<VXDatabaseSession>& session,
                          const std::shared_ptr<VXSplitCalculator>& splitCalculator);
  // The session trace from given locations and a split calculator model (a
  // session already decoded, or one without stored rows).
  void addTraceForLocations(const VXUMapLocationArrayPtr& locations,
                            const std::shared_ptr<VXSplitCalculatorModel>& splits,
                            const VXColoredTraceSessionValues& session,
                            bool heartRateAvailable);
  // Keep the result to remove the route later; this class holds no list of routes.
  VXUMapTraceModelPtr addRouteTraceWithLocations(const VXUMapLocationArray& locations,
                                                 platform::graphics::Color color);
  void removeTrace(const VXUMapTraceModelPtr& trace);
  void showTraceLocations(const VXUMapLocationArrayPtr& locations);
  void resetMap() override;
  void zoomToLocation(const platform::Location& location);
  void setVerticalPaddingMultiplier(std::optional<float> multiplier);
  bool mapLocked() const { return mapLocked_; }
  void setMapLocked(bool locked);
  bool fullscreen() const { return fullscreen_; }
  // Loads the view if needed. Entering shows the blur, the option bar and, unless the host hides
  // it, the close button; leaving folds the list and the bar.
  void setFullscreen(bool fullscreen);
  void prepareForShrinkMap();
  // Only puts the view into its container. Size the view first and then call
  // slideInCustomBottomView, which reads the height from its frame.
  void setCustomBottomView(std::shared_ptr<platform::ui::View> view);
  void slideInCustomBottomView(bool animated);
  void slideOutCustomBottomView(bool animated);
  void setActiveTraceColor(platform::graphics::Color c) { traces_->setActiveColor(c); }
  platform::graphics::Color activeTraceColor() const { return traces_->activeColor(); }
  void setInactiveTraceColor(platform::graphics::Color c) { traces_->setInactiveColor(c); }
  // Takes effect the next time full screen is entered; a button already on screen stays.
  void setHideShrinkMapButton(bool hide) { hideShrinkMapButton_ = hide; }

  // The map view's delegate.
  std::vector<int> supportedMapSources() override { return options_->supportedMapTypes(); }
  bool supportsActiveSessionLocationUpdate() override { return true; }
  platform::maps::AnnotationViewPtr mapViewViewForAnnotation(
      VXUMapView& mapView,
      const std::shared_ptr<platform::maps::Annotation>& annotation) override;
  void mapViewRegionDidChange(VXUMapView& mapView, const VXUMapRegion& region) override;
  void mapViewCompassVisibilityChanged(VXUMapView& mapView, bool visible) override;

  // Places the map's legal notice for the usage and for full screen.
  void updateLegalHintPosition();

  // The option bar's choices.
  void optionBarButtonTapped(VXMapOptionBar& bar, platform::ui::Button& button) override;
  void optionBarRowTapped(VXMapOptionBar& bar, int list, int type) override;
  void optionBarNeedsLayout(bool animated,
                            double duration,
                            std::function<void(bool)> completion) override;
  // Also asks for layout when the state changes, because the shrink button makes way for the
  // legend.
  void setRangeIndicatorHidden(bool hidden);
  void updateRangeIndicatorLabels();
  void shrinkMapButtonTapped(platform::ui::Button& button);
  // Escape shrinks a map shown full screen, as its close button does.
  bool accessibilityPerformEscape() override;

  // State, for hosts and tests.
  int mapUsage() const { return mapUsage_; }
  // The same object the option bar works on, so a choice made through one is seen by the other.
  const std::shared_ptr<VXMapOptionsModel>& options() const { return options_; }
  const std::shared_ptr<VXMapOptionBar>& optionBar() const { return optionBar_; }
  const std::shared_ptr<VXMapTraces>& traces() const { return traces_; }
  // Null until the view has loaded, like the legend and the shrink button.
  const std::shared_ptr<VXUMapView>& mapView() const { return mapView_; }
  const std::shared_ptr<VXMapColoredTraceRangeIndicatorView>& rangeIndicator() const {
    return rangeIndicator_;
  }
  const std::shared_ptr<platform::ui::View>& mapOptionsContainerView() const {
    return optionBar_->barView();
  }
  const std::shared_ptr<platform::ui::View>& customBottomViewContainer() const {
    return customBottomViewContainer_;
  }
  const std::array<std::shared_ptr<platform::ui::Button>, 4>& mapOptionButtons() const {
    return optionBar_->buttons();
  }
  const std::shared_ptr<platform::ui::Button>& shrinkMapButton() const { return shrinkMapButton_; }
  // The top the compass asks for, 20 or 55. The button's frame can lie lower: with the legend
  // showing, it starts at 64.
  double shrinkMapButtonTopConstant() const { return shrinkMapButtonTop_; }
  // The distance from the bottom edge: 0 at first and after sliding out, the option bar's height
  // after sliding in.
  double customBottomViewContainerBottomConstant() const { return customBottomBottom_; }
  double customBottomViewContainerHeightConstant() const { return customBottomHeight_; }

 private:
  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);
  void setupMapView();
  void setupShrinkButton();
  // Change the layout numbers first, then call this; with `animated` false the duration is not
  // used and the completion is called directly.
  void layoutNow(bool animated, double duration, std::function<void(bool)> completion = {});
  void prepareMapOptionViews();
  void colorizeOptionsForColoredTraces(bool dark);

  // Weak, so a host that owns this controller does not form a cycle with it.
  std::weak_ptr<VXMapViewControllerDelegate> delegate_;
  int mapUsage_;
  // Must stay above optionBar_: the constructor builds the bar from it, and members are
  // initialized in this order.
  std::shared_ptr<VXMapOptionsModel> options_;
  std::shared_ptr<VXMapOptionBar> optionBar_;
  std::shared_ptr<VXMapTraces> traces_;
  // Changed only by setFullscreen, and read when the legal notice is placed.
  bool fullscreen_ = false;
  bool hideShrinkMapButton_ = false;
  bool mapLocked_ = false;
  // Start positions for the map, applied in setupMapView. Each factory sets at most one of the
  // two.
  std::optional<platform::Location> initialLocation_;
  std::optional<VXUMapRegion> initialRegion_;

  // These views are filled in by buildNib while the view loads. The root view holds them as
  // subviews too.
  std::shared_ptr<VXUMapView> mapView_;
  std::shared_ptr<VXMapColoredTraceRangeIndicatorView> rangeIndicator_;
  std::shared_ptr<platform::ui::Button> shrinkMapButton_;
  std::shared_ptr<VXBlurView> statusBarBlurView_;
  std::shared_ptr<platform::ui::View> customBottomViewContainer_;
  // The host's view, or null. The container above is permanent and only its content is exchanged.
  std::shared_ptr<platform::ui::View> customBottomView_;
  // Constraint constants of the layout.
  double shrinkMapButtonTop_ = 20;
  double customBottomHeight_ = 0;
  double customBottomBottom_ = 0;
  // Made at the end of viewDidLoad from the finished map, so it is null before that.
  std::unique_ptr<VXMapLiveLocationFeed> liveFeed_;
};
