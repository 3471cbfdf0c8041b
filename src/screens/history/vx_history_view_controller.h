#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/date_formatter.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/settings/vx_settings_key.h"
#include "src/rules/ads/vx_ad_banner_view.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/screens/history/cells/vx_history_cells.h"
#include "src/screens/history/vx_manual_activity_view_controller.h"
#include "src/screens/sessiondetail/vx_after_session_view_controller.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXDatabaseSession;
class VXDatabaseUser;
class VXHistoryStatisticsView;
class VXHistoryPullToRefreshView;
class VXEmptyTableViewController;
class VXBaseRule;
class VXDistanceFormatter;
class VXDurationFormatter;
class VXCaloriesFormatter;
class VXRelativeDateFormatter;

namespace settings {
// The advertising account's unit of the history list's banner.
VX_SETTING(std::optional<std::string>, kBannerAdUnitIdHistoryList);
}  // namespace settings

// Filter types as stored: 1 all, 2 year, 3 month, 4 week.
enum VXHistoryFilterType : std::int64_t {
  kHistoryFilterAll = 1,
  kHistoryFilterYear = 2,
  kHistoryFilterMonth = 3,
  kHistoryFilterWeek = 4,
};

// The week-based year and week of a moment, as "ww YYYY" shows them, and its year and month,
// in a calendar; one section key per filter.
struct VXHistorySectionKey {
  std::int64_t year = 0, month = 0, weekOfYear = 0, yearForWeekOfYear = 0;
};

