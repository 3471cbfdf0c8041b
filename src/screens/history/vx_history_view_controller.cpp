#include "src/screens/history/vx_history_view_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/predicate.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/nib_registry.h"
#include "src/analytics/vx_analytics_notification_names.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/activity/vx_activity_services.h"
#include "src/screens/history/vx_history_pull_to_refresh_view.h"
#include "src/screens/history/vx_history_statistics.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/session/vx_session_constants.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

void historyLog(const std::string& message) {
  std::fprintf(stderr, "history: %s\n", message.c_str());
}

struct HistoryCalendarSlot {
  std::mutex mutex;
  std::function<platform::Calendar()> provider;
};

HistoryCalendarSlot& historyCalendarSlot() {
  static HistoryCalendarSlot slot;
  return slot;
}

platform::Calendar historyCalendar() {
  std::function<platform::Calendar()> provider;
  {
    std::lock_guard lock(historyCalendarSlot().mutex);
    provider = historyCalendarSlot().provider;
  }
  return provider ? provider() : platform::Calendar::current();
}

Color historySheetColor(const std::optional<Color>& c, const Color& fallback) {
  return c.value_or(fallback);
}

platform::ui::NibContents buildHistoryScreen(const std::shared_ptr<platform::Object>&) {
  platform::ui::NibContents contents;
  contents.view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 603));
  return contents;
}

}  // namespace

void VXHistoryViewController::setCalendarProviderForTesting(
    std::function<platform::Calendar()> provider) {
  std::lock_guard lock(historyCalendarSlot().mutex);
  historyCalendarSlot().provider = std::move(provider);
}

VXHistoryViewController::VXHistoryViewController() = default;

VXHistoryViewController::~VXHistoryViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->removeDelegate(this);
  VXSettings::settings()->removeObserverWithTarget(this);
  if (!rules_.empty())
    VXRuleEngine::defaultEngine()->removeRulesFromArray(rules_);
  if (pullToRefresh_)
    pullToRefresh_->reset();
}

std::int64_t VXHistoryViewController::historyFilterTypeForIndex(long index) {
  return index >= 1 && index <= 4 ? 5 - index : kHistoryFilterMonth;
}

long VXHistoryViewController::indexForHistoryFilterType(std::int64_t type) {
  return type >= 1 && type <= 4 ? static_cast<long>(5 - type) : 2;
}

std::int64_t VXHistoryViewController::storedFilterType() const {
  const std::int64_t type = VXSettings::settings()->get(settings::currentHistoryViewFilterType);
  // An unknown stored value (an older or damaged setting) reads as the default, month: the
  // segment shows month, so the list groups by month too.
  return type >= 1 && type <= 4 ? type : kHistoryFilterMonth;
}

void VXHistoryViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildHistoryScreen);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  const Rect b = view()->bounds();
  historyList_ = std::make_shared<TableView>(b);
  historyList_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                    platform::ui::kAutoresizingFlexibleHeight);
  noSession_ = std::make_shared<platform::ui::View>(b);
  noSession_->setHidden(true);
  headerArea_ = std::make_shared<platform::ui::View>(Rect(0, 0, b.width(), kHeaderHeight));
  blurWrapperView_ = std::make_shared<platform::ui::View>(headerArea_->bounds());
  statisticsView_ = std::make_shared<VXHistoryStatisticsView>(Rect(0, 0, b.width(), 131));
  statisticsView_->initialize();
  dateLabel_ = std::make_shared<platform::ui::Label>();
  countLabel_ = std::make_shared<platform::ui::Label>();
  countLabel_->setTextAlignment(platform::ui::TextAlignment::Right);
  tableViewTopHairline_ = std::make_shared<VXHairlineView>();
  headerArea_->addSubview(blurWrapperView_);
  headerArea_->addSubview(statisticsView_);
  headerArea_->addSubview(dateLabel_);
  headerArea_->addSubview(countLabel_);
  headerArea_->addSubview(tableViewTopHairline_);
  segment_ = std::make_shared<VXHistorySegmentView>(Rect(0, b.height(), b.width(), 44));
  segment_->initializeUI();
  segment_->setHidden(true);
  bannerViewContainer_ = std::make_shared<platform::ui::View>(Rect(0, b.height(), b.width(), 0));
  titleLabel_ = std::make_shared<platform::ui::Label>();
  titleLabel_->setHidden(true);
  view()->addSubview(historyList_);
  view()->addSubview(noSession_);
  view()->addSubview(headerArea_);
  view()->addSubview(bannerViewContainer_);
  view()->addSubview(titleLabel_);
  // The filter rises above the banner.
  view()->addSubview(segment_);
}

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
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  drawerButton_ = barButton("ic_drawer", [] {
    if (auto shell = VXActivityServices::shell())
      shell->setDrawerOpen(true, true);
    else
      historyLog("drawer: not available");
  });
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
  // Pictured items: what a screen reader says for them.
  addSessionButton_->accessibilityLabel = historyLocalized("Add");
  navigationItem()->rightBarButtonItems = {addSessionButton_, calendarButton_};
  initializeFormatters();
  VXRegisterHistoryCellNibs();
  historyList_->registerNibForCellReuseIdentifier(VXHistoryTableViewCell::kNibName,
                                                  VXHistoryTableViewCell::kNibName);
  historyList_->registerClassForHeaderFooterViewReuseIdentifier<VXHistoryFooterView>(
      VXHistoryFooterView::reuseIdentifier());
  historyList_->setDataSource(sharedAs<VXHistoryViewController>());
  historyList_->setDelegate(sharedAs<VXHistoryViewController>());
  setAdContainerHidden(true, false);
  auto indicators = historyList_->scrollIndicatorInsets();
  indicators.top = kHeaderHeight;
  historyList_->setScrollIndicatorInsets(indicators);
  historyList_->setScrollsToTop(true);
  historyList_->setRowHeight(kRowHeight);
  auto users = VXUserModule::sharedModule();
  if (users && users->isCurrentUserLoggedIn())
    createPullToRefresh(true);
  setCurrentSection(0);
  initializeFilterSegmentView();
  auto unit = VXSettings::settings()->get(settings::kBannerAdUnitIdHistoryList);
  adBannerView_ = VXAdBannerView::initWithAdUnitId(
      unit.value_or(""), shared_from_this() ? sharedAs<platform::ui::ViewController>() : nullptr);
  if (adBannerView_) {
    adBannerView_->delegate = sharedAs<VXHistoryViewController>();
    bannerViewContainer_->addSubview(adBannerView_);
  }
}

