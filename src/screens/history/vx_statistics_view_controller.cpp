/*
 * Builds the statistics screen and keeps it in step with its sliding tabs. Loading the view
 * creates container_, viewDidLoad sets up the bar buttons and then the tab controller inside that
 * container, and updateTabs fills it with one page per period. tabs_ holds the same tabs in the
 * same order as they are added to slidingTab_, so an index from the tab controller also selects an
 * entry here. Sharing relies on this: it finds the current page, takes its screenshot and passes
 * it with the page's period to the share handler.
 */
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
#include "src/screens/history/vx_statistic_table_view_cell.h"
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

VXStatisticsViewController::VXStatisticsViewController() = default;

void VXStatisticsViewController::loadView() {
  // The nibs are registered first because loadNib looks this one up by name. The controller is
  // passed in as a shared pointer, so it must already be owned by one when its view loads.
  registerStatisticsNibs(kNibName);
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
  // loadView has created container_ by now, and setupSlidingTabView needs it for the frame and as
  // the parent of the tab view.
  initializeUI();
  setupSlidingTabView();
}

void VXStatisticsViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  // The frame is written only when it differs, so a layout pass with unchanged bounds does not
  // touch the container again.
  if (container_->frame() != view()->bounds())
    container_->setFrame(view()->bounds());
}

void VXStatisticsViewController::initializeUI() {
  setTitle(historyLocalized("Statistics"));
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color white =
      sheet ? sheet->colorWhite().value_or(Color::whiteColor()) : Color::whiteColor();
  const auto size = sheet ? sheet->navBarIconSize().value_or(platform::graphics::Size{24, 24})
                          : platform::graphics::Size{24, 24};
  // The controller owns the buttons and the buttons own their handlers, so a strong pointer in a
  // handler would form a cycle and keep the screen alive.
  std::weak_ptr<VXStatisticsViewController> weak = sharedAs<VXStatisticsViewController>();
  auto item = [&](const char* image, std::function<void(VXStatisticsViewController&)> action) {
    auto button = std::make_shared<platform::ui::BarButtonItem>(
        "", platform::ui::BarButtonItemStyle::Plain, [weak, action](platform::ui::BarButtonItem&) {
          if (auto self = weak.lock())
            action(*self);
        });
    // The image is set only if the icon is found. The title is empty either way, which is why both
    // buttons get an accessibility label below.
    if (auto icon = imageNamed(image, white))
      button->image = resizedImageWithSize(*icon, size);
    return button;
  };
  drawerButton_ = item("ic_drawer", [](VXStatisticsViewController& s) { s.drawerButtonTapped(); });
  // A left item that is already in place is kept; drawerButton_ is still created, since its label
  // is set further down.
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
  // The tab controller becomes a child before its view enters the hierarchy and is told of its
  // parent afterwards, the usual order for view controller containment.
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
  const Color tint = sheet ? sheet->tintColor().value_or(Color::blueColor()) : Color::blueColor();
  static constexpr const char* kTitles[] = {"Week", "Month", "Year", "All"};
  tabs_.clear();
  // The loop index serves as the page's period, as the index into kTitles and as the position in
  // tabs_, so these must change together: period 2 is "Year" and sits at index 2.
  for (unsigned period = 0; period < 4; ++period) {
    auto page = VXStatisticDetailViewController::initWithStatisticPeriod(period);
    auto tab = VXSlidingTab::tabWithViewController(page, nullptr, nullptr,
                                                   historyLocalized(kTitles[period]), tint,
                                                   Color::whiteColor(), Color::clearColor(), tint);
    tabs_.push_back(tab);
  }
  // The block captures its own copy of the list, so it does not depend on tabs_ or on this
  // controller while it adds the tabs.
  auto tabs = tabs_;
  slidingTab_->updateUsingBlock([tabs](VXSlidingTabViewController& paging) {
    for (const auto& tab : tabs)
      paging.addSlidingTab(tab, false);
  });
  // The height of the tab strip is read after the tabs are added and given to each page as its top
  // constraint, so that page content starts below the strip.
  const double height = slidingTab_->tabViewHeight();
  for (const auto& tab : tabs_)
    if (auto page = std::dynamic_pointer_cast<VXStatisticDetailViewController>(tab->viewController))
      page->setTopConstraintConstant(height);
  // Index 1 opens the screen on "Month", without animation.
  slidingTab_->switchToSlidingTabWithIndex(1, false);
  slidingTab_->enableSliding(true);
}

void VXStatisticsViewController::drawerButtonTapped() {
  if (auto shell = VXActivityServices::shell())
    shell->setDrawerOpen(true, true);
}

std::uint64_t VXStatisticsViewController::statisticTypeForPeriod(unsigned period) {
  // Periods 0 to 3 map to themselves and larger values fall back to 0, so 3 gives 3 and 7 gives 0.
  return period <= 3 ? period : 0;
}

std::shared_ptr<VXStatisticDetailViewController> VXStatisticsViewController::currentPage() const {
  if (!slidingTab_)
    return nullptr;
  const long index = slidingTab_->currentIndex();
  // The index is checked as a signed number before it is used, so a negative value or one past the
  // end of tabs_ yields nullptr instead of reading outside the vector.
  if (index < 0 || index >= static_cast<long>(tabs_.size()))
    return nullptr;
  return std::dynamic_pointer_cast<VXStatisticDetailViewController>(tabs_[index]->viewController);
}

void VXStatisticsViewController::shareButtonTapped() {
  auto handler = VXShareHandler::sharedInstance();
  // A tap does nothing while another share is running, or when no statistics page is current.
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
