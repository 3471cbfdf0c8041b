/*
 * Shows the zones as coloured table rows, one section each, with the speed or pace that parts two
 * zones on a label over the line between them. Tapping a zone opens a picker as an extra section
 * directly below it, so later section numbers shift by one and are mapped back by zoneOfSection. A
 * picked value is stored through VXIntervalZoneBounds, and only sections whose label text changed
 * are reloaded. Labels and pickers are filled from the settings, so a setting has to be written
 * before the table reloads.
 */
#include "src/screens/training/vx_interval_zones_setting_view_controller.h"
#include "src/screens/training/vx_interval_zone_bounds.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/coredata/predicate.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/text.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_screens.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;
using platform::ui::View;

namespace {

// A section with a hidden row at the top, the five zones, and a last section whose footer holds
// the pace or speed switch. An open picker makes it eight.
constexpr int kZoneSectionCount = 7;
constexpr double kFooterLineHeight = 1;
// The least width; footerViewForIntervalZone takes more when the measured text needs it.
constexpr double kBoundLabelWidth = 60;
constexpr double kBoundLabelHeight = 25;
constexpr double kBoundLabelRight = 10;
constexpr double kSwitchMinWidth = 200;
constexpr const char* kIntervalLabelCellIdentifier = "kIntervalLabelCellIdentifier";

// The outermost zones, 1 and 5, share one grey. A number outside 1 to 5 has no colour, and callers
// choose the fallback.
std::optional<Color> zoneColor(int zone) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  switch (zone) {
    case 1:
    case 5:
      return sheet->colorGreyLight();
    case 2:
      return sheet->colorRed();
    case 3:
      return sheet->colorOrange();
    case 4:
      return sheet->colorGreenLight();
    default:
      return std::nullopt;
  }
}

const char* zoneTitleKey(int zone) {
  // The empty first entry lets the zone number index the array directly.
  static const char* keys[] = {"", "Too fast", "Fast", "Normal", "Slow", "Too slow"};
  return zone >= 1 && zone <= 5 ? keys[zone] : "";
}

}  // namespace

VXIntervalZonesSettingViewController::~VXIntervalZonesSettingViewController() = default;

void VXIntervalZonesSettingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  setTableView(table);
  VXLabelCell::registerCells(*table);
  // Zone rows are dequeued under this identifier, so it must be registered before the table asks
  // for cells.
  table->registerNibForCellReuseIdentifier("VXLabelCell", kIntervalLabelCellIdentifier);
  table->registerClassForCellReuseIdentifier<VXPacePickerCell>(VXPacePickerCell::cellIdentifier());
  table->registerClassForCellReuseIdentifier<VXSpeedPickerCell>(
      VXSpeedPickerCell::cellIdentifier());
  // Needs the table to be set already, because it also applies the insets for the closed state.
  setIsPickerVisible(false);
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  speedFormatter_ = std::make_shared<VXSpeedFormatter>(1, metric, true);
  paceFormatter_ = std::make_shared<VXPaceFormatter>(0, metric);
  // The button belongs to this controller's navigation item, so a strong capture in its handler
  // would form a cycle and keep the controller alive.
  std::weak_ptr<VXIntervalZonesSettingViewController> weak =
      sharedAs<VXIntervalZonesSettingViewController>();
  navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      VXTrainingLocalized("Reset"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto s = weak.lock())
          s->resetIntervalZones();
      }));
  // Zero in both dimensions means not measured yet; the first bound label built afterwards fills
  // it in.
  valueLabelSize_ = {0, 0};
  voiceCoachSettingCell = VXSettingsCell::initWithType(1);
  voiceCoachSettingCell->switchOn =
      VXSettings::settings()->get(settings::vfbSayWorkoutIntervalTargets);
  setTitle(VXTrainingLocalized("Interval Zones"));
  styleTableView();
  // Attached after the formatters exist, since the footers ask for label text and a missing speed
  // formatter gives an empty string.
  table->setDataSource(weak);
  table->setDelegate(weak);
}

// Changes the flag, insets and scrolling only. Callers set pickerIndex_ themselves and then
// reload, because the number of sections changes with the flag. Before there is a table, just the
// flag is kept.
void VXIntervalZonesSettingViewController::setIsPickerVisible(bool visible) {
  isPickerVisible_ = visible;
  auto table = tableView();
  if (!table)
    return;
  auto inset = table->contentInset();
  inset.top = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(10);
  // The negative inset takes the height of the last footer out of the scrollable extent while no
  // picker is open. With a picker the inset is 0 and scrolling is off.
  inset.bottom = visible ? 0 : -kSwitchFooterHeight;
  if (table->contentInset() != inset)
    table->setContentInset(inset);
  table->setScrollEnabled(!visible);
}

