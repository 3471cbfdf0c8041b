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
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/settings/vx_settings_key.h"
#include "src/rules/ads/vx_ad_banner_view.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/screens/history/cells/vx_history_cells.h"
#include "src/screens/history/vx_history_empty_state.h"
#include "src/screens/history/vx_history_list_model.h"
#include "src/screens/history/vx_history_prompts.h"
#include "src/screens/history/vx_history_row_presenter.h"
#include "src/screens/history/vx_history_section_header_view.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXDatabaseSession;
class VXDatabaseUser;
class VXHistoryStatisticsView;
class VXHistoryPullToRefreshView;
class VXHistoryManualEntry;
class VXEmptyTableViewController;

namespace settings {
// The advertising account's unit of the history list's banner.
VX_SETTING(std::optional<std::string>, kBannerAdUnitIdHistoryList);
}  // namespace settings

// The current user's stored sessions, newest first, in week, month, year or all sections, with
// the current section's sums above the list; opens, deletes and syncs sessions and takes manual
// entries.
class VXHistoryViewController : public VXKestravonBaseViewController,
                                public VXSessionSyncModuleDelegate,
                                public VXAdBannerViewDelegate,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public VXHistorySegmentViewDelegate {
 public:
  static constexpr const char* kNibName = "VXHistoryViewController";
  static constexpr const char* kScreenName = "history";
  static constexpr double kHeaderHeight = 157;
  static constexpr double kRowHeight = 82;
  static constexpr double kFooterHeight = 35;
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
  std::optional<std::string> headerDateStringForSection(long section) const {
    return list_.headerDateStringForSection(section);
  }
  std::optional<std::string> headerSessionsStringForSection(long section) const {
    return list_.headerSessionsStringForSection(section);
  }
  void updateSectionLabelTitles();
  void updateStatsAndSectionHeaderAnimated(bool animated);
  long currentSection() const { return currentSection_; }
  void setCurrentSection(long section) { setCurrentSection(section, false); }
  void setCurrentSection(long section, bool animated);
  void recalculateAndSetSectionLabels();
  static std::int64_t historyFilterTypeForIndex(long index) {
    return VXHistoryListModel::historyFilterTypeForIndex(index);
  }
  static long indexForHistoryFilterType(std::int64_t type) {
    return VXHistoryListModel::indexForHistoryFilterType(type);
  }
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
  void showManualSessionBubble();
  void checkForUnboundedSessions();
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
  const VXHistoryListModel& listModel() const { return list_; }
  const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions() const {
    return list_.sessions();
  }
  const std::vector<std::vector<std::shared_ptr<VXDatabaseSession>>>& historyListSections() const {
    return list_.sections();
  }
  bool isDeleteSessionSync() const { return isDeleteSessionSync_; }
  const std::set<std::string>& viewedSessionDetailObjectIds() const { return viewed_; }
  const std::shared_ptr<VXDatabaseSession>& selectedSession() const { return selectedSession_; }
  // The navigation of a manual entry being made, nullptr when none is.
  std::shared_ptr<platform::ui::NavigationController> manualActivityNavigationController() const;

  // Views.
  std::shared_ptr<platform::ui::TableView> tableView() const override { return historyList_; }
  const std::shared_ptr<platform::ui::TableView>& historyList() const { return historyList_; }
  const std::shared_ptr<VXHistoryStatisticsView>& sectionStatisticsView() const {
    return header_->statisticsView();
  }
  const std::shared_ptr<VXHistorySectionHeaderView>& sectionStatisticsViewContainer() const {
    return header_;
  }
  const std::shared_ptr<platform::ui::Label>& currentSectionDateLabel() const {
    return header_->dateLabel();
  }
  const std::shared_ptr<platform::ui::Label>& currentSectionSessionsLabel() const {
    return header_->countLabel();
  }
  const std::shared_ptr<VXHistorySegmentView>& filterSegmentView() const { return segment_; }
  double filterSegmentViewBottomConstant() const { return segmentBottom_; }
  const std::shared_ptr<platform::ui::View>& noSessionContainerView() const {
    return emptyState_->containerView();
  }
  const std::shared_ptr<VXEmptyTableViewController>& emptyTableViewController() const {
    return emptyState_->controller();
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
  std::shared_ptr<VXHintBubble> manualSessionBubble() const {
    return prompts_ ? prompts_->manualSessionBubble() : nullptr;
  }
  size_t cachedRowModelCount() const { return rows_.rowModelCount(); }

  // The calendar of the sections (tests fix locale and zone).
  static void setCalendarProviderForTesting(std::function<platform::Calendar()> provider) {
    VXHistoryListModel::setCalendarProviderForTesting(std::move(provider));
  }

 private:
  void initializeUI();
  void initializeFilterSegmentView();
  void styleUI();
  void localizeUI();
  void registerNotifications();
  void setupRulez();
  void createPullToRefresh(bool startIfSyncing);
  std::string lastSyncText() const;
  std::shared_ptr<platform::ui::BarButtonItem> barButton(const char* image,
                                                         std::function<void()> action);
  std::int64_t storedFilterType() const;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> historyList_;
  std::shared_ptr<platform::ui::View> bannerViewContainer_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<VXHistorySectionHeaderView> header_;
  std::shared_ptr<VXHistorySegmentView> segment_;
  double segmentBottom_ = kFilterSegmentHidden;
  double bannerBottom_ = 0;

  // State.
  VXHistoryListModel list_;
  VXHistoryRowPresenter rows_;
  long currentSection_ = 0;
  bool isDeleteSessionSync_ = false;
  double previousTableViewYOffset_ = 0;
  std::shared_ptr<platform::ui::BarButtonItem> drawerButton_, addSessionButton_, calendarButton_;
  std::shared_ptr<VXHistoryPullToRefreshView> pullToRefresh_;
  std::shared_ptr<VXDatabaseSession> selectedSession_;
  std::shared_ptr<VXHistoryManualEntry> manualEntry_;
  std::shared_ptr<VXAdBannerView> adBannerView_;
  std::unique_ptr<VXHistoryEmptyState> emptyState_;
  std::unique_ptr<VXHistoryPrompts> prompts_;
  std::set<std::string> viewed_;
  bool footerCreated_ = false;
};

// The factories the shell opens the two sections with; the widget's statistics.
void VXRegisterHistoryScreens();
