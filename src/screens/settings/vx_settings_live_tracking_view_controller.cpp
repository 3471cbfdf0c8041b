/*
 * Shows two switches, each in its own section with an explanatory note as the footer, and writes
 * both to the settings store when one is flipped. viewDidLoad builds the rows, the labels and
 * their texts in that order, then measures the notes, because the footer heights come from those
 * measurements. A layout pass with a new table width measures again and reloads. A flipped switch
 * is traced from the control to its row model and from there to the store. The button in the first
 * footer draws a random number and posts a cheer notification.
 */
#include "src/screens/settings/vx_settings_live_tracking_view_controller.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/voice/vx_voice_notifications.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

constexpr double kLiveSampleButtonSize = 50;

std::mutex& liveRandomMutex() {
  static std::mutex m;
  return m;
}

// Kept inside a function so that it is built on first use; it is read and replaced under
// liveRandomMutex. While it is empty, randomBetweenMin uses its own engine.
VXSettingsLiveTrackingViewController::RandomSource& liveRandomSource() {
  static VXSettingsLiveTrackingViewController::RandomSource source;
  return source;
}

}  // namespace

void VXSettingsLiveTrackingViewController::setRandomSource(RandomSource source) {
  std::lock_guard lock(liveRandomMutex());
  liveRandomSource() = std::move(source);
}

// Returns a number from min to max, both ends included, by taking the draw modulo the size of the
// range. With min 0, max 5 and a draw of 17 the range has 6 values, and 17 % 6 gives 5. min must
// not exceed max.
std::uint32_t VXSettingsLiveTrackingViewController::randomBetweenMin(std::uint32_t min,
                                                                     std::uint32_t max) {
  std::uint32_t draw = 0;
  {
    std::lock_guard lock(liveRandomMutex());
    // The source runs while the lock is held, so it must not call setRandomSource or
    // randomBetweenMin itself; the mutex is not recursive.
    if (liveRandomSource()) {
      draw = liveRandomSource()();
    } else {
      // Seeded once and then shared by later calls, so drawing from it needs the lock too.
      static std::mt19937 engine{std::random_device{}()};
      draw = static_cast<std::uint32_t>(engine());
    }
  }
  return min + draw % (max - min + 1);
}

void VXSettingsLiveTrackingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_live_tracking"));
  // The table has to be set before initialize, which registers the switch cell on it.
  setTableView(VXMakeSettingsTable(*view()));
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  // Measuring needs the fonts from styleUI and the texts from localizeUI, so it comes after both.
  measureLabels();
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsLiveTrackingViewController>());
}

void VXSettingsLiveTrackingViewController::initialize() {
  tableView()->registerNibForCellReuseIdentifier("VXLabelSwitchCell", "VXLabelSwitchCell");
  cheeringCell = VXSettingsCell::initWithType(3);
  sharingCell = VXSettingsCell::initWithType(3);
  // One section per option, so that each note can be the footer right under its switch.
  tableCells = {{cheeringCell}, {sharingCell}};
}

void VXSettingsLiveTrackingViewController::initializeUI() {
  tableView()->setBounces(false);
  cheeringLabel = std::make_shared<platform::ui::Label>();
  sharingLabel = std::make_shared<platform::ui::Label>();
  auto store = VXSettings::settings();
  cheeringCell->switchOn = store->get(settings::liveTrackingCheeringEnabled);
  sharingCell->switchOn = store->get(settings::liveTrackingShareToSocialNetworks);
}

void VXSettingsLiveTrackingViewController::styleUI() {
  styleTableView();
  for (const auto& label : {cheeringLabel, sharingLabel}) {
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::graphics::LineBreakMode::WordWrap);
    setStyleSheetFont(*label, VXStyleSheet::globalStyleSheet()->fontSubline());
  }
}

void VXSettingsLiveTrackingViewController::localizeUI() {
  setTitle(VXSettingsLocalized("LIVE Tracking"));
  cheeringCell->title = VXSettingsLocalized("Allow Cheering");
  sharingCell->title = VXSettingsLocalized("Share on Social Networks");
  cheeringLabel->setText(VXSettingsLocalized(
      "Friends can cheer you on during a LIVE Tracking activity by liking your activity post on "
      "Facebook or by sending cheers from the Kestravon web portal."));
  sharingLabel->setText(VXSettingsLocalized(
      "Enable if you want to post your LIVE Tracking activity starts to social networks."));
}

void VXSettingsLiveTrackingViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  // The view gets its real width only when shown; the notes follow it once.
  if (auto table = tableView(); table && table->bounds().size.width != measuredWidth_) {
    // This also stores the new width, so a further layout pass at the same width does not measure
    // and reload again.
    measureLabels();
    table->reloadData();
  }
}

