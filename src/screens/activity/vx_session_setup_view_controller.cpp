/*
 * Builds the page where a session is prepared: a fixed table of rows for activity type, workout,
 * music or story, route and heart rate, above a strip of toggles. What the rows and toggles show
 * is read afresh from the settings, the session start parameters and the sensor modules at each
 * redraw, so a change made elsewhere needs only a reload or a call to updateButtonStates. A tapped
 * row is remembered in selectedSection_, drawn collapsed while another screen covers the page, and
 * grown back by animateSelection on return. The page is also the navigation controller's delegate,
 * which ties the start button's visibility to the screen on top. Hint bubbles come from rules
 * registered at load, and the destructor takes back what viewDidLoad hooked up.
 */
#include "src/screens/activity/vx_session_setup_view_controller.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/dispatch_queue.h"
#include "platform/graphics/image_context.h"
#include "platform/media/media_item.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/routes/screens/vx_route_chooser_view_controller.h"
#include "src/routes/vx_route_module.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/sensor/vx_sensor_notifications.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/readymade/vx_pop_tip_view.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/user/vx_user_module.h"
#include "src/voice/screens/vx_session_setup_music_view_controller.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_settings.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

// Lighter than a chosen title, still readable (4.5:1 on the table).
constexpr float kSetupPlaceholderAlpha = 0.75f;
// Used both for the disc that fillRow draws and for the cell's icon constraints. Change it here so
// that the drawn image and its frame stay the same size.
constexpr double kSetupIconSide = 36;
// Starting width of the toggles, and the image side createImageWithIconName falls back on when the
// width constraint is gone.
constexpr double kSetupToggleSide = 50;
// With 50-point toggles centred in it, this leaves 10 points free above and below.
constexpr double kSetupToggleRowHeight = 70;
// Seconds from the tap, not from the end of the fades. With two fades of 0.35 s the text is fully
// visible for about 3.0 - 0.7 = 2.3 s.
constexpr double kSetupInfoDuration = 3.0;
constexpr double kSetupInfoFade = 0.35;
// Height in points from which the roomier layout is used: 60-point rows instead of 50, and a wider
// gap above the toggles.
constexpr double kSetupTallScreen = 568;

// The values do three jobs: button tag, index into the columns and buttons built in loadView, and
// order from the left. They must stay 0 to 3 without gaps, because loadView loops over that range
// and looks up a name for each tag.
enum SetupToggleTag {
  kToggleCountdown = 0,
  kToggleLiveTracking = 1,
  kToggleVoice = 2,
  kToggleAutoPause = 3
};

// Gives the text key for a toggle, not the finished text; callers pass it through
// activityLocalized. An unknown tag gives null, so a caller that can't vouch for its tag must
// check, as showToggleButtonInfoTextForFeature does.
const char* setupToggleInfoName(std::int64_t tag) {
  switch (tag) {
    case kToggleCountdown:
      return "Countdown";
    case kToggleLiveTracking:
      return "LIVE Tracking";
    case kToggleVoice:
      return "Voice Coach";
    case kToggleAutoPause:
      return "Auto Pause";
    default:
      return nullptr;
  }
}

// Measures the whole screen rather than the view, so the answer doesn't depend on whether the page
// has been laid out.
bool setupTallScreen() {
  return Screen::mainScreen().bounds().size.height >= kSetupTallScreen;
}

// Picks the disc colour by row number from the app style sheet. A missing sheet, a negative row or
// a row past the end of the list falls back to the tint colour, so a short list is no error. The
// sign is tested before the cast, since -1 would turn into a huge unsigned index.
Color setupCircleColor(int row) {
  auto app = activityAppSheet();
  if (app) {
    auto colors = app->circleColors();
    if (row >= 0 && static_cast<std::size_t>(row) < colors.size())
      return colors[row];
  }
  return activityColor(activitySheet()->tintColor());
}

// Draws a white glyph on a coloured disc. The result is never null, which is why fillRow can call
// image() on it directly: an empty name or an icon that can't be loaded gives the bare disc. The
// row for a challenge being prepared relies on this, passing an empty glyph so that the spinner
// turns on a plain disc.
std::shared_ptr<ImageView> setupCircleIcon(const std::string& glyph,
                                           const Color& circle,
                                           Size circleSize,
                                           Size imageSize) {
  auto icon =
      glyph.empty()
          ? nullptr
          : imageNamed(glyph, activityColor(activitySheet()->colorWhite(), Color::whiteColor()));
  if (!icon) {
    // A plain disc: no glyph to draw in it.
    platform::graphics::beginImageContextWithOptions(circleSize, false, 0);
    auto ctx = platform::graphics::currentContext();
    ctx->setFillColor(circle);
    ctx->fillEllipseInRect(Rect(0, 0, circleSize.width, circleSize.height));
    // The picture has to be taken before the context is ended, and each begin needs its matching
    // end, or later drawing would land in the wrong context.
    auto disc = platform::graphics::imageFromCurrentImageContext();
    platform::graphics::endImageContext();
    auto view = std::make_shared<ImageView>(Rect(0, 0, circleSize.width, circleSize.height));
    view->setImage(disc);
    return view;
  }
  return std::make_shared<VXImageIconView>(*icon, circle, circleSize, EdgeInsets(), imageSize);
}

// Fills the %@ marks from left to right. " %@: %@ " with "Countdown" and "on" becomes " Countdown:
// on ". Surplus values are ignored and surplus marks stay in the text.
std::string fillSetupFormat(std::string format, const std::vector<std::string>& values) {
  std::size_t from = 0;
  for (const auto& value : values) {
    auto at = format.find("%@", from);
    if (at == std::string::npos)
      break;
    format.replace(at, 2, value);
    // The search goes on behind the inserted value, so a %@ inside a value is kept as text and not
    // filled by the next one.
    from = at + value.size();
  }
  return format;
}

// Gives null when there is no start handler. Callers test the result before asking for a value and
// then treat everything as not chosen.
std::shared_ptr<VXSessionStartParameters> setupStartParameters() {
  auto handler = VXSessionStartHandler::sharedInstance();
  return handler ? handler->startParameters() : nullptr;
}

}  // namespace

// The cell.

VXSessionSetupTableViewCell::VXSessionSetupTableViewCell(TableViewCellStyle style,
                                                         const std::string& identifier)
    : TableViewCell(style, identifier) {
  // The cell builds its own views and constraints here, since no nib supplies them. Sizes that
  // change later, the icon's width and height, are kept as members so that the controller can
  // collapse and restore them.
  auto& content = *contentView();
  auto icon = std::make_shared<ImageView>();
  auto title = std::make_shared<Label>();
  auto description = std::make_shared<Label>();
  auto value = std::make_shared<Label>();
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  for (auto view :
       {std::static_pointer_cast<View>(icon), std::static_pointer_cast<View>(title),
        std::static_pointer_cast<View>(description), std::static_pointer_cast<View>(value),
        std::static_pointer_cast<View>(spinner)}) {
    // Must be off before the constraints below are activated; otherwise the frame would be turned
    // into constraints of its own that clash with them. The views must also be in the content view
    // first, because constraints need a common ancestor.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    content.addSubview(view);
  }
  icon->setContentMode(ContentMode::Center);
  spinner->setHidesWhenStopped(true);
  value->setTextAlignment(TextAlignment::Right);
  using A = LayoutAttribute;
  auto width = vxFixed(icon.get(), A::Width, kSetupIconSide);
  auto height = vxFixed(icon.get(), A::Height, kSetupIconSide);
  // The icon is pinned by its centre, 16 + 18 = 34 points from the left, so it covers 16 to 52 at
  // full size. When its width and height go to 0 it shrinks towards that centre instead of sliding
  // to an edge. The spinner shares the centre and so sits on the disc. The title starts at 71 and
  // ends 8 points before the value, so a long title can't run under the heart rate.
  LayoutConstraint::activateConstraints({
      vxPin(icon.get(), A::CenterX, &content, A::Leading, 16 + kSetupIconSide / 2),
      vxPin(icon.get(), A::CenterY, &content, A::CenterY),
      width,
      height,
      vxPin(title.get(), A::Leading, &content, A::Leading, 71),
      vxPin(title.get(), A::CenterY, &content, A::CenterY),
      vxPin(title.get(), A::Trailing, value.get(), A::Leading, -8),
      vxPin(description.get(), A::Leading, title.get(), A::Leading),
      vxPin(description.get(), A::Top, title.get(), A::Bottom, 2),
      vxPin(value.get(), A::Trailing, &content, A::Trailing, -8),
      vxPin(value.get(), A::CenterY, &content, A::CenterY),
      vxPin(spinner.get(), A::CenterX, icon.get(), A::CenterX),
      vxPin(spinner.get(), A::CenterY, icon.get(), A::CenterY),
  });
  // These members are weak references, locked before each use. The content view owns the views, so
  // the cell doesn't need to hold them as well.
  titleLabel = title;
  descriptionLabel = description;
  valueLabel = value;
  iconImageView = icon;
  loadingIndicator = spinner;
  iconImageViewWidthConstraint = width;
  iconImageViewHeightConstraint = height;
  auto sheet = activitySheet();
  for (auto* label : {title.get(), description.get(), value.get()})
    label->setText("");
  setStyleSheetFont(*title, sheet->fontH2());
  setStyleSheetFont(*description, sheet->tableCellSublineFont());
  if (auto font = sheet->fontH2())
    value->setFont(font->font());
  value->setTextColor(activityColor(sheet->fontColorGrey(), Color::grayColor()));
  setBackgroundColor(activityColor(sheet->tableBgColor(), Color::whiteColor()));
  setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
}

