/*
 * Keeps the list model, the table that draws it and the header above it in step. Changes of data,
 * such as a new filter, a stopped session or another user, go through reloadSessionsAnimated,
 * which rebuilds the model, brings the current section back into range and then refreshes table,
 * header and empty state. Scrolling takes a shorter path that moves only the current section and
 * redraws the header. loadView has to create the views before viewDidLoad fills and connects them,
 * and the destructor takes back the registrations made there.
 */
#include "src/screens/history/vx_history_view_controller.h"

// The history screen: its views and layout, the list reloaded from the store, the header that
// follows the list, the filter, opening a session, and the banner. The editing has a file of its
// own.

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_empty_state.h"
#include "src/screens/history/vx_history_filter_bar.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/screens/history/vx_history_parts.h"
#include "src/screens/history/vx_history_prompts.h"
#include "src/screens/history/vx_history_pull_to_refresh_view.h"
#include "src/screens/history/vx_history_section_follower.h"
#include "src/screens/history/vx_history_statistics.h"
#include "src/screens/history/vx_history_sync_refresh.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/session/vx_session_constants.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/user/vx_user_module.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

// Supplies just a bare root view, to which loadView adds the rest. Its size is a starting value,
// since viewDidLayoutSubviews places the subviews by the real bounds.
platform::ui::NibContents buildHistoryScreen(const std::shared_ptr<platform::Object>&) {
  platform::ui::NibContents contents;
  contents.view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 603));
  return contents;
}

}  // namespace

// The collaborators live no longer than the screen, and the table and the sync hold them weakly.
VXHistoryViewController::VXHistoryViewController()
    : tableSource_(std::make_shared<VXHistoryTableSource>(
          list_,
          VXHistoryTableSource::Actions{
              [this](const IndexPath& path) { openSessionAtIndexPath(path, true); },
              [this](TableView& table, const IndexPath& path) {
                deleteSessionAtIndexPath(table, path);
              },
              [this](platform::ui::ScrollView& scrollView) { listDidScroll(scrollView); },
              [this](platform::ui::ScrollView& scrollView, bool decelerate) {
                // syncRefresh_ is read when a drag ends, not when this lambda is made, so it can
                // be named here although it is constructed after tableSource_.
                if (&scrollView == historyList_.get())
                  syncRefresh_->scrollViewDidEndDragging(scrollView, decelerate);
              }})),
      syncRefresh_(std::make_shared<VXHistorySyncRefresh>(
          [this] { reloadSessionsAnimated(false); },
          [this](const platform::Date& date) {
            return tableSource_->rows().relativeDateText(date);
          })) {}

// Takes back what registerNotifications set up. The notification center and the settings know this
// object by its address, so the entries must go before the address becomes invalid.
VXHistoryViewController::~VXHistoryViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->removeDelegate(syncRefresh_.get());
  VXSettings::settings()->removeObserverWithTarget(this);
}

// The stored number passes through the model's check first, so the sections are not built from the
// raw setting.
std::int64_t VXHistoryViewController::storedFilterType() const {
  return VXHistoryListModel::validFilterType(
      VXSettings::settings()->get(settings::currentHistoryViewFilterType));
}

void VXHistoryViewController::reloadSessionsAnimated(bool animated) {
  // Emptying the list first means that without a current user the screen ends up empty instead of
  // keeping the former user's sessions.
  list_.setEntries({});
  auto users = VXUserModule::sharedModule();
  if (auto user = users ? users->currentUser() : nullptr)
    list_.loadSessionsOfUser(*user);
  // The row models were made for the old entries, so they are dropped before the table asks for
  // rows again.
  tableSource_->rows().clearRowModels();
  list_.recalculateSections(storedFilterType());
  // A reload may bring fewer sections than before (a sync removed sessions): the header must
  // never show a section past the end.
  if (currentSection_ >= list_.sectionCount())
    currentSection_ = list_.sections().empty() ? 0 : list_.sectionCount() - 1;
  // If section 4 was current and two sections remain, the step above has made it 1; with none left
  // it is 0. This line lifts a negative value to 0 as well.
  if (currentSection_ < 0)
    currentSection_ = 0;
  // During a deletion the row has already been taken out with its own animation, which a full
  // reload would cut short. The header and the empty state are still brought up to date.
  if (!syncRefresh_->isDeleteSessionSync())
    historyList_->reloadData();
  updateStatsAndSectionHeaderAnimated(animated);
  showEmptyTableViewController(list_.isEmpty());
}

void VXHistoryViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The registry is shared, so a second history screen finds the name already registered and uses
  // the same builder.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildHistoryScreen);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  const Rect b = view()->bounds();
  historyList_ = std::make_shared<TableView>(b);
  historyList_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                    platform::ui::kAutoresizingFlexibleHeight);
  emptyState_ = std::make_unique<VXHistoryEmptyState>(b);
  header_ = std::make_shared<VXHistorySectionHeaderView>(Rect(0, 0, b.width(), kHeaderHeight));
  filterBar_ = std::make_unique<VXHistoryFilterBar>(b.width());
  filterBar_->view()->setFrame(filterBar_->frameIn(b));
  // The container starts without height at the bottom edge; the first layout gives it its real
  // place.
  bannerViewContainer_ = std::make_shared<platform::ui::View>(Rect(0, b.height(), b.width(), 0));
  titleLabel_ = std::make_shared<platform::ui::Label>();
  titleLabel_->setHidden(true);
  // Later subviews lie above earlier ones: the empty state covers the list, and the header stays
  // visible over both.
  view()->addSubview(historyList_);
  view()->addSubview(emptyState_->containerView());
  view()->addSubview(header_);
  view()->addSubview(bannerViewContainer_);
  view()->addSubview(titleLabel_);
  // The filter rises above the banner.
  view()->addSubview(filterBar_->view());
}

// The order matters: initializeUI makes the buttons and loads the list, and the styling and texts
// follow. Observers come last, so an outside event meets a screen that is completely set up.
void VXHistoryViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string(kScreenName));
  setLocalyticsScreenName(std::string("History"));
  setEdgesForExtendedLayout(platform::ui::kRectEdgeNone);
  setAutomaticallyAdjustsScrollViewInsets(false);
  initializeUI();
  setupRulez();
  styleUI();
  localizeUI();
  registerNotifications();
}

// The icon is tinted and scaled to the style sheet's size, or to 24 by 24 when the sheet or its
// value is missing. If the image cannot be found, the button is returned without one and its
// action still works.
std::shared_ptr<platform::ui::BarButtonItem> VXHistoryViewController::barButton(
    const char* image,
    std::function<void()> action) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto item = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain,
      [action = std::move(action)](platform::ui::BarButtonItem&) { action(); });
  const Color white =
      historySheetColor(sheet ? sheet->colorWhite() : std::nullopt, Color::whiteColor());
  if (auto icon = imageNamed(image, white))
    item->image = resizedImageWithSize(
        *icon, sheet ? sheet->navBarIconSize().value_or(platform::graphics::Size{24, 24})
                     : platform::graphics::Size{24, 24});
  return item;
}

void VXHistoryViewController::initializeUI() {
  setTitle(historyLocalized("History"));
  // The buttons belong to this controller, so their actions hold it weakly; a strong pointer would
  // make a cycle that is never freed.
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  drawerButton_ = barButton("ic_drawer", [] {
    if (auto shell = VXActivityServices::shell())
      shell->setDrawerOpen(true, true);
    else
      historyLog("drawer: not available");
  });
  // A left button set before the view was loaded is kept in place of the drawer button.
  if (!navigationItem()->leftBarButtonItem())
    navigationItem()->setLeftBarButtonItem(drawerButton_);
  addSessionButton_ = barButton("ic_plus", [weak] {
    if (auto self = weak.lock())
      self->addSessionButtonTapped();
  });
  calendarButton_ = barButton("ic_calendar", [weak] {
    if (auto self = weak.lock())
      self->filterToolBar();
  });
  drawerButton_->accessibilityLabel = VXAccessibilityText("Menu");
  addSessionButton_->accessibilityLabel = VXAccessibilityText("Add Session");
  calendarButton_->accessibilityLabel = VXAccessibilityText("Calendar");
  navigationItem()->rightBarButtonItems = {addSessionButton_, calendarButton_};
  updateFormatters();
  // The row views are registered and the source attached before the reload further down makes the
  // table ask for rows.
  VXHistoryTableSource::registerViews(*historyList_);
  historyList_->setDataSource(tableSource_);
  historyList_->setDelegate(tableSource_);
  setAdContainerHidden(true, false);
  // The header lies over the top of the table, so the scroll bar has to start below it, just as
  // the content does through its inset.
  auto indicators = historyList_->scrollIndicatorInsets();
  indicators.top = kHeaderHeight;
  historyList_->setScrollIndicatorInsets(indicators);
  historyList_->setScrollsToTop(true);
  historyList_->setRowHeight(VXHistoryTableSource::kRowHeight);
  auto users = VXUserModule::sharedModule();
  // Pulling to refresh starts a sync, which needs a signed-in user; userChanged applies the same
  // condition later.
  if (users && users->isCurrentUserLoggedIn())
    syncRefresh_->showPullToRefresh(historyList_, true);
  setCurrentSection(0);
  filterBar_->style(VXSettings::settings()->get(settings::currentHistoryViewFilterType),
                    sharedAs<VXHistoryViewController>());
  reloadSessionsAnimated(true);
  auto unit = VXSettings::settings()->get(settings::kBannerAdUnitIdHistoryList);
  adBannerView_ = VXAdBannerView::initWithAdUnitId(
      unit.value_or(""), shared_from_this() ? sharedAs<platform::ui::ViewController>() : nullptr);
  // Having no banner is a normal state: the layout then gives the container no height, and the
  // appearance methods skip the banner calls.
  if (adBannerView_) {
    adBannerView_->delegate = sharedAs<VXHistoryViewController>();
    bannerViewContainer_->addSubview(adBannerView_);
  }
}