// The current user's stored sessions, newest first, in week, month, year or all sections, with
// the current section's sums above the list; opens, deletes and syncs sessions and takes manual
// entries.
class VXHistoryViewController : public VXKestravonBaseViewController,
                                public VXSessionSyncModuleDelegate,
                                public VXAdBannerViewDelegate,
                                public platform::ui::AlertViewDelegate,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public VXHistorySegmentViewDelegate,
                                public VXManualActivityViewControllerDelegate,
                                public VXAfterSessionViewControllerDelegate {
 public:
  static constexpr const char* kNibName = "VXHistoryViewController";
  static constexpr const char* kScreenName = "history";
  static constexpr double kHeaderHeight = 157;
  static constexpr double kRowHeight = 82;
  static constexpr double kFooterHeight = 35;
  static constexpr double kSectionTopTolerance = 35;
  static constexpr double kSectionBottomTolerance = 26.25;
  static constexpr double kFilterSegmentShown = -44;
  static constexpr double kFilterSegmentHidden = 0;

  VXHistoryViewController();
  ~VXHistoryViewController() override;
  std::string className() const override { return "VXHistoryViewController"; }
  bool isDrawerEnabled() const override { return true; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void prepareForAppearanceWithObject(const std::shared_ptr<platform::Object>& object) override;

  // List.
  void reloadSessionsAnimated(bool animated);
  void reloadSessions() { reloadSessionsAnimated(false); }
  void recalculateHistoryListSections();
  void fetchHistoryList(VXDatabaseUser& user);
  std::optional<std::string> headerDateStringForSection(long section);
  std::optional<std::string> headerSessionsStringForSection(long section) const;
  void updateSectionLabelTitles();
  void updateStatsAndSectionHeaderAnimated(bool animated);
  long currentSection() const { return currentSection_; }
  void setCurrentSection(long section) { setCurrentSection(section, false); }
  void setCurrentSection(long section, bool animated);
  void recalculateAndSetSectionLabels();
  long calculateCurrentSectionFromLabelPosition(platform::graphics::Point point);
  static std::int64_t historyFilterTypeForIndex(long index);
  static long indexForHistoryFilterType(std::int64_t type);
  void showHistorySegmentView(bool show);
  void filterToolBar();
  void historySegmentViewSelectIndex(VXHistorySegmentView& view, int index) override;
  void showEmptyTableViewController(bool show);
  void updateFormatters();

  // Actions.
  void openSessionAtIndexPath(const platform::ui::IndexPath& path, bool animated);
  void showSelectedSession();
  void trackSessionDetailViewed(const std::string& objectId);
  void addSessionButtonTapped();
  void addManualSession();
  void dismissManualActivity();
  void manualActivityChooserDidFinishWithSession(
      VXManualActivityViewController& screen,
      const std::shared_ptr<VXDatabaseSession>& session) override;
  void afterSessionScreenClosedWithSession(VXAfterSessionViewController& screen,
                                           const std::shared_ptr<VXDatabaseSession>& session,
                                           std::function<void()> completion) override;
  void showManualSessionBubble();
  void checkForUnboundedSessions();
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int buttonIndex) override;
  void sessionStopped();
  void userChanged();
  void metricChanged();
  void setAdContainerHidden(bool hidden, bool animated);
  void adBannerViewReceivedFirstAd(VXAdBannerView& banner) override;
  void adBannerShouldDisappear();

  // Sync.
  void syncModuleDidFailWithError(VXSessionSyncModule&, const platform::Error&) override;
  void syncModuleDidCancelSync(VXSessionSyncModule&) override;
  void syncModuleDidFinishPageSync(VXSessionSyncModule&) override;
  void syncModuleDidFinishSync(VXSessionSyncModule&) override;

  // Table.
  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(platform::ui::TableView& table,
                                                    platform::ui::TableViewCellEditingStyle style,
                                                    const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 0;
  }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(
      platform::ui::TableView& table,
      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool decelerate) override;

  // State.
  const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions() const { return sessions_; }
  const std::vector<std::vector<std::shared_ptr<VXDatabaseSession>>>& historyListSections() const {
    return sections_;
  }
  bool isDeleteSessionSync() const { return isDeleteSessionSync_; }
  const std::set<std::string>& viewedSessionDetailObjectIds() const { return viewed_; }
  const std::shared_ptr<VXDatabaseSession>& selectedSession() const { return selectedSession_; }
  const std::shared_ptr<platform::ui::NavigationController>& manualActivityNavigationController()
      const {
    return manualNavigation_;
  }

  // Views.
  std::shared_ptr<platform::ui::TableView> tableView() const override { return historyList_; }
  const std::shared_ptr<platform::ui::TableView>& historyList() const { return historyList_; }
  const std::shared_ptr<VXHistoryStatisticsView>& sectionStatisticsView() const {
    return statisticsView_;
  }
  const std::shared_ptr<platform::ui::View>& sectionStatisticsViewContainer() const {
    return headerArea_;
  }
  const std::shared_ptr<platform::ui::Label>& currentSectionDateLabel() const { return dateLabel_; }
  const std::shared_ptr<platform::ui::Label>& currentSectionSessionsLabel() const {
    return countLabel_;
  }
  const std::shared_ptr<VXHistorySegmentView>& filterSegmentView() const { return segment_; }
  double filterSegmentViewBottomConstant() const { return segmentBottom_; }
  const std::shared_ptr<platform::ui::View>& noSessionContainerView() const { return noSession_; }
  const std::shared_ptr<VXEmptyTableViewController>& emptyTableViewController() const {
    return emptyController_;
  }
  const std::shared_ptr<VXHistoryPullToRefreshView>& pullToRefresh() const {
    return pullToRefresh_;
  }
  const std::shared_ptr<platform::ui::BarButtonItem>& calendarButton() const {
    return calendarButton_;
  }
  const std::shared_ptr<platform::ui::BarButtonItem>& addSessionButton() const {
    return addSessionButton_;
  }
  const std::shared_ptr<VXHintBubble>& manualSessionBubble() const { return manualSessionBubble_; }
  size_t cachedRowModelCount() const { return cellDataModelCache_.size(); }

  // The calendar of the sections (tests fix locale and zone).
  static void setCalendarProviderForTesting(std::function<platform::Calendar()> provider);

 private:
  void initializeUI();
  void initializeFormatters();
  void initializeFilterSegmentView();
  void styleUI();
  void localizeUI();
  void registerNotifications();
  void setupRulez();
  void createPullToRefresh(bool startIfSyncing);
  std::string lastSyncText() const;
  std::shared_ptr<VXHistoryCellDataModel> rowModelFor(const std::shared_ptr<VXDatabaseSession>& s);
  std::shared_ptr<const platform::graphics::Image> cachedIcon(const std::string& name);
  std::shared_ptr<const platform::graphics::Image> sportImage(std::int64_t sportType);
  std::shared_ptr<platform::ui::BarButtonItem> barButton(const char* image,
                                                         std::function<void()> action);
  std::int64_t storedFilterType() const;
  void presentModal(const std::shared_ptr<platform::ui::ViewController>& controller);
  void closeModal(const std::shared_ptr<platform::ui::ViewController>& controller,
                  std::function<void()> completion);

  // Outlets.
  std::shared_ptr<platform::ui::TableView> historyList_;
  std::shared_ptr<platform::ui::View> bannerViewContainer_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::View> blurWrapperView_;
  std::shared_ptr<VXHistoryStatisticsView> statisticsView_;
  std::shared_ptr<platform::ui::View> headerArea_;
  std::shared_ptr<platform::ui::Label> dateLabel_;
  std::shared_ptr<platform::ui::Label> countLabel_;
  std::shared_ptr<VXHistorySegmentView> segment_;
  std::shared_ptr<platform::ui::View> noSession_;
  std::shared_ptr<VXHairlineView> tableViewTopHairline_;
  double segmentBottom_ = kFilterSegmentHidden;
  double bannerBottom_ = 0;

  // State.
  // The list's sessions as unloaded objects; only their start times and server ids are read
  // for the list, each row loads its own session when it is shown.
  std::vector<std::shared_ptr<VXDatabaseSession>> sessions_;
  std::vector<std::int64_t> sessionStarts_;
  std::vector<std::int64_t> sessionGlobalIds_;
  std::vector<std::vector<std::shared_ptr<VXDatabaseSession>>> sections_;
  std::vector<std::int64_t> sectionStarts_;
  std::vector<VXHistorySectionKey> sectionKeys_;
  long currentSection_ = 0;
  bool isDeleteSessionSync_ = false;
  double previousTableViewYOffset_ = 0;
  std::map<std::string, std::shared_ptr<VXHistoryCellDataModel>> cellDataModelCache_;
  std::map<std::string, std::shared_ptr<const platform::graphics::Image>> cellImagesCache_;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter_;
  std::shared_ptr<VXDurationFormatter> durationFormatter_;
  std::shared_ptr<VXCaloriesFormatter> caloriesFormatter_;
  std::shared_ptr<VXRelativeDateFormatter> sessionDateFormatter_;
  std::shared_ptr<platform::DateFormatter> sessionTimeFormatter_;
  std::shared_ptr<platform::DateFormatter> sectionHeaderDateFormatter_;
  std::shared_ptr<platform::ui::BarButtonItem> drawerButton_, addSessionButton_, calendarButton_;
  std::shared_ptr<VXHistoryPullToRefreshView> pullToRefresh_;
  std::shared_ptr<VXDatabaseSession> selectedSession_;
  std::shared_ptr<VXDatabaseSession> manualSession_;
  std::shared_ptr<platform::ui::NavigationController> manualNavigation_;
  std::shared_ptr<VXAdBannerView> adBannerView_;
  std::shared_ptr<VXEmptyTableViewController> emptyController_;
  std::vector<std::shared_ptr<VXBaseRule>> rules_;
  std::shared_ptr<VXHintBubble> manualSessionBubble_;
  std::shared_ptr<platform::ui::AlertView> unboundAlert_;
  std::set<std::string> viewed_;
  bool footerCreated_ = false;
};

// The factories the shell opens the two sections with; the widget's statistics.
void VXRegisterHistoryScreens();
