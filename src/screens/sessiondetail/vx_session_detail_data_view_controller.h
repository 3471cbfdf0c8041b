/*
 * Declares the controller behind one page of the session detail screen, which serves as data
 * source and layout delegate of its own grid and as delegate of the map, so grid queries and map
 * callbacks arrive at the same object. The session and the links to surrounding controllers and
 * views are put in from outside, while the grid data, map, accordion and hints are private state.
 * Outside code reads that state through accessors that mostly return references to the members.
 * Results of the trace and split work have private handlers of their own, kept apart from the view
 * lifecycle overrides.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/lists/collection_view.h"
#include "src/database/loaders/vx_session_trace_request.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/hints/vx_cling.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/screens/sessiondetail/vx_colored_trace_hint.h"
#include "src/screens/sessiondetail/vx_session_detail_banner_slot.h"
#include "src/screens/sessiondetail/vx_session_detail_map_cling.h"
#include "src/screens/sessiondetail/vx_session_detail_values.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

namespace platform::ui {
// Forward declarations are enough for these types because the class holds them only through shared
// pointers or names them in signatures. A type stored by value, as the trace request is, needs its
// full header.
class ActivityIndicatorView;
}
class VXAccordionItem;
class VXAccordionView;
class VXBackgroundBoxCollectionViewFlowLayout;
class VXDatabaseRoute;
class VXDatabaseSession;
class VXElevationFormatter;
class VXSessionDetailData;
class VXSplitCalculator;
class VXSplitCalculatorModel;

inline constexpr const char* kNotifySessionDetailViewedDetailData =
    "kNotifySessionDetailViewedDetailData";

// The map and values page of a finished session: the map header with the accordion, the
// value grid and, for a session that can be challenged, the challenge row.
class VXSessionDetailDataViewController : public VXKestravonBaseViewController,
                                          public platform::ui::CollectionViewDataSource,
                                          public platform::ui::CollectionViewDelegateFlowLayout,
                                          public VXMapViewControllerDelegate {
 public:
  static constexpr const char* kNibName = "VXSessionDetailDataViewController";
  static constexpr const char* kScreenName = "history_detail.detail_data";
  // The header is lower than the map: 320 - 215 leaves 105 units of difference, so the two heights
  // are not interchangeable.
  static constexpr double kHeaderHeight = 215;
  static constexpr double kMapHeight = 320;
  static constexpr double kMapPadding = 4.0;
  static constexpr double kMapFullScreenPadding = 1.7;

  VXSessionDetailDataViewController();
  ~VXSessionDetailDataViewController() override;
  // Class name and nib name are one string, so changing kNibName changes both.
  std::string className() const override { return kNibName; }

  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  // Only replaces the pointer: nothing is reloaded or redrawn here. The session is null until this
  // is called, so call it before any step that reads the session.
  void setSession(std::shared_ptr<VXDatabaseSession> session) { session_ = std::move(session); }
  // An owning reference: the controller it points to stays alive for as long as this page holds
  // it. The two links after it are weak, so they must be locked and tested for null before use.
  std::shared_ptr<VXSlidingTabViewController> parentSlidingTabViewController;
  std::weak_ptr<VXSlidingTabViewController> slidingTabViewController;
  std::weak_ptr<platform::ui::View> parallaxContainerView;
  // Holds the ad banner; below the bottom edge until the banner has an ad.
  std::weak_ptr<platform::ui::View> bannerViewContainer;
  const std::shared_ptr<VXSessionDetailBannerSlot>& bannerSlot() const { return bannerSlot_; }

  // State, for the container and tests.
  bool showsMaximizedMap() const { return showsMaximizedMap_; }
  bool isValidSessionForGhostRun() const { return isValidSessionForGhostRun_; }
  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const {
    return collectionView_;
  }
  const std::vector<std::vector<std::shared_ptr<VXSessionDetailData>>>& sections() const {
    return sections_;
  }
  const std::shared_ptr<VXSessionDetailData>& maxElevationDetailData() const {
    return maxElevation_;
  }
  const std::shared_ptr<platform::ui::View>& mapViewContainer() const { return mapContainer_; }
  const std::shared_ptr<VXAccordionView>& sessionInfoAccordion() const { return accordion_; }
  // Whether the map is in the header or full screen (it is made on first use).
  bool mapEmbedded() const { return mapEmbedded_; }
  // Reads the stored flag, not the indicator view, so the two have to be kept in step.
  bool isLoadingTraces() const { return loadingTraces_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& loadingIndicator() const {
    return indicator_;
  }
  // Returned by value, since there may be no hint to refer into. Null means that the hint has not
  // been created or that it has no bubble at the moment.
  std::shared_ptr<VXHintBubble> coloredTraceBubble() const {
    return coloredTraceHint_ ? coloredTraceHint_->bubble() : nullptr;
  }
  std::shared_ptr<VXCling> mapCling() const { return mapCling_ ? mapCling_->cling() : nullptr; }
  int reloads() const { return reloads_; }

  // Not const, unlike the plain getters above, because asking for the map may create it. Code that
  // only wants to know where the map is should use mapEmbedded() instead.
  const std::shared_ptr<VXMapViewController>& mapViewController();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // The result is a raw pointer that passes no ownership, so callers must not delete it or keep it
  // beyond the life of the controller.
  platform::ui::ViewController* childViewControllerForStatusBarStyle() const override;

  void enlargeMap();
  void challengeARunButtonTouched();
  void showMapCling();
  void showColoredTraceHint();
  void showRouteTrace(const std::shared_ptr<VXDatabaseRoute>& route);

  // VXMapViewControllerDelegate.
  void mapViewControllerDismissedFullScreen(VXMapViewController& controller) override;
  // The coloured-trace bubble was tapped.
  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight);

  // The grid.
  int numberOfSectionsInCollectionView(platform::ui::CollectionView&) override;
  int collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView&,
                                              const platform::ui::IndexPath& path) override;
  // The optional return type of the size queries lets the page give no size of its own, which is
  // different from returning a size of zero.
  std::optional<platform::graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& view,
      platform::ui::CollectionViewLayout& layout,
      const platform::ui::IndexPath& path) override;
  std::optional<platform::graphics::Size> collectionViewLayoutReferenceSizeForHeaderInSection(
      platform::ui::CollectionView&,
      platform::ui::CollectionViewLayout&,
      int section) override;
  std::optional<platform::graphics::Size> collectionViewLayoutReferenceSizeForFooterInSection(
      platform::ui::CollectionView&,
      platform::ui::CollectionViewLayout&,
      int section) override;

 private:
  // Members are destroyed in reverse order of declaration, so this slot outlives the other private
  // members, and the trace request goes before the map, accordion and indicator. Reordering the
  // fields changes that teardown order.
  std::shared_ptr<VXSessionDetailBannerSlot> bannerSlot_;
  void setupRulez();
  void initMapComponent();
  void initMapViewContainer();
  void initializeSessionInfoAccordion();
  void initializeMapViewAndAddToContainer();
  // The flag is true on failure, the opposite of a success flag, so tracesLoaded(false) reports a
  // good load.
  void tracesLoaded(bool failed);
  // An empty optional stands for having no splits, so this handler must test it before reading the
  // value.
  void splitsCalculated(const std::optional<VXDetailSplits>& splits);
  void placeMapInHeader();
  void removeIndicator();

  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout> layout_;
  // Nested by section, then by item: sections_[1][0] is the first entry of the second group. Check
  // both sizes before indexing, as the outer vector starts empty.
  std::vector<std::vector<std::shared_ptr<VXSessionDetailData>>> sections_;
  std::shared_ptr<VXSessionDetailData> maxElevation_;
  std::shared_ptr<VXElevationFormatter> elevationFormatter_;
  std::shared_ptr<VXMapViewController> mapViewController_;
  std::shared_ptr<platform::ui::View> mapContainer_;
  std::shared_ptr<VXAccordionView> accordion_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<VXColoredTraceHint> coloredTraceHint_;
  std::shared_ptr<VXSessionDetailMapCling> mapCling_;
  VXSessionTraceRequest traces_;
  bool showsMaximizedMap_ = false;
  // Starts false, so the session counts as not challengeable until a check sets it.
  bool isValidSessionForGhostRun_ = false;
  bool mapEmbedded_ = false;
  bool loadingTraces_ = false;
  // Starts at zero and is exposed read-only through reloads().
  int reloads_ = 0;
};

// Registers the page with the detail container under its layout name.
void VXRegisterSessionDetailDataPage();