// Rows and header change together, so the list and its sums use the same units. Texts already on
// screen stay until the caller redraws them, as metricChanged does.
void VXHistoryViewController::updateFormatters() {
  tableSource_->rows().updateFormatters();
  if (header_)
    header_->statisticsView()->updateFormatters();
}

void VXHistoryViewController::localizeUI() {
  titleLabel_->setText(historyLocalized("History"));
  filterBar_->localize();
}

void VXHistoryViewController::styleUI() {
  header_->applyStyle();
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    historyList_->setBackgroundColor(sheet->bgColorMain());
}

void VXHistoryViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  auto place = [](platform::ui::View& v, Rect r) {
    // Setting a frame can ask for another layout pass, so an unchanged one is left alone.
    if (v.frame() != r)
      v.setFrame(r);
  };
  place(*header_, Rect(0, 0, b.width(), kHeaderHeight));
  place(*filterBar_->view(), filterBar_->frameIn(b));
  const double bannerHeight = adBannerView_ ? VXAdBannerView::bannerSize().height : 0;
  // bannerBottom_ is 0 when the banner shows and minus its height when hidden. In a view 603 high,
  // a banner of 50 would sit at 553 when shown and at 603, just past the edge, when hidden.
  place(*bannerViewContainer_,
        Rect(0, b.height() - bannerHeight - bannerBottom_ + 0, b.width(), bannerHeight));
  place(*emptyState_->containerView(),
        Rect(0, kHeaderHeight, b.width(), std::max(0.0, b.height() - kHeaderHeight)));
  // The empty footer lets even a single last row scroll up to the header, so that its section can
  // become the current one. For a list 603 high it measures 446 plus kFooterHeight minus one row;
  // the added kFooterHeight makes up for the negative bottom inset set in setAdContainerHidden. It
  // is made once, from the bounds at the first layout.
  if (!historyList_->tableFooterView()) {
    auto footer = std::make_shared<platform::ui::View>(
        Rect(0, 0, historyList_->bounds().width(),
             std::max(0.0, historyList_->bounds().height() + VXHistoryTableSource::kFooterHeight -
                               kHeaderHeight - VXHistoryTableSource::kRowHeight)));
    footer->setBackgroundColor(Color::clearColor());
    historyList_->setTableFooterView(footer);
  }
}

void VXHistoryViewController::registerNotifications() {
  // The center keeps these blocks, so they hold the controller weakly and do not prolong its life.
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(this, kNotifySessionDidStop, nullptr, [weak](const platform::Notification&) {
    if (auto self = weak.lock())
      self->sessionStopped();
  });
  center.addObserver(this, kNotifyVXUserModuleUserChanged, nullptr,
                     [weak](const platform::Notification&) {
                       if (auto self = weak.lock())
                         self->userChanged();
                     });
  VXSettings::settings()->addObserverForSetting(settings::isMetric,
                                                sharedAs<VXHistoryViewController>(),
                                                &VXHistoryViewController::metricChanged);
  // The sync reports to syncRefresh_ and not to the controller; the function given to it in the
  // constructor lets it reload the list.
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->addDelegate(syncRefresh_);
}