void VXHistoryViewController::initializeFormatters() {
  updateFormatters();
  sessionDateFormatter_ =
      std::make_shared<VXRelativeDateFormatter>(platform::DateFormatter::Style::Medium);
  sessionTimeFormatter_ = std::make_shared<platform::DateFormatter>();
  sessionTimeFormatter_->setDateStyle(platform::DateFormatter::Style::None);
  sessionTimeFormatter_->setTimeStyle(platform::DateFormatter::Style::Short);
  sectionHeaderDateFormatter_ = std::make_shared<platform::DateFormatter>();
  sectionHeaderDateFormatter_->setDateStyle(platform::DateFormatter::Style::Long);
  sectionHeaderDateFormatter_->setTimeStyle(platform::DateFormatter::Style::None);
}

void VXHistoryViewController::updateFormatters() {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  distanceFormatter_ = std::make_shared<VXDistanceFormatter>(2, metric, false);
  distanceFormatter_->setShowInLargeUnitOnly(true);
  caloriesFormatter_ = std::make_shared<VXCaloriesFormatter>(1, metric);
  durationFormatter_ = std::make_shared<VXDurationFormatter>(1, metric);
  if (statisticsView_)
    statisticsView_->updateFormatters();
}

void VXHistoryViewController::initializeFilterSegmentView() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint =
      historySheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor());
  segment_->setSeparatorColor(historySheetColor(
      sheet ? sheet->tableCellSeparatorColor() : std::nullopt, Color::lightGrayColor()));
  segment_->setSelectedColor(tint);
  segment_->setSelectedTextColor(Color::whiteColor());
  segment_->setTextColor(tint);
  segment_->setSelectedIndex(static_cast<int>(indexForHistoryFilterType(
      VXSettings::settings()->get(settings::currentHistoryViewFilterType))));
  segment_->setDelegate(sharedAs<VXHistoryViewController>());
  reloadSessionsAnimated(true);
}

void VXHistoryViewController::localizeUI() {
  titleLabel_->setText(historyLocalized("History"));
  static constexpr const char* kTitles[] = {"Week", "Month", "Year", "All"};
  for (int tag = 1; tag <= 4; ++tag)
    if (auto button = segment_->buttonWithTag(tag))
      button->setTitle(historyLocalized(kTitles[tag - 1]), platform::ui::kControlStateNormal);
}

void VXHistoryViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The static blur of current systems.
  statisticsView_->setBackgroundColor(Color::clearColor());
  blurWrapperView_->setBackgroundColor(Color::clearColor());
  auto blur = std::make_shared<VXBlurView>(blurWrapperView_->bounds());
  blur->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  blurWrapperView_->addSubview(blur);
  if (!sheet)
    return;
  historyList_->setBackgroundColor(sheet->bgColorMain());
  setStyleSheetFont(*dateLabel_,
                    sheet->fontWithSize(VXFontSizeSmall, VXFontWeightMedium,
                                        historySheetColor(sheet->tintColor(), Color::blueColor())));
  setStyleSheetFont(*countLabel_, sheet->fontSubline());
  tableViewTopHairline_->setBackgroundColor(sheet->tableCellSeparatorColor());
}

void VXHistoryViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  auto place = [](platform::ui::View& v, Rect r) {
    if (v.frame() != r)
      v.setFrame(r);
  };
  place(*headerArea_, Rect(0, 0, b.width(), kHeaderHeight));
  place(*blurWrapperView_, Rect(0, 0, b.width(), kHeaderHeight));
  place(*statisticsView_, Rect(0, 0, b.width(), 131));
  place(*dateLabel_, Rect(10, 131, b.width() / 2, 26));
  place(*countLabel_, Rect(b.width() / 2 - 10, 131, b.width() / 2, 26));
  if (tableViewTopHairline_->frame() != Rect(0, kHeaderHeight - 1, b.width(), 1))
    tableViewTopHairline_->setFrame(Rect(0, kHeaderHeight - 1, b.width(), 1));
  // The segment rises from the bottom edge: its bottom constraint's constant is -44 shown, 0
  // hidden.
  place(*segment_, Rect(0, b.height() + segmentBottom_, b.width(), 44));
  const double bannerHeight = adBannerView_ ? VXAdBannerView::bannerSize().height : 0;
  place(*bannerViewContainer_,
        Rect(0, b.height() - bannerHeight - bannerBottom_ + 0, b.width(), bannerHeight));
  place(*noSession_, Rect(0, kHeaderHeight, b.width(), std::max(0.0, b.height() - kHeaderHeight)));
  if (!historyList_->tableFooterView()) {
    auto footer = std::make_shared<platform::ui::View>(Rect(
        0, 0, historyList_->bounds().width(),
        std::max(0.0,
                 historyList_->bounds().height() + kFooterHeight - kHeaderHeight - kRowHeight)));
    footer->setBackgroundColor(Color::clearColor());
    historyList_->setTableFooterView(footer);
  }
}

