#include "src/screens/history/vx_statistics_view_controller.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_statistics_helper.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/core/vx_share_parameter.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/slidingtab/vx_sliding_tab.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::TableView;

namespace {

Color statisticsColor(const std::optional<Color>& c, const Color& fallback) {
  return c.value_or(fallback);
}

Color comparisonColor(std::int64_t comparison) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return Color::darkGrayColor();
  switch (comparison) {
    case 1:
      // The palette's green is too light for text on the table.
      return VXStyleReadableShade(statisticsColor(sheet->colorGreen(), Color::greenColor()),
                                  statisticsColor(sheet->tableBgColor(), Color::whiteColor()));
    case 2:
      return statisticsColor(sheet->colorRed(), Color::redColor());
    default:
      return statisticsColor(sheet->colorGreyDark(), Color::darkGrayColor());
  }
}

platform::ui::NibContents buildStatisticCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXStatisticTableViewCell>(
      platform::ui::TableViewCellStyle::Default, VXStatisticTableViewCell::kReuseIdentifier);
  cell->setFrame(Rect(0, 0, 375, 52));
  auto icon = std::make_shared<platform::ui::ImageView>();
  icon->setContentMode(platform::ui::ContentMode::Center);
  auto first = std::make_shared<Label>();
  auto second = std::make_shared<Label>();
  auto separator = std::make_shared<platform::ui::View>();
  for (const auto& v :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{icon, first, second, separator})
    cell->contentView()->addSubview(v);
  cell->iconImageView = icon;
  cell->firstColumnValueLabel = first;
  cell->secondColumnValueLabel = second;
  cell->separatorView = separator;
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.topLevelObjects = {cell};
  return contents;
}

platform::ui::NibContents buildStatisticHeader(const std::shared_ptr<platform::Object>&) {
  auto header =
      std::make_shared<VXStatisticTableHeaderView>(VXStatisticTableHeaderView::kReuseIdentifier);
  header->setFrame(Rect(0, 0, 375, 52));
  auto bg = std::make_shared<platform::ui::View>();
  auto firstPeriod = std::make_shared<Label>();
  auto secondPeriod = std::make_shared<Label>();
  auto firstCount = std::make_shared<Label>();
  auto secondCount = std::make_shared<Label>();
  header->contentView()->addSubview(bg);
  for (const auto& l : {firstPeriod, secondPeriod, firstCount, secondCount})
    header->contentView()->addSubview(l);
  header->bgView = bg;
  header->firstColumnPeriodLabel = firstPeriod;
  header->secondColumnPeriodLabel = secondPeriod;
  header->firstColumnActivitiesLabel = firstCount;
  header->secondColumnActivitiesLabel = secondCount;
  platform::ui::NibContents contents;
  contents.view = header;
  contents.topLevelObjects = {header};
  return contents;
}

platform::ui::NibContents buildPlainScreen(const std::shared_ptr<platform::Object>&) {
  platform::ui::NibContents contents;
  contents.view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 603));
  return contents;
}

void registerStatisticsNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXStatisticTableViewCell::kNibName))
    registry.registerNib(VXStatisticTableViewCell::kNibName, buildStatisticCell);
  if (!registry.hasNib(VXStatisticTableHeaderView::kNibName))
    registry.registerNib(VXStatisticTableHeaderView::kNibName, buildStatisticHeader);
  for (const char* name :
       {VXStatisticDetailViewController::kNibName, VXStatisticsViewController::kNibName})
    if (!registry.hasNib(name))
      registry.registerNib(name, buildPlainScreen);
}

// Columns of a page: icon, previous value, current value.
constexpr double kIconColumn = 85;

}  // namespace

// --- cell -------------------------------------------------------------------------------------

void VXStatisticTableViewCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  setBackgroundColor(sheet->cardBgColor());
  contentView()->setBackgroundColor(sheet->cardBgColor());
  if (auto l = firstColumnValueLabel.lock())
    setStyleSheetFont(
        *l, sheet->fontWithSize(VXFontSizeMedium, VXFontWeightMedium,
                                statisticsColor(sheet->colorGreyDark(), Color::darkGrayColor())));
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

void VXStatisticTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double column = (b.width() - kIconColumn) / 2;
  auto place = [](const auto& weak, Rect r) {
    if (auto v = weak.lock())
      if (v->frame() != r)
        v->setFrame(r);
  };
  place(iconImageView, Rect(0, 0, kIconColumn, b.height()));
  place(firstColumnValueLabel, Rect(kIconColumn, 0, column - 10, b.height()));
  place(secondColumnValueLabel, Rect(kIconColumn + column, 0, column - 10, b.height()));
}