void VXSettingsLiveTrackingViewController::measureLabels() {
  const double width = tableView()->bounds().size.width;
  measuredWidth_ = width;
  // The notes wrap at the width their footer will give them, and the height of 1e6 leaves the
  // number of lines open. In a table 320 wide the cheering note gets 320 - 30 - 50 = 240 and the
  // sharing note 320 - 30 = 290. The max keeps the width from going negative while the table has
  // none.
  cheeringLabelRequiredHeight = static_cast<float>(
      cheeringLabel->sizeThatFits({std::max(0.0, width - 30 - kLiveSampleButtonSize), 1e6}).height);
  sharingLabelRequiredHeight =
      static_cast<float>(sharingLabel->sizeThatFits({std::max(0.0, width - 30), 1e6}).height);
}

double VXSettingsLiveTrackingViewController::footerHeightForSection(int section) const {
  const double label = section == 0 ? cheeringLabelRequiredHeight : sharingLabelRequiredHeight;
  // The 20 is the margin of 10 above and below the note. A note 36 high gives 56; one 18 high
  // would give 38 and is raised to 44.
  return std::max(44.0, label + 20);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsLiveTrackingViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                     const IndexPath& indexPath) {
  auto cell = VXSettingsSwitchCell(table, indexPath);
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  if (auto model = VXSettingsRowAt(tableCells, indexPath))
    cell->updateWithModel(*model);
  if (auto toggle = cell->enabledSwitch.lock())
    VXSettingsOnValueChanged(*toggle, sharedAs<VXSettingsLiveTrackingViewController>(),
                             &VXSettingsLiveTrackingViewController::switchValueChanged);
  return cell;
}

std::optional<double> VXSettingsLiveTrackingViewController::tableViewHeightForHeaderInSection(
    TableView&,
    int section) {
  return VXSettingsHeaderHeight(section);
}

std::optional<double> VXSettingsLiveTrackingViewController::tableViewHeightForFooterInSection(
    TableView&,
    int section) {
  return footerHeightForSection(section);
}

std::shared_ptr<platform::ui::View>
VXSettingsLiveTrackingViewController::tableViewViewForFooterInSection(TableView& table,
                                                                      int section) {
  const double width = table.bounds().size.width;
  const double height = footerHeightForSection(section);
  auto footer = std::make_shared<platform::ui::View>(Rect(0, 0, width, height));
  if (section == 0) {
    // The note ends where the button begins: at width 320 it spans 15 to 15 + 240 = 255, and the
    // button starts at 320 - 50 - 15 = 255.
    cheeringLabel->setFrame(
        Rect(15, 10, width - 30 - kLiveSampleButtonSize, cheeringLabelRequiredHeight));
    footer->addSubview(cheeringLabel);
    auto button = std::make_shared<platform::ui::Button>(
        Rect(width - kLiveSampleButtonSize - 15, (height - kLiveSampleButtonSize) / 2,
             kLiveSampleButtonSize, kLiveSampleButtonSize));
    if (auto image = platform::graphics::Image::imageNamed("ic_sound_on")) {
      const auto tint = VXStyleSheet::globalStyleSheet()->tintColor();
      button->setImage(tint ? colorWith(*image, *tint) : image, platform::ui::kControlStateNormal);
    }
    // An image alone: the label says what it does.
    button->setAccessibilityLabel(VXSettingsLocalized("Play a Sample Cheer"));
    // The button's handler holds the controller weakly, so a footer still in use does not keep the
    // screen alive.
    std::weak_ptr<VXSettingsLiveTrackingViewController> weak =
        sharedAs<VXSettingsLiveTrackingViewController>();
    button->addTarget(
        [weak](auto&, auto*) {
          if (auto self = weak.lock())
            self->playDemoCheering();
        },
        platform::ui::kControlEventTouchUpInside);
    footer->addSubview(button);
  } else {
    sharingLabel->setFrame(Rect(15, 10, width - 30, sharingLabelRequiredHeight));
    footer->addSubview(sharingLabel);
  }
  return footer;
}

void VXSettingsLiveTrackingViewController::switchValueChanged(const platform::ui::View& control) {
  auto table = tableView();
  if (!table)
    return;
  auto indexPath = VXSettingsIndexPathOfControl(*table, control);
  auto model = indexPath ? VXSettingsRowAt(tableCells, *indexPath) : nullptr;
  if (!model)
    return;
  // The model is flipped rather than read from the control, so this relies on the two having
  // agreed before the tap.
  model->switchOn = !model->switchOn;
  saveSwitchChanges();
}

void VXSettingsLiveTrackingViewController::saveSwitchChanges() {
  auto store = VXSettings::settings();
  // Both options are written whichever one changed; the other just writes back what its row holds.
  store->set(settings::liveTrackingCheeringEnabled, cheeringCell->switchOn);
  store->set(settings::liveTrackingShareToSocialNetworks, sharingCell->switchOn);
}

void VXSettingsLiveTrackingViewController::playDemoCheering() {
  // Both ends count, so the posted name is one of six, cheering0 to cheering5.
  const std::uint32_t n = randomBetweenMin(0, 5);
  platform::Dictionary info;
  info["userObject"] = platform::Value("cheering" + std::to_string(n));
  platform::NotificationCenter::defaultCenter().post(kNotifyVoiceFeedbackTextWithObject,
                                                     sharedAs<platform::Object>(),
                                                     platform::Value(std::move(info)));
}

void VXSettingsLiveTrackingViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}