// The prompts need a shared pointer to this controller, which cannot be had inside the
// constructor. Until this runs prompts_ is null, which is why other methods test it.
void VXHistoryViewController::setupRulez() {
  prompts_ = std::make_unique<VXHistoryPrompts>(sharedAs<VXHistoryViewController>());
  prompts_->addRules();
}

// A section without a text gets an empty title, so nothing from an earlier section stays in the
// header.
void VXHistoryViewController::updateSectionLabelTitles() {
  header_->setTitles(list_.headerDateStringForSection(currentSection_).value_or(""),
                     list_.headerSessionsStringForSection(currentSection_).value_or(""));
}

void VXHistoryViewController::updateStatsAndSectionHeaderAnimated(bool animated) {
  if (animated) {
    std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
    // The titles are set inside the fade, from the section that is current at that moment and not
    // from the one at the time of the call.
    header_->crossFadeTitles([weak] {
      if (auto self = weak.lock())
        self->updateSectionLabelTitles();
    });
  } else {
    updateSectionLabelTitles();
  }
  // currentSection_ is 0 even when there are no sections, so the upper bound must be tested before
  // indexing.
  if (currentSection_ >= 0 && currentSection_ < list_.sectionCount())
    header_->statisticsView()->updateStatisticsWithSessions(list_.sections()[currentSection_],
                                                            animated);
}

// Stores the number as it is. The header update tolerates one outside the list, and the next
// reload brings it back into range.
void VXHistoryViewController::setCurrentSection(long section, bool animated) {
  currentSection_ = section;
  updateStatsAndSectionHeaderAnimated(animated);
}

// The header's title point is converted to the table's coordinates and compared with the sections'
// rectangles. The header is touched only if the section differs; otherwise each scroll step would
// start a new fade.
void VXHistoryViewController::recalculateAndSetSectionLabels() {
  const long next = VXHistorySectionFollower::sectionAtTitle(
      currentSection_, header_->titlePointInView(historyList_.get()), list_.sectionCount(),
      [this](int section) { return historyList_->rectForSection(section); });
  if (next != currentSection_)
    setCurrentSection(next, true);
}

void VXHistoryViewController::listDidScroll(platform::ui::ScrollView& scrollView) {
  if (&scrollView != historyList_.get())
    return;
  syncRefresh_->scrollViewDidScroll(scrollView);
  // Pulling to refresh must work on an empty list too, so only the header's part depends on there
  // being sections.
  if (!list_.sections().empty())
    recalculateAndSetSectionLabels();
}

void VXHistoryViewController::filterToolBar() {
  filterBar_->toggle(view());
}

void VXHistoryViewController::historySegmentViewSelectIndex(VXHistorySegmentView&, int index) {
  // The scroll uses the sections as they are before the reload. With none there is no first row,
  // and asking for it would be out of range.
  if (!list_.sections().empty()) {
    historyList_->scrollToRowAtIndexPath(IndexPath::forRow(0, 0),
                                         platform::ui::TableViewScrollPosition::Top, true);
    currentSection_ = 0;
  }
  // Stored before the reload, because the reload reads the filter back from the settings.
  VXSettings::settings()->set(settings::currentHistoryViewFilterType,
                              VXHistoryListModel::historyFilterTypeForIndex(index));
  reloadSessionsAnimated(true);
  filterBar_->show(false, view());
}

void VXHistoryViewController::showEmptyTableViewController(bool show) {
  if (show)
    emptyState_->show(*this, filterBar_->view().get());
  else
    emptyState_->hide(*this);
  // The button follows the list itself, as an empty list has nothing to filter. enabled is a plain
  // field, so the bar is told to redraw, and only when the value has changed.
  if (calendarButton_ && calendarButton_->enabled != !list_.isEmpty()) {
    calendarButton_->enabled = !list_.isEmpty();
    if (auto nav = navigationController())
      nav->navigationBar()->setNeedsDisplay();
  }
}