void VXStatisticTableViewCell::setStatisticItem(std::shared_ptr<VXStatisticItem> item) {
  item_ = std::move(item);
  updateUI();
}

void VXStatisticTableViewCell::setOneColumnOnly(bool one) {
  oneColumnOnly_ = one;
  updateUI();
}

void VXStatisticTableViewCell::updateUI() {
  auto first = firstColumnValueLabel.lock();
  auto second = secondColumnValueLabel.lock();
  if (!first || !second)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (oneColumnOnly_) {
    first->setText(item_ && item_->currentValue ? *item_->currentValue : "");
    second->setText("");
  } else {
    first->setText(item_ && item_->oldValue ? *item_->oldValue : "");
    second->setText(item_ && item_->currentValue ? *item_->currentValue : "");
    if (sheet)
      setStyleSheetFont(
          *second, sheet->fontWithSize(VXFontSizeMedium, VXFontWeightMedium,
                                       comparisonColor(item_ ? item_->statisticComparison : 0)));
  }
  if (auto icon = iconImageView.lock()) {
    std::shared_ptr<const platform::graphics::Image> image;
    if (item_ && item_->iconName && sheet)
      image = imageNamed(*item_->iconName,
                         statisticsColor(sheet->colorGreyDark(), Color::darkGrayColor()));
    icon->setImage(image);
  }
}

// --- header -----------------------------------------------------------------------------------

void VXStatisticTableHeaderView::awakeFromNib() {
  TableViewHeaderFooterView::awakeFromNib();
  comparison_ = 0;
  oneColumnOnly_ = false;
  updateUI();
}

void VXStatisticTableHeaderView::layoutSubviews() {
  TableViewHeaderFooterView::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double column = (b.width() - kIconColumn) / 2;
  auto place = [](const auto& weak, Rect r) {
    if (auto v = weak.lock())
      if (v->frame() != r)
        v->setFrame(r);
  };
  place(bgView, b);
  place(firstColumnPeriodLabel, Rect(kIconColumn, 6, column - 10, 22));
  place(firstColumnActivitiesLabel, Rect(kIconColumn, 27, firstCountWidth_, 18));
  place(secondColumnPeriodLabel, Rect(kIconColumn + column, 6, column - 10, 22));
  place(secondColumnActivitiesLabel, Rect(kIconColumn + column, 27, column - 10, 18));
}

void VXStatisticTableHeaderView::setOneColumnOnly(bool one) {
  oneColumnOnly_ = one;
  updateUI();
}

void VXStatisticTableHeaderView::setStatisticComparison(std::int64_t comparison) {
  comparison_ = comparison;
  updateUI();
}

void VXStatisticTableHeaderView::updateUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  firstCountWidth_ = 90;
  const Color dark = sheet ? statisticsColor(sheet->colorGreyDark(), Color::darkGrayColor())
                           : Color::darkGrayColor();
  if (oneColumnOnly_) {
    firstCountWidth_ += 108;
  } else if (sheet) {
    if (auto l = firstColumnPeriodLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeLarge, VXFontWeightMedium, dark));
    if (auto l = firstColumnActivitiesLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeSmall, VXFontWeightRegular, dark));
  }
  const Color comparison = comparisonColor(comparison_);
  if (sheet)
    if (auto l = secondColumnPeriodLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeLarge, VXFontWeightMedium, dark));
  if (auto l = secondColumnPeriodLabel.lock())
    l->setHidden(oneColumnOnly_);
  if (auto l = secondColumnActivitiesLabel.lock()) {
    l->setHidden(oneColumnOnly_);
    if (!oneColumnOnly_ && sheet)
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeSmall, VXFontWeightRegular, comparison));
  }
  if (oneColumnOnly_ && sheet) {
    if (auto l = firstColumnPeriodLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeLarge, VXFontWeightMedium, dark));
    if (auto l = firstColumnActivitiesLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeSmall, VXFontWeightRegular, dark));
  }
  setNeedsLayout();
}

// --- page -------------------------------------------------------------------------------------

std::shared_ptr<VXStatisticDetailViewController>
VXStatisticDetailViewController::initWithStatisticPeriod(unsigned period) {
  auto page = std::make_shared<VXStatisticDetailViewController>();
  page->period_ = period;
  page->helper_ = VXStatisticsHelper::sharedInstance();
  return page;
}

VXStatisticDetailViewController::VXStatisticDetailViewController() = default;