void VXHistoryViewController::registerNotifications() {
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
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->addDelegate(sharedAs<VXHistoryViewController>());
}

void VXHistoryViewController::setupRulez() {
  auto engine = VXRuleEngine::defaultEngine();
  const std::string screenEvent = VXRuleEngine::eventIdentifierForScreen(kScreenName);
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  auto unbound = VXPatternRule::patternRuleWithName(
      historyFormat("%@.unbounded_session", {kScreenName}),
      "Shows an alert to ask the user if he wants to bound the unassigned sessions of the "
      "localUser. Should only happen once per userChange! (After fresh Login and first time on "
      "HistoryScreen)",
      {kMasterViewControllerUserLoggedInEvent, screenEvent},
      [](const std::shared_ptr<VXRuleEvent>&) {
        auto users = VXUserModule::sharedModule();
        auto user = users ? users->currentUser() : nullptr;
        return user && !user->isLocalUser();
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->checkForUnboundedSessions();
      });
  auto bubble = VXHitRule::hitRuleWithName(
      historyFormat("%@.manual_session_bubble", {kScreenName}),
      "Shows a bubble to onboard the user to manual sessions.", screenEvent,
      VXHitModel::hitModelWithHitCount(1, 5, 0),
      [weak](const std::shared_ptr<VXRuleEvent>&) {
        auto self = weak.lock();
        if (!self)
          return false;
        if (VXRuleEngine::defaultEngine()->didEventEverOccur(kHistoryManualSessionButtonEvent))
          return false;
        auto nav = self->navigationController();
        auto top = nav ? nav->topViewController() : nullptr;
        return top && std::dynamic_pointer_cast<VXHistoryViewController>(top) != nullptr;
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->showManualSessionBubble();
      });
  rules_ = {unbound, bubble};
  for (const auto& rule : rules_)
    engine->addRule(rule);
}

void VXHistoryViewController::createPullToRefresh(bool startIfSyncing) {
  if (pullToRefresh_)
    return;
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  pullToRefresh_ = VXHistoryPullToRefreshView::initWithTableView(
      historyList_,
      [] {
        if (auto sync = VXSessionSyncModule::sharedModule())
          sync->startSync();
      },
      [] {});
  if (!pullToRefresh_)
    return;
  pullToRefresh_->setTitleText(historyLocalized("Pull to update"));
  pullToRefresh_->setUpdateText(
      historyFormat("%@: %@", {historyLocalized("Last Update"), lastSyncText()}));
  pullToRefresh_->setLoadingText(historyFormat("%@...", {historyLocalized("Loading")}));
  pullToRefresh_->setReleaseText(historyLocalized("Release to update"));
  if (startIfSyncing)
    if (auto sync = VXSessionSyncModule::sharedModule(); sync && sync->isSyncing())
      pullToRefresh_->startRefreshing();
}

std::string VXHistoryViewController::lastSyncText() const {
  auto sync = VXSessionSyncModule::sharedModule();
  auto date = sync ? sync->lastLocalSyncDate() : std::nullopt;
  if (!date || !sessionDateFormatter_)
    return historyLocalized("Never");
  return sessionDateFormatter_->stringForObjectValue(*date);
}

// --- list -------------------------------------------------------------------------------------

// The list needs only each session's start (for the sections) and ids: those columns are read,
// and the sessions stay unloaded until their rows are shown.
void VXHistoryViewController::fetchHistoryList(VXDatabaseUser& user) {
  auto predicate = platform::coredata::Predicate::parse(
      "deletedUnixTimestamp = nil && sessionInfo.userId == %@", {Value(user.objectId())});
  auto context = VXDatabaseSession::contextForCurrentThread();
  if (!predicate || !context)
    return;
  const auto& cls = VXDatabaseSession::databaseClassInfo();
  auto request = platform::coredata::FetchRequest::withEntityName(cls.entityName);
  request.predicate = VXDatabaseObject::translatePredicate(cls, *predicate);
  const std::string start = VXDatabaseObject::resolveProperty(cls, "startUnixTimestamp");
  request.sortDescriptors = {{start, false}};
  request.propertiesToFetch = {start, VXDatabaseObject::resolveProperty(cls, "globalId")};
  auto found = context->fetchIDsAndValues(request);
  if (!found) {
    historyLog("the sessions could not be read: " + found.error().localizedDescription());
    return;
  }
  sessions_.reserve(found->size());
  sessionStarts_.reserve(found->size());
  sessionGlobalIds_.reserve(found->size());
  for (const auto& item : *found) {
    auto object = context->objectWithID(item.id);
    if (!object)
      continue;
    sessions_.push_back(VXDatabaseSession::databaseObjectWithCoreDataObject(object));
    sessionStarts_.push_back(item.values[0].integerValue());
    sessionGlobalIds_.push_back(item.values[1].integerValue());
  }
}

void VXHistoryViewController::reloadSessionsAnimated(bool animated) {
  sessions_.clear();
  sessionStarts_.clear();
  sessionGlobalIds_.clear();
  auto users = VXUserModule::sharedModule();
  if (auto user = users ? users->currentUser() : nullptr)
    fetchHistoryList(*user);
  cellDataModelCache_.clear();
  recalculateHistoryListSections();
  // A reload may bring fewer sections than before (a sync removed sessions): the header must
  // never show a section past the end.
  if (currentSection_ >= static_cast<long>(sections_.size()))
    currentSection_ = sections_.empty() ? 0 : static_cast<long>(sections_.size()) - 1;
  if (currentSection_ < 0)
    currentSection_ = 0;
  if (!isDeleteSessionSync_)
    historyList_->reloadData();
  updateStatsAndSectionHeaderAnimated(animated);
  showEmptyTableViewController(sessions_.empty());
}

