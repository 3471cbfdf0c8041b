/*
 * Builds the detail screen of one session out of pages that other screens supply. Factories sit in
 * a shared, mutex-guarded table; when the view loads, the controller asks the table for pages by
 * name and puts them in a sliding tab container, or shows a single page for a session entered by
 * hand. The session has to be set before the view loads, because title and pages are made from it
 * in viewDidLoad. Appearing then switches the screen's rule group on and reports an opened event
 * that rules can wait for; disappearing switches the group off.
 */
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"

#include <map>
#include <mutex>

#include "platform/foundation/date_formatter.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/cards/vx_upselling_cards.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/core/vx_share_parameter.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/slidingtab/vx_sliding_tab.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/voice/vx_outdoor_voice_feedback_controller.h"

using platform::graphics::Rect;

namespace {

struct DetailPageSlots {
  std::mutex mutex;
  std::map<std::string, VXSessionDetailPages::Factory> factories;
};

// A function-local static is built on the first call, so a page may register itself during static
// initialisation, in whatever order the source files are initialised.
DetailPageSlots& detailPageSlots() {
  static DetailPageSlots slots;
  return slots;
}

void detailLog(const std::string& message) {
  std::fprintf(stderr, "session detail: %s\n", message.c_str());
}

// The 375 by 667 frame is a starting size: the flexible width and height make the container follow
// the view when that is resized. loadView looks the container up by the outlet name given here, so
// the two strings must stay equal.
platform::ui::NibContents buildSessionDetailMain(const std::shared_ptr<platform::Object>&) {
  auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  auto container = std::make_shared<platform::ui::View>(view->bounds());
  container->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  view->addSubview(container);
  platform::ui::NibContents contents;
  contents.view = view;
  contents.outlets = {{"slidingTabContainerView", container}};
  return contents;
}

constexpr int kSettingsAppSection = 6;

}  // namespace

void VXSessionDetailPages::registerPage(const std::string& name, Factory factory) {
  std::lock_guard lock(detailPageSlots().mutex);
  // Registering a name again replaces the earlier factory.
  detailPageSlots().factories[name] = std::move(factory);
}

void VXSessionDetailPages::unregisterPage(const std::string& name) {
  std::lock_guard lock(detailPageSlots().mutex);
  // Erasing an unknown name does nothing, and pages already made live on with their owners.
  detailPageSlots().factories.erase(name);
}

// Returns null, after a log line, for a name with no factory or with an empty one, so callers have
// to test the result.
std::shared_ptr<platform::ui::ViewController> VXSessionDetailPages::makePage(
    const std::string& name,
    const std::shared_ptr<VXDatabaseSession>& session,
    const std::shared_ptr<VXSlidingTabViewController>& slidingTabViewController) {
  // The factory is copied out under the lock and run after its release. std::mutex is not
  // recursive, so a factory that itself registered or made a page would deadlock if the lock were
  // still held.
  Factory factory;
  {
    std::lock_guard lock(detailPageSlots().mutex);
    auto it = detailPageSlots().factories.find(name);
    if (it != detailPageSlots().factories.end())
      factory = it->second;
  }
  if (!factory) {
    detailLog(name + ": not available");
    return nullptr;
  }
  return factory(session, slidingTabViewController);
}

VXSessionDetailMainViewController::VXSessionDetailMainViewController() = default;

VXSessionDetailMainViewController::~VXSessionDetailMainViewController() {
  // The rules sit in the shared engine, not in this object, so they have to be removed here or
  // they would stay behind after the screen is gone.
  VXRuleEngine::defaultEngine()->clearRuleGroup(kScreenName);
}

void VXSessionDetailMainViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildSessionDetailMain);
  auto contents = registry.loadNib(kNibName, shared_from_this());
  setView(contents->view);
  // The outlet is a weak pointer; the view set just above is what keeps the container alive.
  slidingTabContainerView = contents->outlet<platform::ui::View>("slidingTabContainerView");
}

void VXSessionDetailMainViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string(kScreenName));
  // Tested before the setup steps, because setupNavigationBar and setupSlidingTabView use session_
  // without a null check.
  if (!session_) {
    // Nothing to show: no pages on a made-up session; leave again.
    detailLog("opened without a session");
    std::weak_ptr<VXSessionDetailMainViewController> weak =
        sharedAs<VXSessionDetailMainViewController>();
    // Posting the pop lets viewDidLoad return first, so the screen is not removed in the middle of
    // loading. With the weak pointer the task does nothing if the screen has gone by then.
    platform::RunLoop::main().post([weak] {
      auto self = weak.lock();
      if (auto nav = self ? self->navigationController() : nullptr)
        nav->popViewControllerAnimated(true);
    });
    return;
  }
  setupNavigationBar();
  setupSlidingTabView();
  setupRulez();
  if (playSessionSummaryVoiceFeedbackOnOpen)
    playSessionSummaryVoiceFeedback();
}