// Undoes what fillRow sets for some rows only: the value text, the spinner and the close icon of a
// challenge being loaded. Without this a reused cell would carry them into another row. The icon
// constraints are not reset here, because tableViewCellForRowAtIndexPath sets them for each cell
// it hands out.
void VXSessionSetupTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  for (const auto& weak : {titleLabel, descriptionLabel, valueLabel})
    if (auto label = weak.lock())
      label->setText("");
  setAccessoryView(nullptr);
  // The title may have been left at 0 by a collapsed row or dimmed as a placeholder.
  if (auto title = titleLabel.lock())
    title->setAlpha(1.0);
  if (auto spinner = loadingIndicator.lock())
    spinner->stopAnimating();
  setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
}

// The storyboard.

void VXSessionSetupViewController::registerStoryboard() {
  auto& registry = NibRegistry::shared();
  // Makes repeated calls harmless: the scenes and the segue are registered once, and later calls
  // return here.
  if (registry.hasStoryboard(kSessionSetupStoryboardName))
    return;
  StoryboardDescription description;
  description.initialScene = "VXSessionSetupViewController";
  description.scenes["VXSessionSetupViewController"] = [] {
    return std::static_pointer_cast<ViewController>(
        std::make_shared<VXSessionSetupViewController>());
  };
  description.scenes[VXSessionSetupMusicViewController::kStoryboardIdentifier] = [] {
    return std::static_pointer_cast<ViewController>(
        std::make_shared<VXSessionSetupMusicViewController>());
  };
  // The identifier is the link to the music row: tableViewDidSelectRowAtIndexPath performs the
  // segue by this same text, so the two must change together.
  description.segues.push_back({"OpenSetupMusic", "VXSessionSetupViewController",
                                VXSessionSetupMusicViewController::kStoryboardIdentifier,
                                SegueKind::Show});
  registry.registerStoryboard(kSessionSetupStoryboardName, description);
}

VXSessionSetupViewController::VXSessionSetupViewController() = default;

VXSessionSetupViewController::~VXSessionSetupViewController() {
  // navigation_ was stored in viewDidLoad so that the delegate can be cleared here without asking
  // the controller for its navigation parent while it is being destroyed. Leaving it set would let
  // the navigation controller go on naming a page that is gone.
  if (auto nav = navigation_.lock())
    nav->setDelegate({});
  // Removes the hint rules by the group name under which setupRulez added them.
  if (auto engine = VXRuleEngine::defaultEngine())
    engine->clearRuleGroup(kScreenName);
  observers_.clear();
  heartRateObserver_.reset();
  if (auto settings = VXSettings::settings())
    settings->removeObserverWithTarget(this);
  if (toggleInfoTimer_)
    toggleInfoTimer_->invalidate();
  // Cancels pending animateSelection calls, which were scheduled with this pointer as their key.
  // The key has to be withdrawn before the address can be used by another object.
  platform::RunLoop::main().cancelPerforms(this);
}

// Builds the view tree in code and stores weak references to the parts viewDidLoad and the toggles
// need later. On a short screen the heights add up as 20 + 1 for the hairline, 250 for the table,
// 12 of gap and 70 for the toggles, which puts the label at 361 after its 8-point gap. Styling,
// data source and button handlers are left to viewDidLoad.
void VXSessionSetupViewController::loadView() {
  const Rect screen = Screen::mainScreen().bounds();
  auto root = std::make_shared<View>(Rect(0, 0, screen.size.width, screen.size.height));
  View& r = *root;
  // Adds a view to the given parent, or to the root when none is named, and prepares it for
  // constraints. Adding happens here so that the views are in the tree before any constraint is
  // activated.
  auto place = [&r](auto view, View* parent = nullptr) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    (parent ? *parent : r).addSubview(view);
    return view;
  };
  auto table = place(std::make_shared<TableView>());
  auto hairline = place(std::make_shared<VXHairlineView>());
  auto toggles = place(std::make_shared<View>());
  auto label = place(std::make_shared<Label>());
  label->setTextAlignment(TextAlignment::Center);
  std::vector<std::shared_ptr<View>> columns;
  std::vector<std::shared_ptr<Button>> buttons;
  for (int tag = 0; tag < 4; ++tag) {
    columns.push_back(place(std::make_shared<View>(), toggles.get()));
    auto button = place(Button::buttonWithType(ButtonType::Custom), columns.back().get());
    // toggleButtonPressed tells the buttons apart by this tag alone.
    button->setTag(tag);
    // Image-only: a screen reader says the feature it switches.
    button->setAccessibilityLabel(activityLocalized(setupToggleInfoName(tag)));
    buttons.push_back(button);
  }
  using A = LayoutAttribute;
  auto tableHeight = vxFixed(table.get(), A::Height, 250);
  auto tableToToggles = vxPin(toggles.get(), A::Top, table.get(), A::Bottom, 12);
  // A starting value; viewDidLoad replaces it with toggleColumnWidth once the number of visible
  // columns is known.
  auto column = vxFixed(columns[0].get(), A::Width, 80);
  // The one fixed toggle size. The other three buttons copy this width and each height follows its
  // own width, so changing this constraint resizes all four. createImageWithIconName reads the
  // same constraint to size its drawing.
  auto side = vxFixed(buttons[kToggleLiveTracking].get(), A::Width, kSetupToggleSide);
  std::vector<LayoutConstraintPtr> constraints = {
      vxPin(hairline.get(), A::Top, &r, A::Top, 20),
      vxPin(hairline.get(), A::Leading, &r, A::Leading),
      vxPin(hairline.get(), A::Trailing, &r, A::Trailing),
      vxFixed(hairline.get(), A::Height, 1),
      vxPin(table.get(), A::Top, hairline.get(), A::Bottom),
      vxPin(table.get(), A::Leading, &r, A::Leading),
      vxPin(table.get(), A::Trailing, &r, A::Trailing),
      tableHeight,
      tableToToggles,
      vxPin(toggles.get(), A::Leading, &r, A::Leading),
      vxPin(toggles.get(), A::Trailing, &r, A::Trailing),
      vxFixed(toggles.get(), A::Height, kSetupToggleRowHeight),
      vxPin(label.get(), A::Top, toggles.get(), A::Bottom, 8),
      vxPin(label.get(), A::CenterX, &r, A::CenterX),
      side,
      column,
  };
  // Columns from the left: countdown, live tracking, voice coach, auto pause (cut off by the
  // row when only three fit); each toggle a square centred in its column.
  toggles->setClipsToBounds(true);
  // Each column starts where the one before ends, and all take the width of the first. Setting
  // that single width therefore lays out the whole strip, and a column that no longer fits is
  // pushed past the right edge and clipped.
  for (int tag = 0; tag < 4; ++tag) {
    auto* c = columns[tag].get();
    auto* b = buttons[tag].get();
    constraints.push_back(tag == 0 ? vxPin(c, A::Leading, toggles.get(), A::Leading, 12)
                                   : vxPin(c, A::Leading, columns[tag - 1].get(), A::Trailing));
    if (tag != 0)
      constraints.push_back(vxPin(c, A::Width, columns[0].get(), A::Width));
    constraints.push_back(vxPin(c, A::Top, toggles.get(), A::Top));
    constraints.push_back(vxPin(c, A::Bottom, toggles.get(), A::Bottom));
    constraints.push_back(vxPin(b, A::CenterX, c, A::CenterX));
    constraints.push_back(vxPin(b, A::CenterY, c, A::CenterY));
    constraints.push_back(vxPin(b, A::Height, b, A::Width));
    if (tag != kToggleLiveTracking)
      constraints.push_back(vxPin(b, A::Width, buttons[kToggleLiveTracking].get(), A::Width));
  }
  LayoutConstraint::activateConstraints(constraints);
  // The root takes ownership of the tree here. The locals below end with this method, so the weak
  // members stay valid through the view tree and not through them.
  setView(root);
  tableViewOutlet = table;
  tableTopHairlineView = hairline;
  tableViewHeightConstraint = tableHeight;
  tableViewBottomSpaceToLabel = tableToToggles;
  toggleContainerView = toggles;
  toggleButtonCountdown = buttons[kToggleCountdown];
  toggleButtonLiveTracking = buttons[kToggleLiveTracking];
  toggleButtonVoiceFeedback = buttons[kToggleVoice];
  toggleButtonAutoPause = buttons[kToggleAutoPause];
  toggleButtonViewWidthConstraint = column;
  toggleButtonLiveTrackingWidthConstraint = side;
  togglesLabel = label;
}