void VXHistoryViewController::recalculateHistoryListSections() {
  sections_.clear();
  sectionKeys_.clear();
  sectionStarts_.clear();
  if (sessions_.empty())
    return;
  const auto calendar = historyCalendar();
  const std::int64_t type = storedFilterType();
  sectionHeaderDateFormatter_->setLocale(calendar.locale());
  sectionHeaderDateFormatter_->setTimeZone(calendar.timeZone());
  sectionHeaderDateFormatter_->setDateFormat(type == kHistoryFilterYear    ? "yyyy"
                                             : type == kHistoryFilterMonth ? "MMMM yyyy"
                                             : type == kHistoryFilterWeek  ? "ww YYYY"
                                                                           : "");
  VXHistorySectionKey previous;
  bool first = true;
  for (size_t i = 0; i < sessions_.size(); ++i) {
    const platform::Date start(static_cast<double>(sessionStarts_[i]) / 1000.0);
    auto c = calendar.components(
        platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay |
            platform::kCalendarUnitWeekOfYear | platform::kCalendarUnitYearForWeekOfYear,
        start);
    VXHistorySectionKey key{c.year, c.month, c.weekOfYear, c.yearForWeekOfYear};
    bool join = false;
    switch (type) {
      case kHistoryFilterAll:
        join = !first;
        break;
      case kHistoryFilterYear:
        join = !first && key.year == previous.year;
        break;
      case kHistoryFilterMonth:
        join = !first && key.year == previous.year && key.month == previous.month;
        break;
      default:
        join = !first && key.weekOfYear == previous.weekOfYear &&
               key.yearForWeekOfYear == previous.yearForWeekOfYear;
        break;
    }
    if (!join) {
      sections_.emplace_back();
      sectionKeys_.push_back(key);
      sectionStarts_.push_back(sessionStarts_[i]);
    }
    sections_.back().push_back(sessions_[i]);
    previous = key;
    first = false;
  }
}

std::optional<std::string> VXHistoryViewController::headerDateStringForSection(long section) {
  if (section < 0 || section >= static_cast<long>(sections_.size()))
    return std::nullopt;
  const platform::Date start(static_cast<double>(sectionStarts_[section]) / 1000.0);
  switch (storedFilterType()) {
    case kHistoryFilterAll:
      return historyLocalized("All");
    case kHistoryFilterYear:
    case kHistoryFilterMonth:
      return sectionHeaderDateFormatter_->stringFromDate(start);
    case kHistoryFilterWeek:
      return historyFormat(historyLocalized("Week %@", "Week number e.g. Week 2, 2014"),
                           {sectionHeaderDateFormatter_->stringFromDate(start)});
    default:
      return std::string();
  }
}

std::optional<std::string> VXHistoryViewController::headerSessionsStringForSection(
    long section) const {
  if (section < 0 || section >= static_cast<long>(sections_.size()))
    return std::nullopt;
  const size_t count = sections_[section].size();
  return historyFormat(
      "%tu %@", {std::to_string(count), historyLocalized(count < 2 ? "Activity" : "Activities")});
}

void VXHistoryViewController::updateSectionLabelTitles() {
  dateLabel_->setText(headerDateStringForSection(currentSection_).value_or(""));
  countLabel_->setText(headerSessionsStringForSection(currentSection_).value_or(""));
}

void VXHistoryViewController::updateStatsAndSectionHeaderAnimated(bool animated) {
  if (animated) {
    auto date = dateLabel_;
    auto count = countLabel_;
    std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
    platform::ui::View::animateWithDuration(
        0.25,
        [date, count] {
          date->setAlpha(0);
          count->setAlpha(0);
        },
        [weak, date, count](bool) {
          if (auto self = weak.lock())
            self->updateSectionLabelTitles();
          platform::ui::View::animateWithDuration(0.25, [date, count] {
            date->setAlpha(1);
            count->setAlpha(1);
          });
        });
  } else {
    updateSectionLabelTitles();
  }
  if (!sections_.empty() && currentSection_ >= 0 &&
      currentSection_ < static_cast<long>(sections_.size()))
    statisticsView_->updateStatisticsWithSessions(sections_[currentSection_], animated);
}

void VXHistoryViewController::setCurrentSection(long section, bool animated) {
  currentSection_ = section;
  updateStatsAndSectionHeaderAnimated(animated);
}

long VXHistoryViewController::calculateCurrentSectionFromLabelPosition(Point point) {
  const int count = static_cast<int>(sections_.size());
  for (int s = 0; s < count; ++s)
    if (historyList_->rectForSection(s).contains(point))
      return s;
  return 0;
}

void VXHistoryViewController::recalculateAndSetSectionLabels() {
  const Rect label = dateLabel_->frame();
  const Point point =
      headerArea_->convertPointToView({label.minX(), label.midY()}, historyList_.get());
  const long count = static_cast<long>(sections_.size());
  if (currentSection_ >= count)
    return;
  const Rect r = historyList_->rectForSection(static_cast<int>(currentSection_));
  const double upper = r.minY() - kSectionTopTolerance;
  const double lower = r.minY() + r.height() - kSectionBottomTolerance;
  if (point.y >= upper && point.y <= lower)
    return;
  long next = currentSection_;
  if (point.y < upper && currentSection_ > 0) {
    const Rect before = historyList_->rectForSection(static_cast<int>(currentSection_ - 1));
    next = before.contains(point) ? currentSection_ - 1
                                  : calculateCurrentSectionFromLabelPosition(point);
  } else if (point.y > lower && currentSection_ < count - 1) {
    Rect after = historyList_->rectForSection(static_cast<int>(currentSection_ + 1));
    after = Rect(after.minX(), after.minY() - kSectionBottomTolerance, after.width(),
                 after.height() - kSectionTopTolerance);
    next = after.contains(point) ? currentSection_ + 1
                                 : calculateCurrentSectionFromLabelPosition(point);
  } else {
    return;
  }
  if (next != currentSection_)
    setCurrentSection(next, true);
}

void VXHistoryViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (&scrollView != historyList_.get())
    return;
  if (pullToRefresh_)
    pullToRefresh_->scrollViewDidScroll(scrollView);
  if (sections_.empty())
    return;
  previousTableViewYOffset_ = scrollView.contentOffset().y;
  recalculateAndSetSectionLabels();
}

void VXHistoryViewController::scrollViewDidEndDragging(platform::ui::ScrollView& scrollView,
                                                       bool decelerate) {
  if (&scrollView == historyList_.get() && pullToRefresh_)
    pullToRefresh_->scrollViewDidEndDragging(scrollView, decelerate);
}

void VXHistoryViewController::showHistorySegmentView(bool show) {
  segmentBottom_ = show ? kFilterSegmentShown : kFilterSegmentHidden;
  auto root = view();
  auto segment = segment_;
  if (show && segment_->isHidden()) {
    segment_->setHidden(false);
    platform::ui::View::animateWithDuration(0.3, [root] {
      root->setNeedsLayout();
      root->layoutIfNeeded();
    });
  } else if (!show && !segment_->isHidden()) {
    platform::ui::View::animateWithDuration(
        0.3,
        [root] {
          root->setNeedsLayout();
          root->layoutIfNeeded();
        },
        [segment](bool) { segment->setHidden(true); });
  }
}

void VXHistoryViewController::filterToolBar() {
  showHistorySegmentView(segment_->isHidden());
}

void VXHistoryViewController::historySegmentViewSelectIndex(VXHistorySegmentView&, int index) {
  if (!sections_.empty()) {
    historyList_->scrollToRowAtIndexPath(IndexPath::forRow(0, 0),
                                         platform::ui::TableViewScrollPosition::Top, true);
    currentSection_ = 0;
  }
  VXSettings::settings()->set(settings::currentHistoryViewFilterType,
                              historyFilterTypeForIndex(index));
  reloadSessionsAnimated(true);
  showHistorySegmentView(false);
}

void VXHistoryViewController::showEmptyTableViewController(bool show) {
  if (show && !emptyController_) {
    emptyController_ = std::make_shared<VXEmptyTableViewController>();
    addChildViewController(emptyController_);
    auto placeholder = emptyController_->view();
    placeholder->setFrame(noSession_->bounds());
    placeholder->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                     platform::ui::kAutoresizingFlexibleHeight);
    noSession_->addSubview(placeholder);
    emptyController_->didMoveToParentViewController(this);
    emptyController_->setPlaceholderImage(
        platform::graphics::Image::imageNamed("img_empty_session_list"));
    emptyController_->setTitleText(historyLocalized("Make it happen"));
    emptyController_->setDescriptionText(
        historyLocalized("You've got the app, now get to work. Track your first activity today!"));
    // The description wraps within the placeholder's margins (20 points each side).
    if (auto description = emptyController_->descriptionLabel())
      description->setPreferredMaxLayoutWidth(noSession_->bounds().width() - 40);
    view()->bringSubviewToFront(noSession_.get());
    view()->bringSubviewToFront(segment_.get());
    noSession_->setHidden(false);
  } else if (!show && emptyController_) {
    emptyController_->willMoveToParentViewController(nullptr);
    emptyController_->view()->removeFromSuperview();
    emptyController_->removeFromParentViewController();
    view()->sendSubviewToBack(noSession_.get());
    noSession_->setHidden(true);
    emptyController_.reset();
  }
  if (calendarButton_ && calendarButton_->enabled != !sessions_.empty()) {
    calendarButton_->enabled = !sessions_.empty();
    if (auto nav = navigationController())
      nav->navigationBar()->setNeedsDisplay();
  }
}

// --- table ------------------------------------------------------------------------------------

int VXHistoryViewController::numberOfSectionsInTableView(TableView&) {
  return static_cast<int>(sections_.size());
}

int VXHistoryViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  return section >= 0 && section < static_cast<int>(sections_.size())
             ? static_cast<int>(sections_[section].size())
             : 0;
}

std::shared_ptr<VXHistoryCellDataModel> VXHistoryViewController::rowModelFor(
    const std::shared_ptr<VXDatabaseSession>& session) {
  const std::string id = session->objectId();
  auto it = cellDataModelCache_.find(id);
  if (it != cellDataModelCache_.end())
    return it->second;
  auto model = VXHistoryCellDataModel::initWithDatabaseSession(session);
  cellDataModelCache_[id] = model;
  return model;
}

std::shared_ptr<const platform::graphics::Image> VXHistoryViewController::cachedIcon(
    const std::string& name) {
  auto it = cellImagesCache_.find(name);
  if (it != cellImagesCache_.end())
    return it->second;
  std::shared_ptr<const platform::graphics::Image> image;
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (name.rfind("ic_weather_", 0) == 0) {
    if (auto icon = platform::graphics::Image::imageNamed(name))
      image = resizedImageWithSize(*icon, {15, 15});
  } else if (auto icon =
                 imageNamed(name, historySheetColor(sheet ? sheet->colorGrey() : std::nullopt,
                                                    Color::grayColor()))) {
    image = resizedImageWithSize(*icon, {14, 14});
  }
  cellImagesCache_[name] = image;
  return image;
}

std::shared_ptr<const platform::graphics::Image> VXHistoryViewController::sportImage(
    std::int64_t sportType) {
  const std::string key = "sportType:" + std::to_string(sportType);
  auto it = cellImagesCache_.find(key);
  if (it != cellImagesCache_.end())
    return it->second;
  std::shared_ptr<const platform::graphics::Image> image;
  if (auto name = VXSportTypesHelper::imageNameForSportType(sportType)) {
    std::string base = *name;
    if (auto dot = base.rfind(".png"); dot != std::string::npos)
      base.erase(dot);
    auto sheet = VXStyleSheet::globalStyleSheet();
    image = imageNamed(
        base, historySheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor()));
  }
  cellImagesCache_[key] = image;
  return image;
}

