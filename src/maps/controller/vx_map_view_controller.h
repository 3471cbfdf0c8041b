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
#include "src/maps/vx_u_map_view.h"

namespace platform::ui {
struct NibContents;
class Button;
class GestureRecognizer;
}  // namespace platform::ui
class VXBlurView;
class VXDatabaseSession;
class VXMapColoredTraceRangeIndicatorView;
class VXMapViewController;
class VXSplitCalculator;
class VXSplitCalculatorModel;

// What the map screen is used for.
enum VXMapUsage : int {
  kVXMapUsageLiveSession = 0,
  kVXMapUsageSessionDetail = 1,
  kVXMapUsageRouteDetail = 2,
};

// Option tags of the option bar.
enum VXMapOptionTag : int {
  kVXMapOptionDistanceMarkers = 0,
  kVXMapOptionZoomState = 1,
  kVXMapOptionMapType = 2,
  kVXMapOptionColoredTrace = 3,
  kVXMapOptionCenterTrace = 4,
};

class VXMapViewControllerDelegate {
 public:
  virtual ~VXMapViewControllerDelegate() = default;
  // The user asked to leave full screen.
  virtual void mapViewControllerDismissedFullScreen(VXMapViewController& controller) = 0;
};

// The map screen component the live, session-detail and route-detail screens
// embed: the map with the session and route traces, the live trace, markers,
// the legal notice, a host view above the option bar, full screen, and the
// option bar with its detail panel of map types and colored-trace types.
// Main thread.
class VXMapViewController : public platform::ui::ViewController, public VXUMapViewDelegate {
 public:
  static constexpr double kOptionRowHeight = 44;
  static constexpr double kOptionBarHeight = 50;
  static constexpr double kAnimationDuration = 0.3;
  static constexpr size_t kListButtonCount = 6;

  static std::shared_ptr<VXMapViewController> initForUsage(int usage);
  static std::shared_ptr<VXMapViewController> initForUsage(int usage,
                                                           const platform::Location& location);
  static std::shared_ptr<VXMapViewController> initForUsage(int usage, const VXUMapRegion& region);
  explicit VXMapViewController(int usage);
  ~VXMapViewController() override;