// Connects the page: rules, navigation delegate, notifications, settings observers, table and
// toggle handlers. It relies on loadView having filled the outlets. What is registered here lasts
// for the life of the page, unlike the heart rate observer, which comes and goes with its
// visibility.
void VXSessionSetupViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  buttonImagesCache_.clear();
  selectedSection_ = kNoSection;
  heartRateNewDataNotificationRegistered_ = false;
  setScreenName(std::string(kScreenName));
  setupRulez();
  const bool tall = setupTallScreen();
  // Scrolling is off, so the table must be as tall as its rows: 5 x 60 = 300 on a tall screen and
  // 5 x 50 = 250 on others. Adding a row or changing the row height below means changing these
  // numbers too.
  vxSetConstant(tableViewHeightConstraint, tall ? 300 : 250);
  if (tall)
    vxSetConstant(tableViewBottomSpaceToLabel, 20);
  // The navigation controller is remembered along with the delegate so that the destructor can
  // detach it.
  if (auto* nav = navigationController()) {
    navigation_ = nav->sharedAs<NavigationController>();
    nav->setDelegate(std::static_pointer_cast<NavigationControllerDelegate>(
        sharedAs<VXSessionSetupViewController>()));
  }

  // Observers.
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  // Registers a notification handler and keeps its token in observers_, which the destructor
  // clears. The handler holds the page weakly, so being registered doesn't keep the page alive,
  // and a notification that arrives after it has gone does nothing.
  auto on =
      [&](const char* name,
          std::function<void(VXSessionSetupViewController&, const platform::Notification&)> f) {
        observers_.push_back(
            center.addObserver(name, nullptr, [weak, f](const platform::Notification& n) {
              if (auto self = weak.lock())
                f(*self, n);
            }));
      };
  on(kNotifySessionStartParametersChanged,
     [](auto& self, auto&) { self.notifySessionStartParametersChanged(); });
  on(kNotifySensorStatusChangedForSensor,
     [](auto& self, auto& n) { self.notifySensorStatusChangedForSensor(n); });
  on(kNotifyVXUserModuleUserChanged, [](auto& self, auto&) { self.notifyUserHasChanged(); });
  auto settings = VXSettings::settings();
  auto self = sharedAs<VXSessionSetupViewController>();
  // The setting is the single source for each toggle and for the music row. Writing one from
  // another screen calls back here and redraws the part that shows it. The destructor removes
  // these observers by target.
  settings->addObserverForSetting(settings::selectedCollectionId, self,
                                  &VXSessionSetupViewController::updateMusicCell);
  settings->addObserverForSetting(settings::vfbEnabled, self,
                                  &VXSessionSetupViewController::updateButtonStates);
  settings->addObserverForSetting(settings::countdownOnStartEnabled, self,
                                  &VXSessionSetupViewController::updateButtonStates);
  settings->addObserverForSetting(settings::liveTrackingEnabled, self,
                                  &VXSessionSetupViewController::updateButtonStates);
  settings->addObserverForSetting(settings::autoPauseEnabled, self,
                                  &VXSessionSetupViewController::updateButtonStates);

  // Layout and style.
  auto sheet = activitySheet();
  auto table = tableView();
  table->registerCellFactory(VXSessionSetupTableViewCellIdentifier, [](const std::string& id) {
    return std::make_shared<VXSessionSetupTableViewCell>(TableViewCellStyle::Default, id);
  });
  table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
  table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
  // The width can be computed already because loadView sized the root to the screen. The choice
  // between three and four columns is made here and not repeated on later appearances.
  vxSetConstant(toggleButtonViewWidthConstraint,
                toggleColumnWidth(view()->bounds().size.width, showAutoPauseSetting()));
  table->setRowHeight(tall ? 60 : 50);
  table->setSectionHeaderHeight(0);
  // An empty footer keeps the table from drawing separators for empty rows below the last one.
  table->setTableFooterView(std::make_shared<View>(Rect()));
  table->setSeparatorColor(activityColor(sheet->tableCellSeparatorColor()));
  table->setScrollEnabled(false);
  if (auto line = tableTopHairlineView.lock())
    line->setBackgroundColor(activityColor(sheet->tableCellSeparatorColor()));
  const Color background = activityColor(sheet->bgColorMain(), Color::whiteColor());
  view()->setBackgroundColor(background);
  table->setBackgroundColor(background);
  if (auto toggles = toggleContainerView.lock()) {
    toggles->setBackgroundColor(activityColor(sheet->tableBgColor(), Color::whiteColor()));
    toggles->layer()->setBorderWidth(0.5);
    toggles->layer()->setBorderColor(activityColor(sheet->tableCellSeparatorColor()));
  }
  updateButtonStates();
  if (auto label = togglesLabel.lock()) {
    setStyleSheetFont(*label, sheet->fontSubline());
    label->setBackgroundColor(background);
    label->setOpaque(true);
  }
  for (const auto& weakButton : {toggleButtonCountdown, toggleButtonLiveTracking,
                                 toggleButtonVoiceFeedback, toggleButtonAutoPause})
    if (auto button = weakButton.lock()) {
      // Fill alignment lets the image view take the whole button, and the aspect fit below keeps
      // the ring round when it is scaled.
      button->setContentHorizontalAlignment(ContentHorizontalAlignment::Fill);
      button->setContentVerticalAlignment(ContentVerticalAlignment::Fill);
      if (auto image = button->imageView())
        image->setContentMode(ContentMode::ScaleAspectFit);
      // A raw pointer is enough, since the button owns this handler and so exists whenever it
      // runs. Capturing the shared pointer would make the button keep itself alive.
      Button* raw = button.get();
      button->addTarget(
          [weak, raw](Control&, const Event*) {
            if (auto s = weak.lock())
              s->toggleButtonPressed(*raw);
          },
          kControlEventTouchUpInside);
    }
}