std::shared_ptr<platform::ui::TableViewCell>
VXHistoryViewController::tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXHistoryTableViewCell::kNibName, path));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  if (path.section >= static_cast<int>(sections_.size()) ||
      path.row >= static_cast<int>(sections_[path.section].size()))
    return cell;
  const auto& session = sections_[path.section][path.row];
  auto model = rowModelFor(session);
  if (!model)
    return cell;
  const platform::Date end(static_cast<double>(model->endUnixTimestamp) / 1000.0);
  const platform::Date start(static_cast<double>(model->startUnixTimestamp) / 1000.0);
  if (auto label = cell->dateLabel.lock()) {
    if (historyCalendar().isDateInToday(end))
      label->setText(historyFormat("%@", {sessionDateFormatter_->stringForObjectValue(end)}));
    else
      label->setText(historyFormat("%@, %@", {sessionDateFormatter_->stringForObjectValue(start),
                                              sessionTimeFormatter_->stringFromDate(start)}));
  }
  if (auto label = cell->durationValueLabel.lock())
    label->setText(durationFormatter_
                       ->stringForObjectValue(Value(static_cast<long long>(model->duration / 1000)))
                       .value_or(""));
  auto value = cell->distanceValueLabel.lock();
  auto description = cell->distanceDescriptionLabel.lock();
  if (VXSportTypesHelper::isDistanceIrrelevantSportType(model->sportType)) {
    if (value)
      value->setText(
          caloriesFormatter_->stringForObjectValue(Value(static_cast<long long>(model->calories)))
              .value_or(""));
    if (description)
      description->setText(historyLocalized("Calories"));
  } else {
    const double distance = std::isfinite(model->distance) ? model->distance : 0.0;
    if (value)
      value->setText(distanceFormatter_->stringForObjectValue(Value(distance)).value_or(""));
    if (description)
      description->setText(historyFormat(
          "%@ (%@)",
          {historyLocalized("Distance"), distanceFormatter_->unit(Value(distance)).value_or("")}));
  }
  if (auto image = cell->sportTypeImageView.lock())
    image->setImage(sportImage(model->sportType));
  std::vector<std::shared_ptr<const platform::graphics::Image>> icons;
  for (const auto& name : VXHistoryRowIconNames(*model))
    if (auto icon = cachedIcon(name))
      icons.push_back(icon);
  cell->setIconsViewDataSource(std::move(icons));
  return cell;
}

std::optional<double> VXHistoryViewController::tableViewHeightForFooterInSection(TableView&,
                                                                                 int section) {
  return section + 1 < static_cast<int>(sections_.size()) ? kFooterHeight : 0.0;
}

std::shared_ptr<platform::ui::View> VXHistoryViewController::tableViewViewForFooterInSection(
    TableView& table,
    int section) {
  if (section + 1 >= static_cast<int>(sections_.size()))
    return nullptr;
  auto footer = std::dynamic_pointer_cast<VXHistoryFooterView>(
      table.dequeueReusableHeaderFooterViewWithIdentifier(VXHistoryFooterView::reuseIdentifier()));
  if (!footer)
    footer = std::make_shared<VXHistoryFooterView>(VXHistoryFooterView::reuseIdentifier());
  footer->layoutForWidth(table.bounds().width(), kFooterHeight);
  footer->dateTimeLabel->setText(headerDateStringForSection(section + 1).value_or(""));
  footer->nrOfSessionsLabel->setText(headerSessionsStringForSection(section + 1).value_or(""));
  return footer;
}

void VXHistoryViewController::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                               const IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  openSessionAtIndexPath(path, true);
}

// --- actions ----------------------------------------------------------------------------------

void VXHistoryViewController::openSessionAtIndexPath(const IndexPath& path, bool animated) {
  if (path.section >= static_cast<int>(sections_.size()) ||
      path.row >= static_cast<int>(sections_[path.section].size()))
    return;
  const auto session = sections_[path.section][path.row];
  auto detail = std::make_shared<VXSessionDetailMainViewController>();
  detail->setSession(session);
  detail->playSessionSummaryVoiceFeedbackOnOpen = selectedSession_ != nullptr;
  if (auto nav = navigationController())
    nav->pushViewController(detail, animated);
  trackSessionDetailViewed(session->objectId());
}

void VXHistoryViewController::trackSessionDetailViewed(const std::string& objectId) {
  viewed_.insert(objectId);
}

void VXHistoryViewController::prepareForAppearanceWithObject(
    const std::shared_ptr<platform::Object>& object) {
  selectedSession_ = std::dynamic_pointer_cast<VXDatabaseSession>(object);
  setInTransition(true);
}

void VXHistoryViewController::showSelectedSession() {
  if (sections_.empty() || !selectedSession_)
    return;
  std::optional<IndexPath> match;
  const std::int64_t globalId = selectedSession_->globalId();
  const std::int64_t start = selectedSession_->startUnixTimestamp();
  // Sections hold the list's sessions in order: the n-th session is at the n-th place.
  size_t i = 0;
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < sections_[s].size() && i < sessions_.size(); ++r, ++i) {
      const bool hit =
          sessionGlobalIds_[i] > 0 ? sessionGlobalIds_[i] == globalId : sessionStarts_[i] == start;
      if (hit)
        match = IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
    }
  if (match)
    openSessionAtIndexPath(*match, true);
}

void VXHistoryViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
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
  if (manualSessionBubble_)
    manualSessionBubble_->hideHintBubble();
}