// Takes a bound number from 1 to 4, which is also the number of the zone above that bound. The
// stored m/s value goes through the speed formatter or becomes a pace string, depending on the
// intensity setting; other numbers are shown as speed 0.
std::string VXIntervalZonesSettingViewController::labelTextForIntervalZone(int zone) {
  const float speed = VXIntervalZoneBounds::storedBound(zone);
  if (VXSettings::settings()->get(settings::intervalIntensityTargetIsSpeed))
    return speedFormatter_
               ? speedFormatter_->stringForObjectValue(platform::Value(speed)).value_or("")
               : std::string();
  return VXUnitConverter::meterPerSecondToPaceString(
      speed, VXSettings::settings()->get(settings::isMetric));
}

std::shared_ptr<View> VXIntervalZonesSettingViewController::footerViewForIntervalZone(int zone) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double width = view()->bounds().size.width;
  auto footer = std::make_shared<View>(Rect(0, 0, width, kFooterLineHeight));
  footer->setBackgroundColor(sheet->colorWhite().value_or(Color::whiteColor()));
  // The label is 25 high on a footer 1 high, so it has to be drawn beyond the footer's bounds,
  // over the rows above and below.
  footer->setClipsToBounds(false);
  auto label =
      std::make_shared<platform::ui::Label>(Rect(0, 0, kBoundLabelWidth, kBoundLabelHeight));
  label->setBackgroundColor(sheet->colorWhite().value_or(Color::whiteColor()));
  label->layer()->setCornerRadius(4);
  label->setClipsToBounds(true);
  setStyleSheetFont(*label, sheet->fontSubline());
  if (auto grey = sheet->colorGreyDark())
    label->setTextColor(*grey);
  label->setTextAlignment(platform::ui::TextAlignment::Center);
  label->setText(labelTextForIntervalZone(zone));
  // Measured once and reused, so the bound labels share one width and line up. The text gets 5
  // points of room: a text width of 58 gives 63, while 50 keeps the minimum of 60.
  if (valueLabelSize_.width == 0 && valueLabelSize_.height == 0) {
    auto size = label->frame().size;
    const double textWidth = label->intrinsicContentSize().width;
    if (textWidth + 5 > kBoundLabelWidth)
      size.width = textWidth + 5;
    valueLabelSize_ = size;
  }
  // Centres the label on the line: at height 25 its y is 0.5 - 12.5 = -12. In a footer 320 wide, a
  // label 60 wide starts at x = 250.
  label->setFrame(Rect(width - kBoundLabelRight - valueLabelSize_.width,
                       kFooterLineHeight / 2 - valueLabelSize_.height / 2, valueLabelSize_.width,
                       valueLabelSize_.height));
  label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin);
  footer->addSubview(label);
  return footer;
}

// Takes the open picker out of the count. With the picker at section 3, sections 1 and 2 are zones
// 1 and 2, section 3 gives 0, and sections 4 to 6 are zones 3 to 5.
int VXIntervalZonesSettingViewController::zoneOfSection(int section) const {
  if (isPickerVisible_ && pickerIndex_ > 0) {
    if (section == pickerIndex_)
      return 0;
    if (section > pickerIndex_)
      --section;
  }
  return section >= 1 && section <= 5 ? section : 0;
}

int VXIntervalZonesSettingViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return kZoneSectionCount + (isPickerVisible_ ? 1 : 0);
}