// The toggles also depend on things no settings observer here watches, such as the login state and
// the current sport type. Refreshing on each appearance picks up changes made on other screens.
void VXSessionSetupViewController::viewWillAppear(bool animated) {
  updateButtonStates();
  observeHeartRate(true);
  VXKestravonBaseViewController::viewWillAppear(animated);
}

void VXSessionSetupViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  // A repeat of the call in viewWillAppear; observeHeartRate ignores it when observing is already
  // on.
  observeHeartRate(true);
  // Gives back the drawer gesture that tapping a row switched off.
  VXActivityServices::setDrawerSlidingEnabled(true);
  if (selectedSection_ != kNoSection) {
    std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
    // The row is copied because animateSelection clears selectedSection_ while it works. The zero
    // delay moves the animation to a later turn of the run loop, after this appearance callback
    // has returned.
    const auto row = selectedSection_;
    platform::RunLoop::main().performAfterDelay(this, "animateSelection", 0, [weak, row] {
      if (auto self = weak.lock())
        self->animateSelection(row);
    });
  }
}

void VXSessionSetupViewController::viewWillDisappear(bool animated) {
  // The bubbles point at a toggle on this page, so they are taken down before another screen
  // slides in.
  hideHintBubbles();
  VXKestravonBaseViewController::viewWillDisappear(animated);
}

void VXSessionSetupViewController::viewDidDisappear(bool animated) {
  if (selectedSection_ != kNoSection) {
    // Redrawn collapsed while the chooser covers the page, so the return can grow it.
    auto self = sharedAs<VXSessionSetupViewController>();
    // The row is checked again inside the block, because the selection may have been cleared
    // between queueing and running. The block holds the page strongly, so it exists until the
    // reload is done.
    platform::DispatchQueue::main()->async([self] {
      if (self->selectedSection_ != kNoSection)
        self->reloadRow(static_cast<int>(self->selectedSection_));
    });
  }
  observeHeartRate(false);
  VXKestravonBaseViewController::viewDidDisappear(animated);
}

// Switches the live heart rate updates on or off. The flag makes repeated calls harmless, so that
// appearing twice in a row doesn't leave two observers. Dropping the token is what ends the
// observation, and the page thus reloads its heart rate row only between appearing and
// disappearing.
void VXSessionSetupViewController::observeHeartRate(bool on) {
  if (on == heartRateNewDataNotificationRegistered_)
    return;
  heartRateNewDataNotificationRegistered_ = on;
  if (!on) {
    heartRateObserver_.reset();
    return;
  }
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  heartRateObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyHeartrateNewData, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->notifyHeartrateNewData();
      });
}

// Rows.

std::shared_ptr<TableViewCell> VXSessionSetupViewController::tableViewCellForRowAtIndexPath(
    TableView& table,
    const IndexPath& p) {
  // Fills the cell first and then decides whether it is shown collapsed. A selected row gets a
  // zero-size icon and an invisible title, the starting picture for animateSelection; other rows
  // get the full icon size, which also repairs a reused cell that was collapsed before.
  auto cell = std::dynamic_pointer_cast<VXSessionSetupTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXSessionSetupTableViewCellIdentifier, p));
  if (!cell)
    cell = std::make_shared<VXSessionSetupTableViewCell>(TableViewCellStyle::Default,
                                                         VXSessionSetupTableViewCellIdentifier);
  cell->setTag(p.row);
  fillRow(*cell, p.row);
  auto title = cell->titleLabel.lock();
  if (p.row == selectedSection_) {
    // Must be read after fillRow has set the alpha and before it is set to 0 below, as this flag
    // is all that tells animateSelection which alpha to restore. The exact comparison works
    // because 0.75 has an exact binary form, so it comes through float and double unchanged.
    isSelectedCellDefault_ = title && static_cast<float>(title->alpha()) == kSetupPlaceholderAlpha;
    if (title)
      title->setAlpha(0);
    vxSetConstant(cell->iconImageViewWidthConstraint, 0);
    vxSetConstant(cell->iconImageViewHeightConstraint, 0);
  } else {
    vxSetConstant(cell->iconImageViewWidthConstraint, kSetupIconSide);
    vxSetConstant(cell->iconImageViewHeightConstraint, kSetupIconSide);
  }
  // 71 lines the separator up with the title. In the last row an inset as wide as the table leaves
  // no room for the line, so none is drawn at the bottom.
  const double left = p.row == 4 ? table.bounds().size.width : 71;
  cell->setSeparatorInset(EdgeInsets(0, left, 0, 0));
  return cell;
}