void VXHistoryViewController::viewDidDisappear(bool animated) {
  setAdContainerHidden(true, false);
  if (adBannerView_)
    adBannerView_->disableAutoRefresh(true);
  notifications::postNotificationName(kNotifyHistoryDidUpdateNumberOfShownSessions,
                                      sharedAs<VXHistoryViewController>(),
                                      Value(static_cast<long long>(viewed_.size())));
  VXKestravonBaseViewController::viewDidDisappear(animated);
}

void VXHistoryViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    TableView& table,
    platform::ui::TableViewCellEditingStyle style,
    const IndexPath& path) {
  if (style != platform::ui::TableViewCellEditingStyle::Delete)
    return;
  if (path.section >= static_cast<int>(sections_.size()) ||
      path.row >= static_cast<int>(sections_[path.section].size()))
    return;
  const auto session = sections_[path.section][path.row];
  session->markAsDeleted();
  if (auto st = session->save(); !st) {
    // Nothing changed for the user: the row stays, as the store does.
    historyLog("the deletion could not be saved: " + st.error().localizedDescription());
    return;
  }
  const int rowsBefore = table.numberOfRowsInSection(path.section);
  auto users = VXUserModule::sharedModule();
  const bool loggedIn = users && users->isCurrentUserLoggedIn();
  auto sync = VXSessionSyncModule::sharedModule();
  if (loggedIn && !(sync && sync->isSyncing())) {
    isDeleteSessionSync_ = true;
    table.beginUpdates();
    if (rowsBefore == 1) {
      sections_.erase(sections_.begin() + path.section);
      sectionStarts_.erase(sectionStarts_.begin() + path.section);
      (void)table.deleteSections(platform::ui::IndexSet(path.section),
                                 platform::ui::TableViewRowAnimation::Left);
    } else {
      sections_[path.section].erase(sections_[path.section].begin() + path.row);
      (void)table.deleteRowsAtIndexPaths({path}, platform::ui::TableViewRowAnimation::Left);
    }
    (void)table.endUpdates();
  }
  if (rowsBefore == 1 && path.section == currentSection_ && currentSection_ > 0)
    setCurrentSection(currentSection_ - 1);
  reloadSessionsAnimated(false);
  bool syncStarted = false;
  if (loggedIn) {
    auto reachability = VXInternetReachabilityModule::sharedModule();
    const bool reachable = !reachability || reachability->isInternetReachable();
    if (reachable && sync && !sync->isSyncing()) {
      sync->startSync();
      syncStarted = sync->isSyncing();
    }
  } else if (users) {
    if (auto user = users->currentUser())
      if (auto info = user->sessionInfo()) {
        info->removeSession(*session);
        (void)info->save();
      }
    if (auto st = session->deleteObject(); !st)
      historyLog("the session could not be deleted: " + st.error().localizedDescription());
  }
  if (isDeleteSessionSync_ && !syncStarted) {
    // No sync will end to clear the flag: the animation stands, and later reloads update the
    // table again.
    isDeleteSessionSync_ = false;
  }
  notifications::postNotificationName(kNotifyHistorySessionDeleted);
  notifications::postNotificationName(kNotifyHistoryReloaded);
}

void VXHistoryViewController::syncModuleDidFinishPageSync(VXSessionSyncModule&) {
  if (!isDeleteSessionSync_)
    reloadSessionsAnimated(false);
}

void VXHistoryViewController::syncModuleDidFinishSync(VXSessionSyncModule&) {
  if (isDeleteSessionSync_)
    isDeleteSessionSync_ = false;
  else
    reloadSessionsAnimated(false);
  if (pullToRefresh_) {
    pullToRefresh_->endRefreshing();
    pullToRefresh_->setUpdateText(
        historyFormat("%@: %@", {historyLocalized("Last Update"), lastSyncText()}));
  }
}

void VXHistoryViewController::syncModuleDidFailWithError(VXSessionSyncModule&,
                                                         const platform::Error&) {
  if (pullToRefresh_)
    pullToRefresh_->endRefreshing();
  isDeleteSessionSync_ = false;
}

void VXHistoryViewController::syncModuleDidCancelSync(VXSessionSyncModule&) {
  if (pullToRefresh_)
    pullToRefresh_->endRefreshing();
  isDeleteSessionSync_ = false;
}

void VXHistoryViewController::presentModal(const std::shared_ptr<platform::ui::ViewController>& c) {
  if (auto shell = VXActivityServices::shell())
    shell->showModalViewController(c, true, nullptr);
  else
    presentViewController(c, true);
}

void VXHistoryViewController::closeModal(const std::shared_ptr<platform::ui::ViewController>& c,
                                         std::function<void()> completion) {
  if (auto shell = VXActivityServices::shell()) {
    shell->closeModalViewController(c, true, std::move(completion));
    return;
  }
  if (c && c->presentingViewController()) {
    c->dismissViewControllerAnimated(true, std::move(completion));
    return;
  }
  if (auto presented = presentedViewController()) {
    presented->dismissViewControllerAnimated(true, std::move(completion));
    return;
  }
  if (completion)
    completion();
}

void VXHistoryViewController::addSessionButtonTapped() {
  VXRuleEngine::defaultEngine()->reportEvent(kHistoryManualSessionButtonEvent);
  addManualSession();
}

void VXHistoryViewController::addManualSession() {
  auto screen = VXManualActivityViewController::create();
  screen->delegate = sharedAs<VXHistoryViewController>();
  manualNavigation_ = std::make_shared<platform::ui::NavigationController>(screen);
  std::weak_ptr<VXHistoryViewController> weak = sharedAs<VXHistoryViewController>();
  auto cancel = platform::ui::barButtonItemWithSystemItem(platform::ui::BarButtonSystemItem::Cancel,
                                                          [weak](platform::ui::BarButtonItem&) {
                                                            if (auto self = weak.lock())
                                                              self->dismissManualActivity();
                                                          });
  cancel->title = historyLocalized("Cancel");  // the system item speaks the user's language
  screen->navigationItem()->setLeftBarButtonItem(cancel);
  presentModal(manualNavigation_);
}