VXStatisticDetailViewController::~VXStatisticDetailViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void VXStatisticDetailViewController::loadView() {
  registerStatisticsNibs();
  auto contents = platform::ui::NibRegistry::shared().loadNib(kNibName, shared_from_this());
  setView(contents->view);
  table_ = std::make_shared<TableView>(view()->bounds());
  activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  loadingLabel_ = std::make_shared<Label>();
  loadingLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
  view()->addSubview(table_);
  view()->addSubview(activityIndicator_);
  view()->addSubview(loadingLabel_);
}

void VXStatisticDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setupUI();
  reloadData();
  std::weak_ptr<VXStatisticDetailViewController> weak = sharedAs<VXStatisticDetailViewController>();
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kNotifyStatisticsHelperNewValuesAvailable, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->reloadData();
      });
}

void VXStatisticDetailViewController::setupUI() {
  table_->registerNibForCellReuseIdentifier(VXStatisticTableViewCell::kNibName,
                                            VXStatisticTableViewCell::kReuseIdentifier);
  table_->registerNibForHeaderFooterViewReuseIdentifier(
      VXStatisticTableHeaderView::kNibName, VXStatisticTableHeaderView::kReuseIdentifier);
  table_->setDataSource(sharedAs<VXStatisticDetailViewController>());
  table_->setDelegate(sharedAs<VXStatisticDetailViewController>());
  table_->setRowHeight(52);
  table_->setTableFooterView(std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0.01)));
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (sheet) {
    view()->setBackgroundColor(sheet->bgColorMain());
    table_->setSeparatorColor(
        statisticsColor(sheet->tableCellSeparatorColor(), Color::lightGrayColor()));
    if (auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet))
      setStyleSheetFont(*loadingLabel_, kestravon->trainingPlanTitleFont());
  }
  table_->setBackgroundColor(Color::clearColor());
  loadingLabel_->setText(historyLocalized("Loading Statistics..."));
}

void VXStatisticDetailViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const Rect tableFrame(0, topInset_, b.width(), std::max(0.0, b.height() - topInset_));
  if (table_->frame() != tableFrame)
    table_->setFrame(tableFrame);
  const Rect spinner(b.width() / 2 - 10, topInset_ + 60, 20, 20);
  if (activityIndicator_->frame() != spinner)
    activityIndicator_->setFrame(spinner);
  const Rect label(10, topInset_ + 88, b.width() - 20, 24);
  if (loadingLabel_->frame() != label)
    loadingLabel_->setFrame(label);
}

void VXStatisticDetailViewController::setTopConstraintConstant(double inset) {
  if (topInset_ == inset)
    return;
  topInset_ = inset;
  if (isViewLoaded())
    view()->setNeedsLayout();
}

void VXStatisticDetailViewController::reloadData() {
  ++loading_;
  table_->setHidden(true);
  activityIndicator_->setHidden(false);
  loadingLabel_->setHidden(false);
  activityIndicator_->startAnimating();
  const std::uint64_t request = ++requested_;
  std::weak_ptr<VXStatisticDetailViewController> weak = sharedAs<VXStatisticDetailViewController>();
  auto helper = helper_ ? helper_ : VXStatisticsHelper::sharedInstance();
  const unsigned period = period_;
  platform::DispatchQueue::global()->async([weak, helper, period, request] {
    auto rows = helper->calculateStatisticsForPeriod(period);
    // The rows reach the page on the main queue only, where the table reads them.
    platform::DispatchQueue::main()->async([weak, request, rows = std::move(rows)]() mutable {
      if (auto self = weak.lock())
        self->applyRows(request, std::move(rows));
    });
  });
}

void VXStatisticDetailViewController::applyRows(
    std::uint64_t request,
    std::vector<std::shared_ptr<VXStatisticItem>> rows) {
  --loading_;
  if (request != requested_)
    return;  // a later computation was asked for: its rows win
  items_ = std::move(rows);
  table_->setHidden(false);
  activityIndicator_->setHidden(true);
  loadingLabel_->setHidden(true);
  activityIndicator_->stopAnimating();
  table_->reloadData();
}

int VXStatisticDetailViewController::tableViewNumberOfRowsInSection(TableView&, int) {
  return items_.empty() ? 0 : static_cast<int>(items_.size()) - 1;
}

std::shared_ptr<platform::ui::TableViewCell>
VXStatisticDetailViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXStatisticTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXStatisticTableViewCell::kReuseIdentifier, path));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  const int rows = tableViewNumberOfRowsInSection(table, 0);
  cell->setOneColumnOnly(period_ == 3);
  if (path.row < static_cast<int>(items_.size()))
    cell->setStatisticItem(items_[path.row]);
  cell->setSeparatorInset(
      platform::ui::EdgeInsets{0, path.row + 1 == rows ? 0.0 : kIconColumn, 0, 0});
  return cell;
}