  std::shared_ptr<VXMapViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXMapViewControllerDelegate> d) { delegate_ = std::move(d); }

  static constexpr const char* kNibName = "VXMapViewController";
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  // Hosts.
  void addTraceForSession(const std::shared_ptr<VXDatabaseSession>& session);
  void addTraceForSession(const std::shared_ptr<VXDatabaseSession>& session,
                          const std::shared_ptr<VXSplitCalculator>& splitCalculator);
  // The session trace from given locations and a split calculator model (a
  // session already decoded, or one without stored rows).
  void addTraceForLocations(const VXUMapLocationArrayPtr& locations,
                            const std::shared_ptr<VXSplitCalculatorModel>& splits,
                            const VXColoredTraceSessionValues& session,
                            bool heartRateAvailable);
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
  void setFullscreen(bool fullscreen);
  void prepareForShrinkMap();
  void setCustomBottomView(std::shared_ptr<platform::ui::View> view);
  void slideInCustomBottomView(bool animated);
  void slideOutCustomBottomView(bool animated);
  void setActiveTraceColor(platform::graphics::Color c) { activeTraceColor_ = c; }
  platform::graphics::Color activeTraceColor() const { return activeTraceColor_; }
  void setInactiveTraceColor(platform::graphics::Color c) { inactiveTraceColor_ = c; }
  void setHideShrinkMapButton(bool hide) { hideShrinkMapButton_ = hide; }

  // The map view's delegate.
  std::vector<int> supportedMapSources() override { return supportedMapTypes_; }
  bool supportsActiveSessionLocationUpdate() override { return true; }
  platform::maps::AnnotationViewPtr mapViewViewForAnnotation(
      VXUMapView& mapView,
      const std::shared_ptr<platform::maps::Annotation>& annotation) override;
  void mapViewRegionDidChange(VXUMapView& mapView, const VXUMapRegion& region) override;
  void mapViewCompassVisibilityChanged(VXUMapView& mapView, bool visible) override;

  // Live updates.
  void notifyNewVXDatabaseLocation(const platform::Notification& notification);
  void notifyGpsDataInvalid(const platform::Notification& notification);
  void updateLegalHintPosition();

  // Icons, titles and schemes.
  std::shared_ptr<platform::graphics::Image> imageForMapZoomState(int state) const;
  std::shared_ptr<platform::graphics::Image> imageForColoredTraceType(
      int type,
      platform::graphics::Color color) const;
  static std::shared_ptr<platform::graphics::Image> imageWithColoredTraceBarOverImage(
      const std::shared_ptr<const platform::graphics::Image>& image,
      platform::graphics::Point barCenter,
      bool imageOnTop,
      std::optional<platform::graphics::Rect> imageRect);
  static std::optional<std::string> localizedTitleForColoredTraceType(int type);
  static std::string localizedTitleForMapType(int type);
  void colorizeOptionsForColoredTraces(bool dark);
  void setRangeIndicatorHidden(bool hidden);
  void updateRangeIndicatorLabels();

  // Option bar and detail panel.
  void setupMapOptions();
  void prepareMapOptionViews();
  void showMapOptionsAnimated(bool animated);
  void hideMapOptionsAnimated(bool animated);
  void showMapDetailOptionsAnimated(bool animated, int kind);
  void hideMapDetailOptionsAnimated(bool animated);
  void setupMapTypeOptions();
  void setupColoredTraceOptions();
  void updateMapDetailOptionButtonsForType(int type);
  void unselectExpandableMapOptionButtons();
  static std::vector<std::shared_ptr<platform::ui::Button>> optionButtonsForView(
      const platform::ui::View& view);
  void markerButtonTapped(platform::ui::Button& button);
  void headingButtonTapped(platform::ui::Button& button);
  void mapTypeButtonTapped(platform::ui::Button& button);
  void coloredTraceButtonTapped(platform::ui::Button& button);
  void mapTypeOptionButtonTapped(platform::ui::Button& button);
  void coloredTraceOptionButtonTapped(platform::ui::Button& button);
  void centerTraceButtonTapped(platform::ui::Button& button);
  void shrinkMapButtonTapped(platform::ui::Button& button);
  void didTapMap();
  // Escape shrinks a map shown full screen, as its close button does.
  bool accessibilityPerformEscape() override;

  // State, for hosts and tests.
  int mapUsage() const { return mapUsage_; }
  int mapType() const { return mapType_; }
  int coloredTraceType() const { return coloredTraceType_; }
  int activeMapDetailOption() const { return activeMapDetailOption_; }
  bool mapOptionsShown() const { return mapOptionsShown_; }
  bool mapDetailOptionsShown() const { return mapDetailOptionsShown_; }
  bool coloredTraceAllowed() const { return coloredTraceAllowed_; }
  bool coloredTraceShown() const { return coloredTraceShown_; }
  const std::vector<int>& supportedMapTypes() const { return supportedMapTypes_; }
  const std::vector<int>& supportedColoredtracesTypes() const {
    return supportedColoredtracesTypes_;
  }
  const std::shared_ptr<VXUMapView>& mapView() const { return mapView_; }
  const std::shared_ptr<VXMapColoredTraceRangeIndicatorView>& rangeIndicator() const {
    return rangeIndicator_;
  }
  const std::shared_ptr<platform::ui::View>& mapOptionsContainerView() const {
    return mapOptionsContainerView_;
  }
  const std::shared_ptr<platform::ui::View>& mapDetailOptionsContainerView() const {
    return mapDetailOptionsContainerView_;
  }
  const std::shared_ptr<platform::ui::View>& customBottomViewContainer() const {
    return customBottomViewContainer_;
  }
  const std::array<std::shared_ptr<platform::ui::Button>, 4>& mapOptionButtons() const {
    return mapOptionButtons_;
  }
  const std::shared_ptr<platform::ui::Button>& shrinkMapButton() const { return shrinkMapButton_; }
  double mapOptionsBottomConstant() const { return mapOptionsBottom_; }
  double mapDetailOptionsHeightConstant() const { return mapDetailOptionsHeight_; }
  double shrinkMapButtonTopConstant() const { return shrinkMapButtonTop_; }
  double customBottomViewContainerBottomConstant() const { return customBottomBottom_; }
  double customBottomViewContainerHeightConstant() const { return customBottomHeight_; }
  bool tapRecognizerAttached() const;

 private:
  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);
  void setupMapView();
  void registerNotifications();
  void setupShrinkButton();
  void layoutNow(bool animated, double duration, std::function<void(bool)> completion = {});
  platform::ui::Button* optionButtonWithTag(int tag) const;
  void setupOptionButton(platform::ui::Button& button, int tag);
  void fillListButtons(int kind,
                       const std::vector<int>& types,
                       int selected,
                       const std::function<std::optional<std::string>(int)>& title,
                       void (VXMapViewController::*action)(platform::ui::Button&));

  std::weak_ptr<VXMapViewControllerDelegate> delegate_;
  int mapUsage_;
  int mapType_ = 0;
  int coloredTraceType_ = 0;
  int activeMapDetailOption_ = 0;
  bool fullscreen_ = false;
  bool hideShrinkMapButton_ = false;
  bool mapLocked_ = false;
  bool mapOptionsShown_ = true;
  bool mapDetailOptionsShown_ = true;
  bool coloredTraceAllowed_ = false;
  bool coloredTraceShown_ = false;
  std::optional<platform::Location> initialLocation_;
  std::optional<VXUMapRegion> initialRegion_;
  platform::graphics::Color activeTraceColor_;
  platform::graphics::Color inactiveTraceColor_;
  std::vector<int> supportedMapTypes_;
  std::vector<int> supportedColoredtracesTypes_;
  bool coloredTraceListSet_ = false;
  std::shared_ptr<VXSplitCalculatorModel> splitModel_;
  std::optional<VXColoredTraceSessionValues> sessionValues_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<VXSplitCalculator> splitCalculator_;

  std::shared_ptr<VXUMapView> mapView_;
  std::shared_ptr<VXMapColoredTraceRangeIndicatorView> rangeIndicator_;
  std::shared_ptr<platform::ui::View> mapOptionsContainerView_;
  std::shared_ptr<VXBlurView> mapOptionsBlurView_;
  std::array<std::shared_ptr<platform::ui::Button>, 4> mapOptionButtons_;
  std::shared_ptr<platform::ui::View> mapDetailOptionsContainerView_;
  std::shared_ptr<VXBlurView> mapDetailOptionsBlurView_;
  std::shared_ptr<platform::ui::Button> shrinkMapButton_;
  std::shared_ptr<VXBlurView> statusBarBlurView_;
  std::shared_ptr<platform::ui::View> customBottomViewContainer_;
  std::shared_ptr<platform::ui::View> customBottomView_;
  std::shared_ptr<platform::ui::GestureRecognizer> gestureRecognizer_;
  // Constraint constants of the layout.
  double mapOptionsBottom_ = 0;
  double buttonWidth_ = 0;
  double mapDetailOptionsHeight_ = 0;
  double shrinkMapButtonTop_ = 20;
  double customBottomHeight_ = 0;
  double customBottomBottom_ = 0;
  platform::ObserverToken gpsValidToken_;
  platform::ObserverToken gpsInvalidToken_;
};