void VXHistoryViewController::dismissManualActivity() {
  if (!manualNavigation_)
    return;
  auto controllers = manualNavigation_->viewControllers();
  if (!controllers.empty())
    if (auto screen =
            std::dynamic_pointer_cast<VXManualActivityViewController>(controllers.front()))
      screen->cancelManualActivityCreation();
  auto nav = manualNavigation_;
  closeModal(nav, nullptr);
  manualNavigation_.reset();
}

void VXHistoryViewController::manualActivityChooserDidFinishWithSession(
    VXManualActivityViewController&,
    const std::shared_ptr<VXDatabaseSession>& session) {
  manualSession_ = session;
  auto after = std::make_shared<VXAfterSessionViewController>();
  after->setSession(session);
  after->delegate = sharedAs<VXHistoryViewController>();
  after->hideToolbar = false;
  if (manualNavigation_)
    manualNavigation_->pushViewController(after, true);
}

void VXHistoryViewController::afterSessionScreenClosedWithSession(
    VXAfterSessionViewController& screen,
    const std::shared_ptr<VXDatabaseSession>&,
    std::function<void()> completion) {
  auto target = manualNavigation_
                    ? std::static_pointer_cast<platform::ui::ViewController>(manualNavigation_)
                    : screen.sharedAs<platform::ui::ViewController>();
  closeModal(target, std::move(completion));
  if (auto nav = navigationController())
    nav->popToViewController(this, true);
  manualNavigation_.reset();
  manualSession_.reset();
  reloadSessions();
  notifications::postNotificationName(kNotifyHistoryReloaded);
}

void VXHistoryViewController::showManualSessionBubble() {
  auto nav = navigationController();
  auto window = view() ? view()->window() : nullptr;
  if (!nav || !window)
    return;
  const platform::graphics::Size size{30, 30};
  // The add button is the outermost right item of the bar.
  const Rect bar = nav->navigationBar()->frame();
  const Point centre =
      nav->navigationBar()->convertPointToView({bar.width() - 8 - 22, bar.height() / 2}, nullptr);
  const Rect rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
  manualSessionBubble_ = VXHintBubble::initWithRectInWindow(
      rect, historyLocalized("Manual entry"),
      historyLocalized("Add workouts you've already completed here!"), true, true);
  if (manualSessionBubble_)
    manualSessionBubble_->showHintBubble();
}

void VXHistoryViewController::checkForUnboundedSessions() {
  auto local = VXDatabaseUser::userWithGlobalId(0);
  if (!local || !*local)
    return;
  auto info = (*local)->sessionInfo();
  const auto sessions = info ? info->sessions() : std::vector<VXDatabaseSession::Ptr>{};
  if (sessions.empty())
    return;
  const std::string format = historyLocalized(
      sessions.size() == 1 ? "%i unbound activity found." : "%i unbound activities found.");
  unboundAlert_ = platform::ui::AlertView::create(
      historyFormat(format, {std::to_string(sessions.size())}),
      historyLocalized("Are these yours?"), sharedAs<VXHistoryViewController>(),
      historyLocalized("No"), {historyLocalized("Yes, mine")});
  unboundAlert_->show();
}

void VXHistoryViewController::alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert,
                                                                 int buttonIndex) {
  if (&alert != unboundAlert_.get())
    return;
  unboundAlert_.reset();
  if (buttonIndex != 1)
    return;
  auto local = VXDatabaseUser::userWithGlobalId(0);
  auto users = VXUserModule::sharedModule();
  auto user = users ? users->currentUser() : nullptr;
  if (!local || !*local || !user)
    return;
  auto from = (*local)->sessionInfo();
  auto to = user->sessionInfo();
  if (!from || !to)
    return;
  for (const auto& session : from->sessions()) {
    from->removeSession(*session);
    to->addSession(*session);
  }
  // Both lists are stored before the sync reads them.
  if (auto st = from->save(); !st)
    historyLog("the local list could not be saved: " + st.error().localizedDescription());
  if (auto st = to->save(); !st)
    historyLog("the user's list could not be saved: " + st.error().localizedDescription());
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->startSync();
}

void VXHistoryViewController::sessionStopped() {
  reloadSessionsAnimated(true);
  notifications::postNotificationName(kNotifyHistoryReloaded);
}

void VXHistoryViewController::userChanged() {
  reloadSessionsAnimated(true);
  auto users = VXUserModule::sharedModule();
  const bool loggedIn = users && users->isCurrentUserLoggedIn();
  if (!pullToRefresh_ && loggedIn) {
    createPullToRefresh(false);
  } else if (pullToRefresh_ && !loggedIn) {
    pullToRefresh_->endRefreshing();
    pullToRefresh_->removeFromSuperview();
    pullToRefresh_.reset();
  }
}

void VXHistoryViewController::metricChanged() {
  updateFormatters();
  historyList_->reloadData();
  updateStatsAndSectionHeaderAnimated(false);
}

void VXHistoryViewController::setAdContainerHidden(bool hidden, bool animated) {
  bannerBottom_ = hidden ? -VXAdBannerView::bannerSize().height : 0;
  historyList_->setContentInset(platform::ui::EdgeInsets{kHeaderHeight, 0, -kFooterHeight, 0});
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

void VXHistoryViewController::adBannerViewReceivedFirstAd(VXAdBannerView&) {
  setAdContainerHidden(false, true);
}

void VXHistoryViewController::adBannerShouldDisappear() {
  setAdContainerHidden(true, false);
}