std::shared_ptr<platform::ui::TableViewCell>
VXIntervalZonesSettingViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                     const IndexPath& indexPath) {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  if (isPickerVisible_ && indexPath.section == pickerIndex_) {
    // The picker sits one section below its zone, so the bound it edits is its section number less
    // one.
    const int zone = pickerIndex_ - 1;
    const float unit = VXIntervalZoneBounds::unitSpeed(metric);
    // 50 km/h counted in the user's unit: 50, or about 31.07 for miles.
    const float e = metric ? 50.0f : VXUnitConverter::meterToMiles(50000.0f);
    // The limits step by one unit per bound to leave room for pushed neighbours. In km/h, bound 1
    // runs from 5 to 50 and bound 4 from 2 to 47; setting bound 4 to 47 pushes the others to at
    // most 48, 49 and 50 if they were within their limits.
    const float fastest = (e + 2 - static_cast<float>(pickerIndex_)) * unit;
    const float slowest = (7 - static_cast<float>(pickerIndex_)) * unit;
    std::weak_ptr<VXBasePickerViewDelegate> delegate =
        std::dynamic_pointer_cast<VXBasePickerViewDelegate>(
            sharedAs<VXIntervalZonesSettingViewController>());
    std::shared_ptr<platform::ui::TableViewCell> cell;
    if (VXSettings::settings()->get(settings::intervalIntensityTargetIsSpeed)) {
      auto speed = std::dynamic_pointer_cast<VXSpeedPickerCell>(
          table.dequeueReusableCellWithIdentifier(VXSpeedPickerCell::cellIdentifier(), indexPath));
      if (auto p = speed ? speed->typedPickerView() : nullptr) {
        p->setDelegate(delegate);
        p->setIsMetric(metric);
        p->setMinValue(slowest);
        p->setMaxValue(fastest);
        p->setCurrentValue(VXIntervalZoneBounds::storedBound(zone));
      }
      cell = speed;
    } else {
      auto pace = std::dynamic_pointer_cast<VXPacePickerCell>(
          table.dequeueReusableCellWithIdentifier(VXPacePickerCell::cellIdentifier(), indexPath));
      if (auto p = pace ? pace->typedPickerView() : nullptr) {
        p->setDelegate(delegate);
        p->setIsMetric(metric);
        // The limits change places against the speed picker: the values are still speeds, but the
        // fastest speed is the shortest pace.
        p->setMinValue(fastest);
        p->setSecondsStepSize(1);
        p->setMaxValue(slowest);
        p->setCurrentValue(VXIntervalZoneBounds::storedBound(zone));
      }
      cell = pace;
    }
    // A failed dequeue or cast still has to yield a cell, so a blank one is returned.
    if (!cell)
      return std::make_shared<platform::ui::TableViewCell>();
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    cell->setClipsToBounds(true);
    return cell;
  }
  const int zone = zoneOfSection(indexPath.section);
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(
      table.dequeueReusableCellWithIdentifier(kIntervalLabelCellIdentifier, indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  VXSettingsCell model(0);
  if (zone > 0)
    model.title = VXTrainingLocalized(zoneTitleKey(zone));
  cell->updateWithModel(model);
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto title = cell->titleLabel()) {
    setStyleSheetFont(*title, sheet->tableCellLabelFont());
    // White where it reads on the zone's colour, else dark (grey, yellow, green zones).
    const auto ground = zone > 0 ? zoneColor(zone) : sheet->colorWhite();
    title->setTextColor(VXStyleTextColorOn(ground.value_or(Color::whiteColor())));
  }
  // Set on each pass, because a reused cell may still carry another zone's colour.
  cell->setBackgroundColor(zone > 0 ? zoneColor(zone) : sheet->colorWhite());
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  return cell;
}

std::optional<double> VXIntervalZonesSettingViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  if (isPickerVisible_ && indexPath.section == pickerIndex_)
    return kPickerRowHeight;
  // The first and last sections have one row like the others; zero height hides it and leaves just
  // their footers.
  if (zoneOfSection(indexPath.section) == 0)
    return 0;
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
}

std::optional<double> VXIntervalZonesSettingViewController::tableViewHeightForFooterInSection(
    platform::ui::TableView& table,
    int section) {
  // The last section is counted afresh, since it is number 6 without a picker and 7 with one.
  return section == numberOfSectionsInTableView(table) - 1 ? kSwitchFooterHeight
                                                           : kFooterLineHeight;
}

std::shared_ptr<View> VXIntervalZonesSettingViewController::tableViewViewForFooterInSection(
    platform::ui::TableView& table,
    int section) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double width = table.bounds().size.width;
  if (section == numberOfSectionsInTableView(table) - 1) {
    auto footer = std::make_shared<View>(Rect(0, 0, width, kSwitchFooterHeight));
    // The order matters: index 0 is pace and index 1 speed, both for the selection below and in
    // onIntensityTargetBaseChanged.
    auto segment = std::make_shared<platform::ui::SegmentedControl>(
        std::vector<std::string>{VXTrainingLocalized("Pace"), VXTrainingLocalized("Speed")});
    segment->setSelectedSegmentIndex(
        VXSettings::settings()->get(settings::intervalIntensityTargetIsSpeed) ? 1 : 0);
    const double w = std::max(kSwitchMinWidth, segment->intrinsicContentSize().width);
    segment->setFrame(Rect((width - w) / 2, (kSwitchFooterHeight - 29) / 2, w, 29));
    segment->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                                 platform::ui::kAutoresizingFlexibleRightMargin);
    if (auto tint = sheet->tintColor())
      segment->setTintColor(*tint);
    // The control sits in this controller's own view tree, so its handler holds the controller
    // weakly.
    std::weak_ptr<VXIntervalZonesSettingViewController> weak =
        sharedAs<VXIntervalZonesSettingViewController>();
    segment->addTarget(
        [weak](platform::ui::Control& control, const platform::ui::Event*) {
          auto self = weak.lock();
          auto* s = dynamic_cast<platform::ui::SegmentedControl*>(&control);
          if (self && s)
            self->onIntensityTargetBaseChanged(s->selectedSegmentIndex());
        },
        platform::ui::kControlEventValueChanged);
    footer->addSubview(segment);
    return footer;
  }
  // Zone 5 has no bound beneath it, so it gets the plain line, as do the picker and the first
  // section.
  const int zone = isPickerVisible_ && section == pickerIndex_ ? 0 : zoneOfSection(section);
  if (zone >= 1 && zone <= 4)
    return footerViewForIntervalZone(zone);
  auto footer = std::make_shared<View>(Rect(0, 0, width, kFooterLineHeight));
  footer->setBackgroundColor(sheet->colorWhite());
  return footer;
}