// Puts the current state of one row into a cell. Nothing is cached: settings, start parameters and
// modules are asked again on each call. A title set as placeholder is dimmed to show that nothing
// has been chosen, and tableViewCellForRowAtIndexPath later reads that alpha back. A row number
// outside 0 to 4 leaves the cell as it is.
void VXSessionSetupViewController::fillRow(VXSessionSetupTableViewCell& cell, int row) {
  auto sheet = activitySheet();
  auto settings = VXSettings::settings();
  auto params = setupStartParameters();
  auto title = cell.titleLabel.lock();
  auto icon = cell.iconImageView.lock();
  auto setTitle = [&](const std::string& text, bool placeholder) {
    if (!title)
      return;
    title->setText(text);
    title->setAlpha(placeholder ? kSetupPlaceholderAlpha : 1.0);
  };
  auto setIcon = [&](std::shared_ptr<const platform::graphics::Image> image) {
    if (icon)
      icon->setImage(std::move(image));
  };
  const Color circle = setupCircleColor(row);
  const Color white = activityColor(sheet->colorWhite(), Color::whiteColor());
  const Size big(kSetupIconSide, kSetupIconSide);
  const Size glyphSize(18, 18);
  switch (row) {
    case 0: {
      const auto name =
          VXSportTypesHelper::stringForSportType(settings->get(settings::currentSportType));
      // An empty name is what counts as no activity type chosen.
      if (name.empty()) {
        setTitle(activityLocalized("Select your activity type"), true);
        setIcon(nullptr);
      } else {
        setTitle(name, false);
        auto image = activitySportTypeImage(settings->get(settings::currentSportType), white);
        setIcon(image ? VXImageIconView(*image, circle, big, EdgeInsets(1, 2, 2, 2)).image()
                      : nullptr);
      }
      break;
    }
    case 1: {
      // A chosen workout wins over a challenge that is still loading, and that wins over the basic
      // workout. Within a workout, the name of its training plan entry wins over the workout's own
      // title.
      auto workout = params ? params->value(kStartKeySelectedWorkout) : nullptr;
      std::string glyph;
      if (workout) {
        if (auto plan = workout->trainingPlanWorkout()) {
          setTitle(plan->name(), false);
          glyph = "ic_workout_training_plan";
        } else {
          setTitle(VXWorkoutTitle(*workout), false);
          switch (workout->workoutType()) {
            case 100:
              glyph = "ic_workout_interval_training";
              break;
            case 3:
              glyph = "ic_values_pace";
              break;
            case 200:
              glyph = "ic_muscle";
              break;
            default:
              glyph = "ic_workout_goal";
              break;
          }
        }
      } else if (params && params->value(kStartKeyIsLoadingGhostRun)) {
        // While loading, glyph stays empty so that the disc behind the spinner is plain. The close
        // icon stands in for the arrow because tapping this row then posts a notification instead
        // of opening the workout chooser.
        setTitle(activityLocalized("Preparing Challenge..."), false);
        if (auto spinner = cell.loadingIndicator.lock())
          spinner->startAnimating();
        cell.setAccessoryType(TableViewCellAccessoryType::None);
        cell.setAccessoryView(setupCircleIcon(
            "ic_close_x", activityColor(sheet->colorGreyLight(), Color::grayColor()), Size(20, 20),
            Size(13, 13)));
      } else {
        setTitle(activityLocalized("Basic Workout"), false);
        glyph = "ic_workout_basic";
      }
      // The basic icon is placed by uneven insets instead of a fixed 18-point glyph size, so it
      // goes around setupCircleIcon. If the image is missing the row has no icon at all, where the
      // other branch would show a bare disc.
      if (glyph == "ic_workout_basic") {
        auto image = imageNamed(glyph, white);
        setIcon(image ? VXImageIconView(*image, circle, big, EdgeInsets(5, 2, 4, 4)).image()
                      : nullptr);
      } else {
        setIcon(setupCircleIcon(glyph, circle, big, glyphSize)->image());
      }
      break;
    }
    case 2: {
      if (title)
        title->setAlpha(1.0);
      std::string glyph = "ic_music";
      // Stays unset until a real title is found, which lets a later choice step in. The order is
      // story, then the chosen collection, then now playing, then the dimmed prompt. A collection
      // id that no longer leads to an album or playlist keeps the playlist icon but takes its
      // title from the last two.
      std::optional<std::string> text;
      auto story = params ? params->value(kStartKeySelectedStoryRun) : nullptr;
      const auto collection = settings->get(settings::selectedCollectionId);
      if (story) {
        text = story->title();
        glyph = "ic_storyrunning";
      } else if (!collection.isNull()) {
        glyph = "ic_music_playlist";
        if (auto music = VXMusicPlayerModule::sharedModule()) {
          // Type 1 is looked up as an album and any other type as a playlist. The album title is
          // built from its first item as "artist - album", so an album without items gives no
          // text.
          if (settings->get(settings::collectionType).integerValue() == 1) {
            auto album = music->albumCollectionForPersistentIdValue(collection);
            if (album && !album->items().empty())
              text = album->items().front()->albumArtist() + " - " +
                     album->items().front()->albumTitle();
          } else if (auto playlist = music->playlistCollectionForPersistentIdValue(collection)) {
            text = playlist->name();
          }
        }
      }
      if (text)
        setTitle(*text, false);
      else if (settings->get(settings::nowPlayingSelected))
        setTitle(activityLocalized("Now Playing"), false);
      else
        setTitle(activityLocalized("Music & Story Running"), true);
      setIcon(setupCircleIcon(glyph, circle, big, glyphSize)->image());
      break;
    }
    case 3: {
      auto route = params ? params->value(kStartKeySelectedRoute) : nullptr;
      if (route)
        setTitle(route->name(), false);
      else
        setTitle(activityLocalized("Select Route"), true);
      setIcon(setupCircleIcon("ic_routes", circle, big, glyphSize)->image());
      break;
    }
    case 4: {
      auto sensors = VXSensorModule::sharedModule();
      const bool connected = sensors && sensors->isHeartRateSensorConnected();
      if (connected) {
        setTitle(activityLocalized("Connected"), false);
        auto hr = VXHeartRateModule::sharedModule();
        const int rate = hr ? hr->currentHeartrate() : 0;
        if (auto value = cell.valueLabel.lock())
          value->setText(rate != 0 ? std::to_string(rate) + "  " +
                                         activityLocalized("bpm", "unit bpm (beats per minute)")
                                   : "");
        setIcon(setupCircleIcon("ic_values_heartrate",
                                activityColor(sheet->colorRed(), Color::redColor()), big, glyphSize)
                    ->image());
      } else {
        setTitle(activityLocalized("Connect Heart Rate Monitor"), true);
        setIcon(setupCircleIcon("ic_values_heartrate",
                                activityColor(sheet->colorGreyLight(), Color::grayColor()), big,
                                glyphSize)
                    ->image());
      }
      break;
    }
    default:
      break;
  }
}

// Reloads at once, which animateSelection needs because it fetches the new cell straight
// afterwards. Callers that don't need the cell use reloadRowsLater.
void VXSessionSetupViewController::reloadRow(int row) {
  if (auto table = tableView())
    (void)table->reloadRowsAtIndexPaths({IndexPath{0, row}}, TableViewRowAnimation::None);
}

// Queues the reload on the main queue, so the rows show the state at the time the block runs and
// not at the time of the call. If the page or its table has gone by then, nothing happens.
void VXSessionSetupViewController::reloadRowsLater(std::vector<int> rows) {
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  platform::DispatchQueue::main()->async([weak, rows] {
    auto self = weak.lock();
    auto table = self ? self->tableView() : nullptr;
    if (!table)
      return;
    std::vector<IndexPath> paths;
    for (int row : rows)
      paths.push_back(IndexPath{0, row});
    (void)table->reloadRowsAtIndexPaths(paths, TableViewRowAnimation::None);
  });
}

// Grows a collapsed row back to full size. The order matters: the reload runs while
// selectedSection_ still names the row, so that the cell is drawn collapsed and
// isSelectedCellDefault_ is set. Only then is the selection cleared, which lets later reloads draw
// the row normally. A row that has no visible cell is left without animation.
void VXSessionSetupViewController::animateSelection(std::int64_t row) {
  reloadRow(static_cast<int>(row));
  selectedSection_ = kNoSection;
  auto table = tableView();
  auto cell = table ? std::dynamic_pointer_cast<VXSessionSetupTableViewCell>(
                          table->cellForRowAtIndexPath(IndexPath{0, static_cast<int>(row)}))
                    : nullptr;
  if (!cell)
    return;
  // Only the constants change here. The frames follow when layoutIfNeeded runs inside the
  // animation block, and that is what makes the icon grow gradually instead of jumping.
  vxSetConstant(cell->iconImageViewWidthConstraint, kSetupIconSide);
  vxSetConstant(cell->iconImageViewHeightConstraint, kSetupIconSide);
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  std::weak_ptr<VXSessionSetupTableViewCell> weakCell = cell;
  platform::DispatchQueue::main()->async([weak, weakCell] {
    auto self = weak.lock();
    if (!self)
      return;
    // The title was hidden for the start of the animation, so its alpha can't be read from the
    // label now; the flag saved when the cell was made says whether to fade in to 0.75 or to 1.0.
    const bool placeholder = self->isSelectedCellDefault_;
    View::animateWithDuration(
        0.5, 0, 0.6, 0.5, kAnimationOptionAllowUserInteraction,
        [weakCell, placeholder] {
          auto c = weakCell.lock();
          if (!c)
            return;
          c->layoutIfNeeded();
          if (auto title = c->titleLabel.lock())
            title->setAlpha(placeholder ? kSetupPlaceholderAlpha : 1.0);
        },
        [weak](bool) {
          if (auto s = weak.lock())
            s->selectedSection_ = kNoSection;
        });
  });
}

// Records the row before any screen is pushed. viewDidDisappear and viewDidAppear both read
// selectedSection_ to collapse the row and to grow it again, and
// notifySessionStartParametersChanged skips its plain reload while it is set. The drawer gesture
// is off until viewDidAppear turns it on again.
void VXSessionSetupViewController::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                                    const IndexPath& p) {
  hideHintBubbles();
  selectedSection_ = p.row;
  VXActivityServices::setDrawerSlidingEnabled(false);
  auto* nav = navigationController();
  auto params = setupStartParameters();
  switch (p.row) {
    case 0: {
      auto chooser = std::make_shared<VXSportTypeChooserViewController>();
      chooser->setTitle(activityLocalized("Activity Type"));
      chooser->setDelegate(std::static_pointer_cast<VXSportTypeChooserViewControllerDelegate>(
          sharedAs<VXSessionSetupViewController>()));
      if (nav)
        nav->pushViewController(chooser, true);
      break;
    }
    case 1:
      // While a challenge is loading the row acts as its close button: the notification goes out
      // with no workout attached, and no chooser opens.
      if (params && params->value(kStartKeyIsLoadingGhostRun)) {
        notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                            kNotifySessionStartParameterWorkoutSelected);
      } else if (auto storyboard = Storyboard::storyboardWithName("WorkoutStoryboard")) {
        if (auto workouts = storyboard->instantiateInitialViewController(); workouts && nav)
          nav->pushViewController(workouts, true);
      } else {
        VXActivityLogInfo("workout chooser: not available");
      }
      break;
    case 2:
      if (!performSegueWithIdentifier("OpenSetupMusic", sharedAs<VXSessionSetupViewController>()))
        VXActivityLogInfo("music set-up: not available");
      break;
    case 3: {
      // The chosen route's id goes to the chooser, or no value when there is none.
      auto route = params ? params->value(kStartKeySelectedRoute) : nullptr;
      auto chooser = std::make_shared<VXRouteChooserViewController>(
          route ? std::optional<std::string>(route->globalRouteId()) : std::nullopt);
      chooser->setDelegate(std::static_pointer_cast<VXRouteChooserDelegate>(
          sharedAs<VXSessionSetupViewController>()));
      if (nav)
        nav->pushViewController(chooser, true);
      VXAnalyticsTracking::tagScreen("Routes - Activity Route");
      break;
    }
    case 4:
      if (auto storyboard = Storyboard::storyboardWithName("VXSettingsStoryboard")) {
        if (auto hr = storyboard->instantiateViewControllerWithIdentifier(
                "VXSettingsHeartRateViewController");
            hr && nav)
          nav->pushViewController(hr, true);
      } else {
        VXActivityLogInfo("heart-rate settings: not available");
      }
      break;
    default:
      break;
  }
  table.deselectRowAtIndexPath(p, true);
}