void VXHistoryViewController::openSessionAtIndexPath(const IndexPath& path, bool animated) {
  const auto session = list_.sessionAt(path);
  if (!session)
    return;
  auto detail = std::make_shared<VXSessionDetailMainViewController>();
  detail->setSession(session);
  // selectedSession_ is still set while showSelectedSession calls this, so a session handed to the
  // screen gets the spoken summary; a tapped row normally finds it null and does not.
  detail->playSessionSummaryVoiceFeedbackOnOpen = selectedSession_ != nullptr;
  if (auto nav = navigationController())
    nav->pushViewController(detail, animated);
  trackSessionDetailViewed(session->objectId());
}

// A set counts a session once however often it is opened: A, B and A again make 2 in the number
// posted by viewDidDisappear.
void VXHistoryViewController::trackSessionDetailViewed(const std::string& objectId) {
  viewed_.insert(objectId);
}

// Runs before the screen appears; viewWillAppear opens the session. An object of another type
// gives null here, and nothing is opened.
void VXHistoryViewController::prepareForAppearanceWithObject(
    const std::shared_ptr<platform::Object>& object) {
  selectedSession_ = std::dynamic_pointer_cast<VXDatabaseSession>(object);
  setInTransition(true);
}

void VXHistoryViewController::showSelectedSession() {
  if (list_.sections().empty() || !selectedSession_)
    return;
  // Both the global id and the start time are handed over for the match. If the session is not in
  // the list, for example because it was deleted, no detail opens.
  const auto match = list_.indexPathOfSession(selectedSession_->globalId(),
                                              selectedSession_->startUnixTimestamp());
  if (match)
    openSessionAtIndexPath(*match, true);
}

void VXHistoryViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // The session is cleared even when no match was found. Otherwise coming back from the detail
  // screen would open it again.
  if (selectedSession_) {
    showSelectedSession();
    selectedSession_.reset();
  }
  updateStatsAndSectionHeaderAnimated(false);
  if (adBannerView_)
    adBannerView_->disableAutoRefresh(false);
}

void VXHistoryViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  if (prompts_)
    prompts_->hideManualSessionBubble();
}

void VXHistoryViewController::viewDidDisappear(bool animated) {
  setAdContainerHidden(true, false);
  if (adBannerView_)
    adBannerView_->disableAutoRefresh(true);
  // viewed_ is not emptied here, so the number is the total for this controller so far, not since
  // it last appeared.
  notifications::postNotificationName(kNotifyHistoryDidUpdateNumberOfShownSessions,
                                      sharedAs<VXHistoryViewController>(),
                                      Value(static_cast<long long>(viewed_.size())));
  VXKestravonBaseViewController::viewDidDisappear(animated);
}

// The reload comes first, so that whoever hears the notification finds the new list.
void VXHistoryViewController::sessionStopped() {
  reloadSessionsAnimated(true);
  notifications::postNotificationName(kNotifyHistoryReloaded);
}

void VXHistoryViewController::userChanged() {
  reloadSessionsAnimated(true);
  auto users = VXUserModule::sharedModule();
  const bool loggedIn = users && users->isCurrentUserLoggedIn();
  if (loggedIn)
    syncRefresh_->showPullToRefresh(historyList_, false);
  else
    syncRefresh_->removePullToRefresh();
}

// Only the texts change, so the store is not read again. The formatters go first because the table
// and the header draw with them.
void VXHistoryViewController::metricChanged() {
  updateFormatters();
  historyList_->reloadData();
  updateStatsAndSectionHeaderAnimated(false);
}

// Only records where the banner belongs; the next layout moves it. The animated form forces that
// layout inside the animation block, since otherwise the banner would jump to its place.
void VXHistoryViewController::setAdContainerHidden(bool hidden, bool animated) {
  bannerBottom_ = hidden ? -VXAdBannerView::bannerSize().height : 0;
  historyList_->setContentInset(
      platform::ui::EdgeInsets{kHeaderHeight, 0, -VXHistoryTableSource::kFooterHeight, 0});
  if (!isViewLoaded())
    return;
  auto root = view();
  if (animated)
    platform::ui::View::animateWithDuration(0.5, [root] {
      root->setNeedsLayout();
      root->layoutIfNeeded();
    });
  else
    root->setNeedsLayout();
}

// The banner stays below the edge until there is an ad to show, so no empty strip appears.
void VXHistoryViewController::adBannerViewReceivedFirstAd(VXAdBannerView&) {
  setAdContainerHidden(false, true);
}

void VXHistoryViewController::adBannerShouldDisappear() {
  setAdContainerHidden(true, false);
}