void VXSessionDetailMainViewController::setupNavigationBar() {
  if (auto nav = navigationController())
    nav->setNavigationBarHidden(false, false);
  // The start is in milliseconds and Date takes seconds; the integer division drops the rest, so
  // 90,500 ms becomes 90 s.
  const platform::Date start(static_cast<double>(session_->startUnixTimestamp() / 1000));
  using Style = platform::DateFormatter::Style;
  setTitle(platform::DateFormatter::localizedStringFromDate(start, Style::Short, Style::None) +
           " - " +
           platform::DateFormatter::localizedStringFromDate(start, Style::None, Style::Short));
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The button belongs to this controller's own navigation item, so a strong pointer in its
  // handler would let the controller keep itself alive.
  std::weak_ptr<VXSessionDetailMainViewController> weak =
      sharedAs<VXSessionDetailMainViewController>();
  auto share = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->shareButtonPressed();
      });
  const auto white = sheet->colorWhite().value_or(platform::graphics::Color::whiteColor());
  share->accessibilityLabel = VXAccessibilityText("Share");
  if (auto icon = imageNamed("ic_share", white))
    share->image = resizedImageWithSize(
        *icon, sheet->navBarIconSize().value_or(platform::graphics::Size{24, 24}));
  share->accessibilityLabel = sessionDetailLocalized("Share", "share button");
  navigationItem()->setRightBarButtonItem(share);
  setBlankBackItem();
}

// True if there are heart rates, a trace with at least one entry, or a trace that the server still
// holds. The last case means a session can pass with no values at hand yet; a session without a
// heart-rate record fails.
bool VXSessionDetailMainViewController::sessionHasHeartRateData(VXDatabaseSession& session) {
  auto info = session.heartRateInfo();
  if (!info)
    return false;
  if (info->heartRatesCount() != 0)
    return true;
  if (auto trace = info->heartRateTrace(); trace && trace->traceCount() >= 1)
    return true;
  return info->heartRateTraceAvailableOnServer();
}

void VXSessionDetailMainViewController::setupSlidingTabView() {
  auto container = slidingTabContainerView.lock();
  if (!container)
    return;
  // Sizes the child's view before it goes in and calls didMoveToParentViewController last, once
  // the view is in the hierarchy, as view controller containment expects.
  auto addChild = [&](const std::shared_ptr<platform::ui::ViewController>& child) {
    child->view()->setFrame(container->bounds());
    child->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                       platform::ui::kAutoresizingFlexibleHeight);
    addChildViewController(child);
    container->addSubview(child->view());
    child->didMoveToParentViewController(this);
  };
  // A session entered by hand puts its page straight into the container. slidingTab_ and
  // dataController_ stay null, which the accessors and the status bar code rely on.
  if (session_->manuallyEntered()) {
    manualPage_ =
        VXSessionDetailPages::makePage("VXSessionDetailManualViewController", session_, nullptr);
    if (manualPage_)
      addChild(manualPage_);
    return;
  }
  // Made before the pages, because their factories receive it as an argument.
  slidingTab_ = std::make_shared<VXSlidingTabViewController>();
  addChild(slidingTab_);
  slidingTab_->setTabViewHeight(44.0);
  auto sheet = VXStyleSheet::globalStyleSheet();
  slidingTab_->setSeparatorColor(sheet->slidingTabHairlineColor());
  const auto grey = sheet->colorGrey().value_or(platform::graphics::Color::grayColor());
  const auto tint = sheet->tintColor().value_or(platform::graphics::Color::blueColor());
  const platform::graphics::Size iconSize{21, 21};
  // Gives null when the image is missing; the tab is then made without an icon.
  auto tabImage = [&](const char* name, const platform::graphics::Color& color) {
    auto icon = imageNamed(name, color);
    return icon ? resizedImageWithSize(*icon, iconSize) : nullptr;
  };
  struct PageTab {
    const char* page;
    const char* icon;
    const char* label;
  };
  static constexpr PageTab kPageTabs[] = {
      {"VXSessionDetailDataViewController", "ic_map", "Map"},
      {"VXSessionDetailAdditionalInfoViewController", "ic_picture", "Pictures"},
      {"VXSessionDetailGraphViewController", "ic_pace_table", "Splits and Graphs"},
  };
  std::vector<std::shared_ptr<VXSlidingTab>> tabs;
  for (const auto& pageTab : kPageTabs) {
    // An unregistered page is skipped and later tabs move up: without the pictures page, splits
    // and graphs sits at index 1 instead of 2. Find a tab by its controller, not by a fixed
    // position.
    auto page = VXSessionDetailPages::makePage(pageTab.page, session_, slidingTab_);
    if (!page)
      continue;
    // Kept for childViewControllerForStatusBarStyle, which asks this page whether its map is
    // maximized.
    if (auto data = std::dynamic_pointer_cast<VXSessionDetailDataViewController>(page))
      dataController_ = data;
    auto normal = tabImage(pageTab.icon, grey);
    auto selected = normal ? colorWith(*normal, tint) : nullptr;
    tabs.push_back(VXSlidingTab::tabWithViewController(page, normal, selected));
    tabs.back()->accessibilityLabel = VXAccessibilityText(pageTab.label);
  }
  std::shared_ptr<platform::ui::ViewController> heartRatePage;
  // A session with data gets the heart-rate page, and one without gets a promotional card as long
  // as no monitor has ever been connected. If a monitor has been connected but this session has no
  // data, the tab is left out.
  if (sessionHasHeartRateData(*session_)) {
    heartRatePage = VXSessionDetailPages::makePage("VXSessionDetailHeartRateViewController",
                                                   session_, slidingTab_);
  } else if (!VXSettings::settings()->get(settings::didConnectToHeartRateMonitor)) {
    auto card = VXHeartRateUpsellingViewController::newInstance();
    card->setButtonAction([] {
      if (auto shell = VXActivityServices::shell())
        shell->openAppSection(kSettingsAppSection, true, nullptr);
      else
        detailLog("settings section: not available");
    });
    heartRatePage = card;
  }
  if (heartRatePage) {
    tabs.push_back(VXSlidingTab::tabWithViewController(heartRatePage,
                                                       tabImage("ic_values_heartrate", grey),
                                                       tabImage("ic_values_heartrate", tint)));
    tabs.back()->accessibilityLabel = VXAccessibilityText("Heart Rate");
  }
  // The block reads tabs by reference, so it has to run before this function returns. Collecting
  // the tabs first lets them go in as one update.
  slidingTab_->updateUsingBlock([&tabs](VXSlidingTabViewController& paging) {
    for (const auto& tab : tabs)
      paging.addSlidingTab(tab, false);
  });
}