std::shared_ptr<platform::ui::View>
VXStatisticDetailViewController::tableViewViewForHeaderInSection(TableView& table, int) {
  auto header = std::dynamic_pointer_cast<VXStatisticTableHeaderView>(
      table.dequeueReusableHeaderFooterViewWithIdentifier(
          VXStatisticTableHeaderView::kReuseIdentifier));
  if (!header)
    return nullptr;
  auto first = header->firstColumnPeriodLabel.lock();
  auto second = header->secondColumnPeriodLabel.lock();
  auto firstCount = header->firstColumnActivitiesLabel.lock();
  auto secondCount = header->secondColumnActivitiesLabel.lock();
  const auto calendar = platform::Calendar::current();
  const platform::Date now = platform::Date::now();
  platform::DateFormatter formatter;
  formatter.setLocale(platform::Locale::current());
  formatter.setTimeZone(calendar.timeZone());
  auto back = [&](platform::CalendarUnit unit) {
    return calendar.dateByAddingUnit(unit, -1, now).value_or(now);
  };
  header->setOneColumnOnly(period_ == 3);
  switch (period_) {
    case 0:
      if (first)
        first->setText(historyLocalized("Last week"));
      if (second)
        second->setText(historyLocalized("This week"));
      break;
    case 1:
      formatter.setDateFormat("MMMM");
      if (first)
        first->setText(formatter.stringFromDate(back(platform::kCalendarUnitMonth)));
      if (second)
        second->setText(formatter.stringFromDate(now));
      break;
    case 2:
      formatter.setDateFormat("yyyy");
      if (first)
        first->setText(formatter.stringFromDate(back(platform::kCalendarUnitYear)));
      if (second)
        second->setText(formatter.stringFromDate(now));
      break;
    default:
      if (first)
        first->setText(historyLocalized("All"));
      break;
  }
  if (!items_.empty()) {
    const auto& count = items_.back();
    auto countText = [](const std::optional<std::string>& value) {
      const std::string v = value.value_or("0");
      return historyFormat("%@ %@", {v, historyLocalized(v == "1" ? "Activity" : "Activities")});
    };
    if (period_ == 3) {
      if (firstCount)
        firstCount->setText(countText(count->currentValue));
    } else {
      if (firstCount)
        firstCount->setText(countText(count->oldValue));
      if (secondCount)
        secondCount->setText(countText(count->currentValue));
    }
    header->setStatisticComparison(count->statisticComparison);
  }
  if (auto bg = header->bgView.lock())
    if (auto sheet = VXStyleSheet::globalStyleSheet())
      bg->setBackgroundColor(sheet->cardBgColor());
  return header;
}

std::shared_ptr<platform::graphics::Image> VXStatisticDetailViewController::statisticScreenshot() {
  if (!table_)
    return nullptr;
  table_->layoutIfNeeded();
  auto shot = table_->snapshotImage(0);
  if (!shot)
    return nullptr;
  const double contentHeight = table_->contentSize().height;
  const int pixels =
      static_cast<int>(std::min<double>(shot->pixelHeight(), contentHeight * shot->scale()));
  if (pixels <= 0 || pixels >= shot->pixelHeight())
    return shot;
  platform::graphics::Bitmap cut(shot->pixelWidth(), pixels);
  for (int y = 0; y < pixels; ++y)
    for (int x = 0; x < shot->pixelWidth(); ++x)
      cut.setPixel(x, y, shot->bitmap().pixel(x, y));
  return platform::graphics::Image::withBitmap(std::move(cut), shot->scale());
}

// --- section ----------------------------------------------------------------------------------

VXStatisticsViewController::VXStatisticsViewController() = default;

void VXStatisticsViewController::loadView() {
  registerStatisticsNibs();
  auto contents = platform::ui::NibRegistry::shared().loadNib(kNibName, shared_from_this());
  setView(contents->view);
  container_ = std::make_shared<platform::ui::View>(view()->bounds());
  container_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  view()->addSubview(container_);
}

void VXStatisticsViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Statistics"));
  setScreenName(std::string("statistics"));
  setEdgesForExtendedLayout(platform::ui::kRectEdgeNone);
  initializeUI();
  setupSlidingTabView();
}

void VXStatisticsViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  if (container_->frame() != view()->bounds())
    container_->setFrame(view()->bounds());
}

