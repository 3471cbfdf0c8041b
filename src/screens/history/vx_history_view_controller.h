/*
 * Joins the list, header, filter, prompts and manual entry of one screen under a controller that
 * owns them. The list model is the source the table and the header draw from, and the current
 * section links the two. The model, the table source and the sync helper exist from construction;
 * the views come with loadView and the prompts with viewDidLoad. Accessors that go through those
 * later members depend on that order.
 */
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
#include "src/screens/history/vx_history_table_source.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXDatabaseSession;
class VXDatabaseUser;
class VXHistoryStatisticsView;
// The name alone is enough for the unique_ptr below because the constructor and destructor are
// defined in a source file that includes the full type. Defined inline here, they would not
// compile.
class VXHistoryFilterBar;
class VXHistoryManualEntry;
class VXHistorySyncRefresh;
class VXEmptyTableViewController;

namespace settings {
// The advertising account's unit of the history list's banner.
VX_SETTING(std::optional<std::string>, kBannerAdUnitIdHistoryList);
}  // namespace settings

// The current user's stored sessions, newest first, in week, month, year or all sections, with
// the current section's sums above the list; opens, deletes and syncs sessions and takes manual
// entries.
class VXHistoryViewController : public VXKestravonBaseViewController,
                                public VXAdBannerViewDelegate,
                                public VXHistorySegmentViewDelegate {
 public:
  // Also the key under which loadView registers the view builder.
  static constexpr const char* kNibName = "VXHistoryViewController";
  static constexpr const char* kScreenName = "history";
  // The table's top inset, its scroll bar, the empty state and the footer's height all use this
  // value, so a change here moves them together.
  static constexpr double kHeaderHeight = 157;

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
  void updateSectionLabelTitles();
  void updateStatsAndSectionHeaderAnimated(bool animated);
  long currentSection() const { return currentSection_; }
  void setCurrentSection(long section) { setCurrentSection(section, false); }
  // Changes the header only. The table keeps its scroll position, so the next scroll may choose
  // another section.
  void setCurrentSection(long section, bool animated);
  void recalculateAndSetSectionLabels();
  void filterToolBar();
  void historySegmentViewSelectIndex(VXHistorySegmentView& view, int index) override;
  // The argument decides about the empty state alone; the calendar button goes by whether the list
  // is empty.
  void showEmptyTableViewController(bool show);
  void updateFormatters();

  // Actions.
  void openSessionAtIndexPath(const platform::ui::IndexPath& path, bool animated);
  void showSelectedSession();
  void trackSessionDetailViewed(const std::string& objectId);
  // Reports the tap to the rule engine before starting the entry; addManualSession starts one
  // without that report.
  void addSessionButtonTapped();
  void addManualSession();
  void dismissManualActivity();
  void showManualSessionBubble();
  // Does nothing before viewDidLoad has made the prompts.
  void checkForUnboundedSessions();
  void sessionStopped();
  void userChanged();
  void metricChanged();
  void setAdContainerHidden(bool hidden, bool animated);
  void adBannerViewReceivedFirstAd(VXAdBannerView& banner) override;
  void adBannerShouldDisappear();

  // A row's session deleted (swiped away); the list scrolled.
  void deleteSessionAtIndexPath(platform::ui::TableView& table,
                                const platform::ui::IndexPath& path);
  void listDidScroll(platform::ui::ScrollView& scrollView);

  // State.
  const VXHistoryListModel& listModel() const { return list_; }
  // This and the next accessor give references, not copies. A reload changes the lists behind
  // them, so copy whatever has to outlast one.
  const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions() const {
    return list_.sessions();
  }
  const std::vector<std::vector<std::shared_ptr<VXDatabaseSession>>>& historyListSections() const {
    return list_.sections();
  }
  const std::set<std::string>& viewedSessionDetailObjectIds() const { return viewed_; }
  const std::shared_ptr<VXDatabaseSession>& selectedSession() const { return selectedSession_; }
  // The navigation of a manual entry being made, nullptr when none is.
  std::shared_ptr<platform::ui::NavigationController> manualActivityNavigationController() const;

  // Views.
  std::shared_ptr<platform::ui::TableView> tableView() const override { return historyList_; }
  const std::shared_ptr<platform::ui::TableView>& historyList() const { return historyList_; }
  // header_ is null until loadView, so the view must be loaded before this or the next three
  // accessors are used.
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
  // Needs a loaded view too, since emptyState_ is made in loadView.
  const std::shared_ptr<platform::ui::View>& noSessionContainerView() const {
    return emptyState_->containerView();
  }
  const std::shared_ptr<VXEmptyTableViewController>& emptyTableViewController() const {
    return emptyState_->controller();
  }
  const std::shared_ptr<platform::ui::BarButtonItem>& calendarButton() const {
    return calendarButton_;
  }
  const std::shared_ptr<platform::ui::BarButtonItem>& addSessionButton() const {
    return addSessionButton_;
  }
  // Unlike the accessors above, this one can be called early: it gives nullptr while there are no
  // prompts.
  std::shared_ptr<VXHintBubble> manualSessionBubble() const {
    return prompts_ ? prompts_->manualSessionBubble() : nullptr;
  }
  // Made in the constructor, so the reference is valid even before the view is loaded; the same
  // holds for syncRefresh, but not for filterBar.
  VXHistoryTableSource& tableSource() const { return *tableSource_; }
  VXHistorySyncRefresh& syncRefresh() const { return *syncRefresh_; }
  const VXHistoryFilterBar& filterBar() const { return *filterBar_; }

  // The calendar of the sections (tests fix locale and zone).
  static void setCalendarProviderForTesting(std::function<platform::Calendar()> provider) {
    // The model's setter is static, so the calendar is not tied to one controller.
    VXHistoryListModel::setCalendarProviderForTesting(std::move(provider));
  }

 private:
  void initializeUI();
  void styleUI();
  void localizeUI();
  void registerNotifications();
  void setupRulez();
  std::shared_ptr<platform::ui::BarButtonItem> barButton(const char* image,
                                                         std::function<void()> action);
  std::int64_t storedFilterType() const;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> historyList_;
  std::shared_ptr<platform::ui::View> bannerViewContainer_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<VXHistorySectionHeaderView> header_;
  // How far the banner's lower edge lies above the view's bottom: 0 when shown, minus the banner's
  // height when hidden. The layout subtracts it.
  double bannerBottom_ = 0;

  // State.
  VXHistoryListModel list_;
  // Has to stay below list_: members are built in the order of declaration, and the constructor
  // passes the model to this object.
  std::shared_ptr<VXHistoryTableSource> tableSource_;
  std::shared_ptr<VXHistorySyncRefresh> syncRefresh_;
  std::unique_ptr<VXHistoryFilterBar> filterBar_;
  // An index into the model's sections. A reload brings it back into range, and it is 0 when there
  // are none.
  long currentSection_ = 0;
  std::shared_ptr<platform::ui::BarButtonItem> drawerButton_, addSessionButton_, calendarButton_;
  // Lives from prepareForAppearanceWithObject to the next viewWillAppear. While it is set, an
  // opened detail speaks its summary.
  std::shared_ptr<VXDatabaseSession> selectedSession_;
  // Held here so that the entry outlives the call that started it; starting another replaces it.
  std::shared_ptr<VXHistoryManualEntry> manualEntry_;
  std::shared_ptr<VXAdBannerView> adBannerView_;
  std::unique_ptr<VXHistoryEmptyState> emptyState_;
  std::unique_ptr<VXHistoryPrompts> prompts_;
  std::set<std::string> viewed_;
};

// The factories the shell opens the two sections with; the widget's statistics.
void VXRegisterHistoryScreens();