platform::ui::ViewController*
VXSessionDetailMainViewController::childViewControllerForStatusBarStyle() const {
  // Null leaves the choice to this controller's own light style.
  return dataController_ && dataController_->showsMaximizedMap() ? dataController_.get() : nullptr;
}

void VXSessionDetailMainViewController::playSessionSummaryVoiceFeedback() {
  ++spokenSummaries_;
  if (auto voice = VXOutdoorVoiceFeedbackController::sharedModule())
    voice->playSessionSummaryForSession(session_);
  else
    detailLog("voice coach: not available");
}

void VXSessionDetailMainViewController::shareButtonPressed() {
  auto handler = VXShareHandler::sharedInstance();
  // Taps during a running share end here, before the event is reported, so they do not count as
  // shares.
  if (!handler || !session_ || handler->isSharing())
    return;
  VXRuleEngine::defaultEngine()->reportEvent(kSessionDetailSharedSessionEvent);
  auto parameter = VXShareParameter::initWithControllerClass(
      VXShareControllerSessionCompleted::controllerClass());
  parameter->set(share_parameter::session, session_);
  parameter->set(share_parameter::ignoreWorkout, true);
  handler->showShareViewControllerWithParameter(parameter);
}

void VXSessionDetailMainViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  auto engine = VXRuleEngine::defaultEngine();
  // The group is enabled before the event is reported, or the opening would reach rules that are
  // still switched off. This runs on each appearance, so returning from a screen on top reports
  // another opening.
  engine->enableRulesInRuleGroup(kScreenName);
  engine->reportEvent(kSessionDetailOpenedEvent);
}

void VXSessionDetailMainViewController::viewWillDisappear(bool animated) {
  VXRuleEngine::defaultEngine()->disableRulesInRuleGroup(kScreenName);
  if (sessionHintBubble_)
    sessionHintBubble_->hideHintBubble();
  VXKestravonBaseViewController::viewWillDisappear(animated);
}

void VXSessionDetailMainViewController::viewDidDisappear(bool animated) {
  VXKestravonBaseViewController::viewDidDisappear(animated);
  auto nav = navigationController();
  // The view also disappears when another screen merely covers it. The viewer data is reset only
  // if this controller or its navigation controller is being removed or dismissed, so it survives
  // until the user comes back.
  const bool leaving =
      isMovingFromParentViewController() || isBeingDismissed() ||
      (nav && (nav->isBeingDismissed() || nav->isMovingFromParentViewController()));
  if (!leaving)
    return;
  if (auto viewer = VXTarvoViewerModule::sharedModule())
    viewer->resetTarvoViewerModeData();
}