// Stores the choice in the settings, from which row 0 takes its text and icon, and queues the
// reload of that row. The page keeps no copy of the sport type.
void VXSessionSetupViewController::sportTypeChooserViewControllerDidCloseWithSelectedSportType(
    VXSportTypeChooserViewController&,
    std::int64_t sportType) {
  if (auto* nav = navigationController())
    nav->popToRootViewControllerAnimated(true);
  VXSettings::settings()->set(settings::currentSportType, sportType);
  reloadRowsLater({0});
}

void VXSessionSetupViewController::routeChooserWantsToLogin() {
  // Opens the same app section as the log in button of the live tracking alert. The chooser is
  // then popped without animation, since the section change already moves the screen.
  if (auto shell = VXActivityServices::shell())
    shell->openAppSection(0, true, nullptr);
  if (auto* nav = navigationController())
    nav->popViewControllerAnimated(false);
}

// Shows the start button when the main page is about to come up and hides it for any other screen.
// On the way back its state is refreshed as well, because a choice made on the covered screen can
// change what it should show.
void VXSessionSetupViewController::navigationControllerWillShowViewController(NavigationController&,
                                                                              ViewController& vc,
                                                                              bool animated) {
  auto page = this->page();
  if (!page)
    return;
  // Exactly the page class: a subclass of it keeps the button hidden.
  if (vc.className() == "VXMainPageViewController") {
    page->setStartButtonVisible(true, animated);
    page->updateStartButton();
  } else {
    page->setStartButtonVisible(false, animated);
  }
}

void VXSessionSetupViewController::navigationControllerDidShowViewController(NavigationController&,
                                                                             ViewController& vc,
                                                                             bool animated) {
  // Sets the visibility again from the screen that did arrive, so the end state doesn't rest on
  // the earlier call alone.
  if (auto page = this->page())
    page->setStartButtonVisible(vc.className() == "VXMainPageViewController", animated);
}

// Notifications.

void VXSessionSetupViewController::notifySessionStartParametersChanged() {
  // Follows a challenge through its loading. The first change with the loading mark set reloads
  // rows 1 to 3 and sets ghostRunWasLoading_ at the end. The next change finds that flag, selects
  // row 1 and schedules animateSelection, so the finished challenge grows in instead of just
  // appearing.
  if (auto page = this->page())
    page->updateStartButton();
  if (ghostRunWasLoading_) {
    selectedSection_ = 1;
    std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
    platform::RunLoop::main().performAfterDelay(this, "animateSelection", 0, [weak] {
      if (auto self = weak.lock())
        self->animateSelection(1);
    });
    ghostRunWasLoading_ = false;
  }
  // False right after the block above has set row 1, since a plain reload would compete with the
  // animation. It is also false while a chooser is open.
  if (selectedSection_ == kNoSection)
    reloadRowsLater({1, 2, 3});
  auto params = setupStartParameters();
  // Read last on purpose: the test above must see the state from the previous change, not from
  // this one.
  if (params && params->value(kStartKeyIsLoadingGhostRun))
    ghostRunWasLoading_ = true;
}

void VXSessionSetupViewController::notifySensorStatusChangedForSensor(
    const platform::Notification& n) {
  // Notifications that carry no sensor are ignored. Only connected and not connected lead to a
  // reload; other states leave the row alone. The kind of sensor isn't checked, which costs at
  // most an extra redraw, because fillRow asks the sensor module about heart rate itself.
  auto sensor = notifications::userObject(n).asObjectOf<VXSensor>();
  if (!sensor)
    return;
  const auto status = sensor->sensorStatus();
  if (status == VXSensorStatusConnected || status == VXSensorStatusNotConnected)
    reloadRowsLater({4});
}

void VXSessionSetupViewController::notifyHeartrateNewData() {
  // No check for a selected row is needed here: if row 4 is selected, the reload simply draws it
  // collapsed again.
  reloadRowsLater({4});
}

void VXSessionSetupViewController::notifyUserHasChanged() {
  // A new user can change both the toggles, through the login state, and the rows, so everything
  // is redrawn.
  updateButtonStates();
  if (auto table = tableView())
    table->reloadData();
}

void VXSessionSetupViewController::updateMusicCell() {
  // While a row is selected the reload is left out; if that row is the music row, animateSelection
  // reloads it on return.
  if (selectedSection_ == kNoSection)
    reloadRowsLater({2});
}

// Toggles.

double VXSessionSetupViewController::toggleColumnWidth(double viewWidth, bool showAutoPause) {
  // Splits the width left after 12 points on either side. A 320-point view gives 296 / 4 = 74 with
  // auto pause and 296 / 3 = about 98.7 without. In the second case the fourth column starts at 12
  // + 296 = 308 and its centred button lies wholly past the edge, so clipping hides it.
  return static_cast<float>((viewWidth - 24) / (showAutoPause ? 4 : 3));
}

bool VXSessionSetupViewController::showAutoPauseSetting() {
  // Needs both the setting that allows the feature and a device that supports it. Support for the
  // current sport type is a separate question, answered in updateButtonStates by greying the
  // toggle instead of hiding it.
  return VXSettings::settings()->get(settings::autoPauseAllowed) &&
         VXAutoPauseModule::isAutoPauseSupportedForCurrentDevice();
}

// Turns a colour into six lower-case hex digits for the image cache key. Parts are cut off, not
// rounded: 0.5 x 255 = 127.5 becomes 127, written 7f. Alpha isn't included, so colours that differ
// only in alpha give the same text. No colour, or one that can't be split into red, green and
// blue, gives no value.
std::optional<std::string> VXSessionSetupViewController::hexValuesFromUIColor(
    const std::optional<Color>& color) {
  if (!color)
    return std::nullopt;
  double r = 0, g = 0, b = 0, a = 0;
  if (!color->getRed(&r, &g, &b, &a))
    return std::nullopt;
  // Six digits and the closing zero need seven bytes. The masks keep each part to two digits even
  // for a component outside 0 to 1.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x",
                static_cast<unsigned>(static_cast<int>(r * 255)) & 0xff,
                static_cast<unsigned>(static_cast<int>(g * 255)) & 0xff,
                static_cast<unsigned>(static_cast<int>(b * 255)) & 0xff);
  return std::string(hex);
}