void VXStatisticsViewController::initializeUI() {
  setTitle(historyLocalized("Statistics"));
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color white =
      sheet ? statisticsColor(sheet->colorWhite(), Color::whiteColor()) : Color::whiteColor();
  const auto size = sheet ? sheet->navBarIconSize().value_or(platform::graphics::Size{24, 24})
                          : platform::graphics::Size{24, 24};
  std::weak_ptr<VXStatisticsViewController> weak = sharedAs<VXStatisticsViewController>();
  auto item = [&](const char* image, std::function<void(VXStatisticsViewController&)> action) {
    auto button = std::make_shared<platform::ui::BarButtonItem>(
        "", platform::ui::BarButtonItemStyle::Plain, [weak, action](platform::ui::BarButtonItem&) {
          if (auto self = weak.lock())
            action(*self);
        });
    if (auto icon = imageNamed(image, white))
      button->image = resizedImageWithSize(*icon, size);
    return button;
  };
  drawerButton_ = item("ic_drawer", [](VXStatisticsViewController& s) { s.drawerButtonTapped(); });
  if (!navigationItem()->leftBarButtonItem())
    navigationItem()->setLeftBarButtonItem(drawerButton_);
  shareButton_ = item("ic_share", [](VXStatisticsViewController& s) { s.shareButtonTapped(); });
  drawerButton_->accessibilityLabel = VXAccessibilityText("Menu");
  shareButton_->accessibilityLabel = VXAccessibilityText("Share");
  navigationItem()->setRightBarButtonItem(shareButton_);
}

void VXStatisticsViewController::setupSlidingTabView() {
  slidingTab_ = std::make_shared<VXSlidingTabViewController>();
  slidingTab_->view()->setFrame(container_->bounds());
  slidingTab_->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                           platform::ui::kAutoresizingFlexibleHeight);
  addChildViewController(slidingTab_);
  container_->addSubview(slidingTab_->view());
  slidingTab_->didMoveToParentViewController(this);
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (sheet)
    slidingTab_->setSeparatorColor(sheet->slidingTabHairlineColor());
  updateTabs();
  if (sheet)
    slidingTab_->view()->setBackgroundColor(sheet->bgColorMain());
}

void VXStatisticsViewController::updateTabs() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint =
      sheet ? statisticsColor(sheet->tintColor(), Color::blueColor()) : Color::blueColor();
  static constexpr const char* kTitles[] = {"Week", "Month", "Year", "All"};
  tabs_.clear();
  for (unsigned period = 0; period < 4; ++period) {
    auto page = VXStatisticDetailViewController::initWithStatisticPeriod(period);
    auto tab = VXSlidingTab::tabWithViewController(page, nullptr, nullptr,
                                                   historyLocalized(kTitles[period]), tint,
                                                   Color::whiteColor(), Color::clearColor(), tint);
    tabs_.push_back(tab);
  }
  auto tabs = tabs_;
  slidingTab_->updateUsingBlock([tabs](VXSlidingTabViewController& paging) {
    for (const auto& tab : tabs)
      paging.addSlidingTab(tab, false);
  });
  const double height = slidingTab_->tabViewHeight();
  for (const auto& tab : tabs_)
    if (auto page = std::dynamic_pointer_cast<VXStatisticDetailViewController>(tab->viewController))
      page->setTopConstraintConstant(height);
  slidingTab_->switchToSlidingTabWithIndex(1, false);
  slidingTab_->enableSliding(true);
}

void VXStatisticsViewController::drawerButtonTapped() {
  if (auto shell = VXActivityServices::shell())
    shell->setDrawerOpen(true, true);
}

std::uint64_t VXStatisticsViewController::statisticTypeForPeriod(unsigned period) {
  return period <= 3 ? period : 0;
}

std::shared_ptr<VXStatisticDetailViewController> VXStatisticsViewController::currentPage() const {
  if (!slidingTab_)
    return nullptr;
  const long index = slidingTab_->currentIndex();
  if (index < 0 || index >= static_cast<long>(tabs_.size()))
    return nullptr;
  return std::dynamic_pointer_cast<VXStatisticDetailViewController>(tabs_[index]->viewController);
}

void VXStatisticsViewController::shareButtonTapped() {
  auto handler = VXShareHandler::sharedInstance();
  if (!handler || handler->isSharing())
    return;
  auto page = currentPage();
  if (!page)
    return;
  auto parameter =
      VXShareParameter::initWithControllerClass(VXShareControllerStatistics::controllerClass());
  parameter->addImage(page->statisticScreenshot());
  parameter->set(share_parameter::statisticType, statisticTypeForPeriod(page->statisticPeriod()));
  handler->showShareViewControllerWithParameter(parameter);
}