// Opens the picker below a tapped zone, or moves it there from another zone. Tapping the zone
// right above the open picker closes it, and so does tapping zone 5, which has no bound to edit.
void VXIntervalZonesSettingViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (isPickerVisible_ && indexPath.section == pickerIndex_)
    return;
  const int zone = zoneOfSection(indexPath.section);
  const bool pickerBelow = isPickerVisible_ && pickerIndex_ == indexPath.section + 1;
  if (zone >= 1 && zone <= 4 && !pickerBelow) {
    // zone was worked out with the old pickerIndex_, so a move lands correctly: with the picker at
    // section 2, a tap on section 4 means zone 3, and the picker goes to section 4.
    pickerIndex_ = zone + 1;
    setIsPickerVisible(true);
    table.reloadData();
  } else if (isPickerVisible_) {
    setIsPickerVisible(false);
    pickerIndex_ = 0;
    table.reloadData();
  }
}

void VXIntervalZonesSettingViewController::pickerViewDidChangeCurrentValue(VXBasePickerView&,
                                                                           double value,
                                                                           int) {
  // Index 2 belongs to bound 1, so a smaller index has no bound to edit.
  if (!isPickerVisible_ || pickerIndex_ < 2)
    return;
  // One edit can push several bounds, so all four texts are kept for comparison. Comparing text
  // instead of speed avoids reloads for changes that rounding hides.
  std::vector<std::string> before;
  for (int z = 1; z <= 4; ++z)
    before.push_back(labelTextForIntervalZone(z));
  VXIntervalZoneBounds::update(pickerIndex_ - 1, static_cast<float>(value));
  // The rows whose bound labels changed; sections below the picker sit one further down.
  platform::ui::IndexSet sections;
  // With the picker at section 3, bounds 1 and 2 map to sections 1 and 2, and bounds 3 and 4 to
  // sections 4 and 5. The picker's own section never gets into the set, so it is not reloaded
  // while the user turns it.
  for (int z = 1; z <= 4; ++z)
    if (labelTextForIntervalZone(z) != before[static_cast<size_t>(z - 1)])
      sections.push_back(z >= pickerIndex_ ? z + 1 : z);
  if (!sections.empty())
    (void)tableView()->reloadSections(sections, TableViewRowAnimation::None);
}

// Copies all six defaults directly, without the pushing done by VXIntervalZoneBounds::set. The
// reload also refreshes an open picker.
void VXIntervalZonesSettingViewController::resetIntervalZones() {
  auto s = VXSettings::settings();
  auto d = VXSettings::defaults();
  s->set(settings::slowLowBoundSpeed, d->get(settings::slowLowBoundSpeed));
  s->set(settings::slowHighBoundSpeed, d->get(settings::slowHighBoundSpeed));
  s->set(settings::mediumLowBoundSpeed, d->get(settings::mediumLowBoundSpeed));
  s->set(settings::mediumHighBoundSpeed, d->get(settings::mediumHighBoundSpeed));
  s->set(settings::fastLowBoundSpeed, d->get(settings::fastLowBoundSpeed));
  s->set(settings::fastHighBoundSpeed, d->get(settings::fastHighBoundSpeed));
  if (auto table = tableView())
    table->reloadData();
  // Posted after the settings are written, so observers that read them get the reset speeds.
  notifications::postNotificationName(kNotifyIntervalWorkoutZonesReset);
}

void VXIntervalZonesSettingViewController::onIntensityTargetBaseChanged(int selectedIndex) {
  // Written before the reload, which reads it for the label texts, the kind of picker cell and the
  // selected segment.
  VXSettings::settings()->set(settings::intervalIntensityTargetIsSpeed, selectedIndex != 0);
  if (auto table = tableView())
    table->reloadData();
}

// Keeps the cell model and the stored setting in step. Before viewDidLoad there is no model, and
// only the setting is written.
void VXIntervalZonesSettingViewController::switchValueChanged(bool on) {
  if (voiceCoachSettingCell)
    voiceCoachSettingCell->switchOn = on;
  VXSettings::settings()->set(settings::vfbSayWorkoutIntervalTargets, on);
}