// Draws a ring with the icon in its middle, all in one colour, and keeps the picture for reuse.
// Each toggle redraw asks for two of these, so the cache saves drawing them anew on every settings
// change. A missing icon gives null and isn't stored, so the next call looks for it again.
std::shared_ptr<const platform::graphics::Image>
VXSessionSetupViewController::createImageWithIconName(const std::string& name, const Color& color) {
  const auto hex = hexValuesFromUIColor(color).value_or("");
  // The key has no size in it. Pictures drawn for one toggle side are reused until viewDidLoad
  // empties the cache, so code that changes the side later must empty it too.
  const std::string key = name + "+" + hex;
  if (auto it = buttonImagesCache_.find(key); it != buttonImagesCache_.end())
    return it->second;
  auto icon = platform::graphics::Image::imageNamed(name);
  if (!icon)
    return nullptr;
  double s = kSetupToggleSide;
  if (auto side = toggleButtonLiveTrackingWidthConstraint.lock())
    s = side->constant();
  platform::graphics::beginImageContextWithOptions(Size(s, s), false, 0);
  auto ctx = platform::graphics::currentContext();
  ctx->setBlendMode(platform::graphics::BlendMode::Color);
  ctx->setAlpha(1);
  ctx->setLineWidth(1);
  ctx->setStrokeColor(color);
  // Inset by 1 so that the stroke isn't cut at the edge: with a side of 50 the circle is 48 wide,
  // and half of the 1-point line reaches only to 0.5.
  ctx->strokeEllipseInRect(Rect(1, 1, s - 2, s - 2));
  auto app = activityAppSheet();
  const Size iconSize = app ? app->iconSizeSetupToggles() : Size(25, 25);
  // Centres the icon: with a side of 50 and a 25-point icon it starts at (50 - 25) x 0.5 = 12.5 in
  // both directions.
  icon->drawInRect(Rect((s - iconSize.width) * 0.5, (s - iconSize.height) * 0.5, iconSize.width,
                        iconSize.height));
  // From here on paint lands only where something has been drawn. The fill over the whole square
  // thus colours the icon's shape and the ring and leaves the rest transparent. It has to come
  // after both, or there would be nothing to colour.
  ctx->setBlendMode(platform::graphics::BlendMode::SourceIn);
  ctx->setFillColor(color);
  ctx->fillRect(Rect(0, 0, s, s));
  std::shared_ptr<const platform::graphics::Image> image =
      platform::graphics::imageFromCurrentImageContext();
  platform::graphics::endImageContext();
  buttonImagesCache_[key] = image;
  return image;
}

// Gives a toggle its two pictures, faded grey for off and tint for on. The enabled argument only
// picks a paler grey; the button still takes taps, which toggleButtonPressed needs to explain why
// auto pause can't be used.
void VXSessionSetupViewController::setupButton(Button& button,
                                               const std::string& imageName,
                                               bool selected,
                                               bool enabled) {
  auto sheet = activitySheet();
  const Color normal = (enabled ? activityColor(sheet->colorGrey(), Color::grayColor())
                                : activityColor(sheet->colorGreyLight(), Color::lightGrayColor()))
                           .withAlphaComponent(0.6);
  button.setImage(createImageWithIconName(imageName, normal), kControlStateNormal);
  button.setImage(createImageWithIconName(imageName, activityColor(sheet->tintColor())),
                  kControlStateSelected);
  button.setSelected(selected);
}

// Brings the toggles in line with the settings. The shown state can differ from the stored one:
// live tracking appears off while nobody is logged in, and auto pause appears off for a sport type
// without support, yet neither setting is changed. Once the condition is met again, the stored
// choice reappears.
void VXSessionSetupViewController::updateButtonStates() {
  auto settings = VXSettings::settings();
  if (showAutoPauseSetting())
    if (auto button = toggleButtonAutoPause.lock()) {
      if (VXAutoPauseModule::isAutoPauseSupportedForSportType(
              settings->get(settings::currentSportType)))
        setupButton(*button, "ic_auto_pause", settings->get(settings::autoPauseEnabled), true);
      else
        setupButton(*button, "ic_auto_pause", false, false);
    }
  if (auto button = toggleButtonLiveTracking.lock()) {
    auto users = VXUserModule::sharedModule();
    setupButton(
        *button, "ic_live_tracking",
        settings->get(settings::liveTrackingEnabled) && users && users->isCurrentUserLoggedIn());
  }
  if (auto button = toggleButtonVoiceFeedback.lock())
    setupButton(*button, "ic_voice_feedback", settings->get(settings::vfbEnabled));
  if (auto button = toggleButtonCountdown.lock())
    setupButton(*button, "ic_countdown", settings->get(settings::countdownOnStartEnabled));
}

// Flips what the button shows, not what the setting holds, and writes the result to the setting.
// If the switch is refused, on goes back to false or the method returns early, so button and info
// text match what was stored or left alone.
void VXSessionSetupViewController::toggleButtonPressed(Button& button) {
  bool on = !button.isSelected();
  auto settings = VXSettings::settings();
  switch (button.tag()) {
    case kToggleCountdown:
      settings->set(settings::countdownOnStartEnabled, on);
      break;
    case kToggleLiveTracking: {
      if (liveTrackingHint_)
        liveTrackingHint_->hideHintBubble();
      auto users = VXUserModule::sharedModule();
      auto user = users ? users->currentUser() : nullptr;
      // Without a suitable user the setting isn't touched. The alert offers the login, and with on
      // set to false the button stays off and the text below reports it as off.
      if (user && user->isGlobalUser()) {
        settings->set(settings::liveTrackingEnabled, on);
      } else {
        showLiveTrackingNotLoggedInAlertView();
        on = false;
      }
      break;
    }
    case kToggleVoice:
      settings->set(settings::vfbEnabled, on);
      break;
    case kToggleAutoPause:
      if (autoPauseHint_)
        autoPauseHint_->hideHintBubble();
      if (VXAutoPauseModule::isAutoPauseSupportedForSportType(
              settings->get(settings::currentSportType))) {
        settings->set(settings::autoPauseEnabled, on);
        // Reported for switching on and for switching off. Either one counts as having used the
        // feature, and the auto pause hint rule then no longer shows its bubble.
        VXRuleEngine::defaultEngine()->reportEvent(kSessionUsedAutoPause);
      } else {
        // The tip is made on first need and used again after that.
        if (!autoPauseNotAvailibleInfo_) {
          autoPauseNotAvailibleInfo_ = std::make_shared<VXPopTipView>(
              activityLocalized("Auto Pause is not available for this Sport Type"));
          autoPauseNotAvailibleInfo_->setBackgroundColor(
              Color::blackColor().withAlphaComponent(0.5));
          autoPauseNotAvailibleInfo_->setBorderWidth(0);
          autoPauseNotAvailibleInfo_->setTextColor(Color::whiteColor());
          autoPauseNotAvailibleInfo_->setHas3DStyle(false);
        }
        autoPauseNotAvailibleInfo_->presentPointingAtView(button, *view(), true);
        autoPauseNotAvailibleInfo_->autoDismissAnimated(true, 3.0);
        // Returns before the button is changed, so the toggle keeps its look and the tip takes the
        // place of the on or off text.
        return;
      }
      break;
    default:
      break;
  }
  button.setSelected(on);
  showToggleButtonInfoTextForFeature(button.tag(), on);
}

// Shows for a moment which feature was switched and how. The label fades out, gets the new text
// while invisible and fades in again; a timer then calls hideToggleButtonInfo.
void VXSessionSetupViewController::showToggleButtonInfoTextForFeature(std::int64_t tag, bool on) {
  if (toggleInfoTimer_) {
    // A timer left from an earlier tap would clear the new text too soon. Tapping a second toggle
    // after 2 s gives its text the full 3 s instead of the remaining one.
    toggleInfoTimer_->invalidate();
    toggleInfoTimer_.reset();
  }
  const char* name = setupToggleInfoName(tag);
  const std::string feature = name ? activityLocalized(name) : "";
  std::weak_ptr<Label> weakLabel = togglesLabel;
  const std::string text =
      fillSetupFormat(" %@: %@ ", {feature, activityLocalized(on ? "on" : "off")});
  View::animateWithDuration(
      kSetupInfoFade, 0, kAnimationOptionBeginFromCurrentState,
      [weakLabel] {
        if (auto label = weakLabel.lock())
          label->setAlpha(0);
      },
      [weakLabel, text](bool) {
        auto label = weakLabel.lock();
        if (!label)
          return;
        // The text changes in the completion, when the label is at alpha 0, so the swap isn't
        // seen. The animations hold the label weakly and stop quietly if it is gone.
        label->setText(text);
        View::animateWithDuration(kSetupInfoFade, 0, kAnimationOptionBeginFromCurrentState,
                                  [weakLabel] {
                                    if (auto l = weakLabel.lock())
                                      l->setAlpha(1.0);
                                  });
      });
  // The run loop keeps the page until the timer fires, as a target would be kept.
  auto self = sharedAs<VXSessionSetupViewController>();
  toggleInfoTimer_ = platform::RunLoop::main().scheduleTimer(
      kSetupInfoDuration, false, [self](platform::Timer&) { self->hideToggleButtonInfo(); });
}

// The counterpart to the info text: fades out, empties the label and sets the alpha back to 1, so
// that the label is visible again for its next text. Dropping the timer here also releases its
// hold on the page.
void VXSessionSetupViewController::hideToggleButtonInfo() {
  if (toggleInfoTimer_) {
    toggleInfoTimer_->invalidate();
    toggleInfoTimer_.reset();
  }
  std::weak_ptr<Label> weakLabel = togglesLabel;
  View::animateWithDuration(
      kSetupInfoFade, 0, kAnimationOptionBeginFromCurrentState,
      [weakLabel] {
        if (auto label = weakLabel.lock())
          label->setAlpha(0);
      },
      [weakLabel](bool) {
        auto label = weakLabel.lock();
        if (!label)
          return;
        label->setText("");
        View::animateWithDuration(kSetupInfoFade, 0, kAnimationOptionBeginFromCurrentState,
                                  [weakLabel] {
                                    if (auto l = weakLabel.lock())
                                      l->setAlpha(1.0);
                                  });
      });
}

void VXSessionSetupViewController::showLiveTrackingNotLoggedInAlertView() {
  // The page is the delegate, so the answer arrives in alertViewDidDismissWithButtonIndex. Cancel
  // and log in are told apart there by index, which makes the order of the buttons matter.
  auto alert = AlertView::create(
      activityLocalized("Log in for LIVE Tracking"),
      activityLocalized("If you'd like to use LIVE Tracking, we need you to log in!"),
      std::static_pointer_cast<AlertViewDelegate>(sharedAs<VXSessionSetupViewController>()),
      activityLocalized("Cancel"), {activityLocalized("Log in")});
  alert->show();
}

void VXSessionSetupViewController::alertViewDidDismissWithButtonIndex(AlertView&, int index) {
  // Index 1 is the log in button, the first after cancel. Any other index closes the alert without
  // further effect.
  if (index == 1)
    if (auto shell = VXActivityServices::shell())
      shell->openAppSection(0, true, nullptr);
}

// Hints.

void VXSessionSetupViewController::setupRulez() {
  // Registers the hint rules under the screen's name, tied to the event of this screen being
  // shown. A rule has a condition and an action: the first decides from the counted events whether
  // a hint is due, the second shows it. The page and the engine are captured weakly, because the
  // engine holds the rules and a strong reference back would keep both alive.
  auto engine = VXRuleEngine::defaultEngine();
  const std::string event = VXRuleEngine::eventIdentifierForScreen(kScreenName);
  const std::string screen = kScreenName;
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  std::weak_ptr<VXRuleEngine> weakEngine = engine;
  std::vector<std::shared_ptr<VXBaseRule>> rules;
  // Decided once at load from the sport type at that time. Choosing another type later neither
  // adds nor removes this rule.
  if (VXAutoPauseModule::isAutoPauseSupportedForSportType(
          VXSettings::settings()->get(settings::currentSportType)))
    rules.push_back(VXHitRule::hitRuleWithName(
        screen + ".autoPauseHint",
        "Show auto pasue hint if after 10 resumed sessions auto pause has never been used.", event,
        1,
        [weakEngine](const auto&) {
          auto e = weakEngine.lock();
          // More than 9 means from the tenth resumed session on, provided the auto pause toggle
          // has never been used.
          return e && e->hitCountOfEvent(kSessionResumedEvent) > 9 &&
                 !e->didEventEverOccur(kSessionUsedAutoPause);
        },
        [weak](const auto&, const auto&) {
          if (auto self = weak.lock())
            self->showAutoPauseHint();
        }));
  rules.push_back(VXHitRule::hitRuleWithName(
      screen + ".liveTrackingHint",
      "Show live tracking hint 2nd time session setup opens if no livetracking used yet.", event, 2,
      [weakEngine](const auto&) {
        auto e = weakEngine.lock();
        // One session started with live tracking ends this hint for good. Before that it is due
        // when the setting is off or when nobody is logged in, since the setting alone has no
        // effect without a login.
        if (!e || e->didEventEverOccur(kSessionStartedWithLiveTrackingEvent))
          return false;
        auto users = VXUserModule::sharedModule();
        return !VXSettings::settings()->get(settings::liveTrackingEnabled) || !users ||
               !users->isCurrentUserLoggedIn();
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showLiveTrackingHint();
      }));
  engine->addRulesFromArray(rules, kScreenName);
}

// Shared by both hints: finds the toggle, translates its frame and puts a bubble there. If the
// button or the strip is gone, no hint is shown.
void VXSessionSetupViewController::showHint(bool autoPause) {
  auto button = (autoPause ? toggleButtonAutoPause : toggleButtonLiveTracking).lock();
  auto toggles = toggleContainerView.lock();
  if (!button || !toggles)
    return;
  // The button's rectangle is expressed in the view of the navigation controller around the main
  // page. The target stays null when there is no page or it has no navigation controller.
  View* target = nullptr;
  if (auto page = this->page())
    if (auto* nav = page->navigationController())
      target = nav->view().get();
  Rect rect = button->convertRectToView(button->bounds(), target);
  auto bubble =
      autoPause
          ? VXHintBubble::initWithRectInWindow(
                rect, activityLocalized("Try Auto Pause"),
                activityLocalized("No more manual pauses! Use this feature so your app "
                                  "stops whenever you do."),
                true, false)
          : VXHintBubble::initWithRectInWindow(
                rect, activityLocalized("LIVE Tracking"),
                activityLocalized("Use LIVE Tracking and receive cheers from friends & fans!"),
                true, false);
  // hintBubbleDismissedOnTap uses this number to know which member to clear: 1 for auto pause, 2
  // for live tracking.
  bubble->setTag(autoPause ? 1 : 2);
  (autoPause ? autoPauseHint_ : liveTrackingHint_) = bubble;
  bubble->delegate =
      std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXSessionSetupViewController>());
  // The bubble is fully set up, with tag, member and delegate, before it is registered and shown,
  // so a dismissal finds everything in place. The registration is undone in
  // hintBubbleDismissedOnTap.
  VXOverlayManager::sharedInstance()->registerOverlay(bubble);
  bubble->showHintBubble();
}

void VXSessionSetupViewController::showAutoPauseHint() {
  showHint(true);
}
void VXSessionSetupViewController::showLiveTrackingHint() {
  showHint(false);
}

// Asks the bubbles to hide but keeps the members; those are cleared in hintBubbleDismissedOnTap.
// With no bubble made, nothing happens.
void VXSessionSetupViewController::hideHintBubbles() {
  if (autoPauseHint_)
    autoPauseHint_->hideHintBubble();
  if (liveTrackingHint_)
    liveTrackingHint_->hideHintBubble();
}

void VXSessionSetupViewController::hintBubbleDismissedOnTap(VXHintBubble& bubble, bool) {
  // The overlay entry goes first and the member last. The member may be the remaining owner of the
  // bubble, whose tag is still read below.
  VXOverlayManager::sharedInstance()->unregisterOverlay(bubble.sharedAs<VXHintBubble>());
  if (bubble.tag() == 2)
    liveTrackingHint_.reset();
  else if (bubble.tag() == 1)
    autoPauseHint_.reset();
}
