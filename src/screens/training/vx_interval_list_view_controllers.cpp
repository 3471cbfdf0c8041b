/*
 * Builds the interval training list and the speed zones screen, and registers the scenes and
 * segues that lead between them. The list shows workouts from a fetched results controller in
 * cells that embed a bar chart, and passes the chosen workout to the editor through
 * prepareForSegue or to the session start by notification. The zones screen keeps its bounds in
 * the app settings and opens a picker as an extra table section below the tapped zone. Because of
 * that section, its table callbacks translate section numbers into zones first.
 */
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

void VXRegisterIntervalCellNibs();

namespace {

// Zones 1 to 5 fill the sections of the same number. Sections 0 and 6 have rows of height 0 and
// contribute only their footers: a white line at the top and the Pace/Speed switch at the bottom.
constexpr int kZoneSectionCount = 7;
constexpr double kFooterLineHeight = 1;
constexpr double kBoundLabelWidth = 60;
constexpr double kBoundLabelHeight = 25;
constexpr double kBoundLabelRight = 10;
constexpr double kSwitchMinWidth = 200;
constexpr const char* kIntervalLabelCellIdentifier = "kIntervalLabelCellIdentifier";
constexpr const char* kDetailNavigationScene = "VXIntervalDetailNavigationController";

// A section without a zone gets an empty optional. The outer zones 1 and 5 share the grey, so only
// place and title tell them apart.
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

// Slot 0 is a filler that lets the zone number index the array directly, so zone 2 gives "Fast".
// The range test keeps other numbers from reading past its ends. The caller translates the key.
const char* zoneTitleKey(int zone) {
  static const char* keys[] = {"", "Too fast", "Fast", "Normal", "Slow", "Too slow"};
  return zone >= 1 && zone <= 5 ? keys[zone] : "";
}

// The smallest gap kept between neighbouring bounds: one km/h or one mph, expressed in metres per
// second like the stored speeds.
float unitSpeed(bool metric) {
  return metric ? VXUnitConverter::kphToMps(1.0f) : VXUnitConverter::mphToMps(1.0f);
}

}  // namespace

// Speed zones.

VXIntervalZonesSettingViewController::~VXIntervalZonesSettingViewController() = default;

void VXIntervalZonesSettingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  // The table has to be set before setIsPickerVisible runs below, since that method reads it back
  // through tableView() to adjust the insets.
  setTableView(table);
  VXLabelCell::registerCells(*table);
  table->registerNibForCellReuseIdentifier("VXLabelCell", kIntervalLabelCellIdentifier);
  table->registerClassForCellReuseIdentifier<VXPacePickerCell>(VXPacePickerCell::cellIdentifier());
  table->registerClassForCellReuseIdentifier<VXSpeedPickerCell>(
      VXSpeedPickerCell::cellIdentifier());
  setIsPickerVisible(false);
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  speedFormatter_ = std::make_shared<VXSpeedFormatter>(1, metric, true);
  paceFormatter_ = std::make_shared<VXPaceFormatter>(0, metric);
  std::weak_ptr<VXIntervalZonesSettingViewController> weak =
      sharedAs<VXIntervalZonesSettingViewController>();
  // The button belongs to this controller's navigation item, so the handler holds the controller
  // weakly; a strong pointer would form a cycle that keeps both alive.
  navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      VXTrainingLocalized("Reset"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto s = weak.lock())
          s->resetIntervalZones();
      }));
  // A zero size means not measured yet; the first footer label built fills it in.
  valueLabelSize_ = {0, 0};
  voiceCoachSettingCell = VXSettingsCell::initWithType(1);
  voiceCoachSettingCell->switchOn =
      VXSettings::settings()->get(settings::vfbSayWorkoutIntervalTargets);
  setTitle(VXTrainingLocalized("Interval Zones"));
  styleTableView();
  // Connected last, because the table's callbacks rely on the formatters, the picker flag and the
  // label size prepared above.
  table->setDataSource(weak);
  table->setDelegate(weak);
}

// Only stores the flag and adapts insets and scrolling. Setting pickerIndex_ is the caller's job,
// and so is the reload that makes the extra section appear or vanish. Without a table the flag is
// still stored.
void VXIntervalZonesSettingViewController::setIsPickerVisible(bool visible) {
  isPickerVisible_ = visible;
  auto table = tableView();
  if (!table)
    return;
  auto inset = table->contentInset();
  inset.top = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(10);
  // With the picker closed, the negative inset takes the switch footer's height off the end of the
  // scroll range; opening the picker gives it back.
  inset.bottom = visible ? 0 : -kSwitchFooterHeight;
  if (table->contentInset() != inset)
    table->setContentInset(inset);
  table->setScrollEnabled(!visible);
}

// A zone's value is the bound at its slow end, shared with the next zone: zone 2 gives the speed
// where Fast ends and Normal begins. Zone 3 reads slowHigh, which the update method moves together
// with mediumLow. Zone 5 has no lower bound and yields 0, as do numbers outside the range.
float VXIntervalZonesSettingViewController::valueForIntervalZone(int zone) {
  auto s = VXSettings::settings();
  switch (zone) {
    case 1:
      return s->get(settings::fastHighBoundSpeed);
    case 2:
      return s->get(settings::fastLowBoundSpeed);
    case 3:
      return s->get(settings::slowHighBoundSpeed);
    case 4:
      return s->get(settings::slowLowBoundSpeed);
    default:
      return 0.0f;
  }
}

// Moves one bound and pushes its neighbours along so that they stay one unit apart, except where
// slowLow stops at 0. Two pairs describe the same border and move together: fastLow with
// mediumHigh, and mediumLow with slowHigh. The work is done on local copies and stored at the end;
// a zone outside 1 to 4 returns before anything is stored.
void VXIntervalZonesSettingViewController::updateSettingForIntervalZoneToNewValue(int zone,
                                                                                  float v) {
  auto s = VXSettings::settings();
  const float u = unitSpeed(s->get(settings::isMetric));
  float fastHigh = s->get(settings::fastHighBoundSpeed);
  float fastLow = s->get(settings::fastLowBoundSpeed);
  float mediumHigh = s->get(settings::mediumHighBoundSpeed);
  float mediumLow = s->get(settings::mediumLowBoundSpeed);
  float slowHigh = s->get(settings::slowHighBoundSpeed);
  float slowLow = s->get(settings::slowLowBoundSpeed);
  // Pushes downwards from the medium-low bound, and upwards from the fast-low bound.
  auto pushSlowLowDown = [&] {
    // The floor at 0 wins over the gap: a slowHigh of half a unit gives slowLow 0, not minus one
    // half.
    if (slowHigh - u < slowLow)
      slowLow = std::max(0.0f, slowHigh - u);
  };
  // Expects mediumHigh to be final. If mediumLow has to give way, slowHigh follows as the same
  // border and the push carries on to slowLow; if the gap is wide enough, the chain ends here.
  auto pushMediumDown = [&] {
    if (mediumHigh - u < mediumLow) {
      mediumLow = mediumHigh - u;
      slowHigh = mediumLow;
      pushSlowLowDown();
    }
  };
  auto pushFastHighUp = [&] {
    if (fastLow + u > fastHigh)
      fastHigh = fastLow + u;
  };
  auto pushMediumUp = [&] {
    if (mediumLow + u > mediumHigh) {
      mediumHigh = mediumLow + u;
      fastLow = mediumHigh;
      pushFastHighUp();
    }
  };
  switch (zone) {
    // With bounds of 12, 10, 8 and 6 km/h, setting the top one to 8 gives fastLow 7, since 8 - 1
    // is below 10, then mediumLow 6 and slowLow 5. The result is 8, 7, 6 and 5.
    case 1:
      fastHigh = v;
      if (fastHigh - u < fastLow) {
        fastLow = fastHigh - u;
        mediumHigh = fastLow;
        pushMediumDown();
      }
      break;
    // This border can move either way, so both directions are tried. Raising it from 10 to 12
    // under a top bound of 12 lifts that one to 13 and leaves a mediumLow of 8 alone.
    case 2:
      fastLow = v;
      mediumHigh = fastLow;
      pushMediumDown();
      pushFastHighUp();
      break;
    case 3:
      slowHigh = v;
      mediumLow = slowHigh;
      pushSlowLowDown();
      pushMediumUp();
      break;
    // The mirror image of zone 1: with 12, 10, 8 and 6 km/h, raising the lowest to 10 makes the
    // borders above it 11, 12 and 13.
    case 4:
      slowLow = v;
      if (slowLow + u > slowHigh) {
        slowHigh = slowLow + u;
        mediumLow = slowHigh;
        pushMediumUp();
      }
      break;
    default:
      return;
  }
  // Skips bounds whose value equals the stored one, so those the push never reached cause no
  // write.
  auto store = [&](const auto& key, float value) {
    if (s->get(key) != value)
      s->set(key, value);
  };
  // The bound the user moved is written first and without a comparison; its store call below then
  // normally finds the same value and does nothing.
  if (zone == 1)
    s->set(settings::fastHighBoundSpeed, fastHigh);
  else if (zone == 2)
    s->set(settings::fastLowBoundSpeed, fastLow);
  else if (zone == 3)
    s->set(settings::slowHighBoundSpeed, slowHigh);
  else
    s->set(settings::slowLowBoundSpeed, slowLow);
  store(settings::fastHighBoundSpeed, fastHigh);
  store(settings::fastLowBoundSpeed, fastLow);
  store(settings::mediumHighBoundSpeed, mediumHigh);
  store(settings::mediumLowBoundSpeed, mediumLow);
  store(settings::slowHighBoundSpeed, slowHigh);
  store(settings::slowLowBoundSpeed, slowLow);
}

// The same stored speed is shown as speed or as pace, depending on the target setting. The speed
// branch needs the formatter made in viewDidLoad and gives an empty text without it; the pace
// branch converts directly.
std::string VXIntervalZonesSettingViewController::labelTextForIntervalZone(int zone) {
  const float speed = valueForIntervalZone(zone);
  if (VXSettings::settings()->get(settings::intervalIntensityTargetIsSpeed))
    return speedFormatter_
               ? speedFormatter_->stringForObjectValue(platform::Value(speed)).value_or("")
               : std::string();
  return VXUnitConverter::meterPerSecondToPaceString(
      speed, VXSettings::settings()->get(settings::isMetric));
}

// Builds the thin line below a zone with the bound's value on it. The label is 25 high and the
// footer 1, so the label sits at y = 0.5 - 12.5 = -12 and hangs over on both sides, which shows
// only as long as the footer does not clip.
std::shared_ptr<View> VXIntervalZonesSettingViewController::footerViewForIntervalZone(int zone) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double width = view()->bounds().size.width;
  auto footer = std::make_shared<View>(Rect(0, 0, width, kFooterLineHeight));
  footer->setBackgroundColor(sheet->colorWhite().value_or(Color::whiteColor()));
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
  // Text and font must be set by now, since the width is measured here. A text 58 wide gives a
  // label of 63, one 50 wide keeps the default 60. The first label's size is kept for the later
  // ones, so that they line up.
  if (valueLabelSize_.width == 0 && valueLabelSize_.height == 0) {
    auto size = label->frame().size;
    const double textWidth = label->intrinsicContentSize().width;
    if (textWidth + 5 > kBoundLabelWidth)
      size.width = textWidth + 5;
    valueLabelSize_ = size;
  }
  label->setFrame(Rect(width - kBoundLabelRight - valueLabelSize_.width,
                       kFooterLineHeight / 2 - valueLabelSize_.height / 2, valueLabelSize_.width,
                       valueLabelSize_.height));
  // The flexible left margin holds the label at its distance from the right edge when the footer's
  // width changes.
  label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin);
  footer->addSubview(label);
  return footer;
}

// Maps a table section to its zone, or to 0 for the picker and the end sections. The picker sits
// at zone + 1 and shifts what follows by one: with it open under zone 2, pickerIndex_ is 3,
// section 3 gives 0, section 4 gives zone 3, and section 7 becomes 6, which gives 0.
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
    const int zone = pickerIndex_ - 1;
    const float unit = unitSpeed(metric);
    const float e = metric ? 50.0f : VXUnitConverter::meterToMiles(50000.0f);
    // The limits leave room for a push through the other bounds. In km/h, zone 1 (pickerIndex_ 2)
    // runs from 5 to 50 and zone 4 (pickerIndex_ 5) from 2 to 47. Setting zone 1 to 5 can push the
    // others down to 4, 3 and 2; setting zone 4 to 47 can push them up to 48, 49 and 50.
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
        p->setCurrentValue(valueForIntervalZone(zone));
      }
      cell = speed;
    } else {
      auto pace = std::dynamic_pointer_cast<VXPacePickerCell>(
          table.dequeueReusableCellWithIdentifier(VXPacePickerCell::cellIdentifier(), indexPath));
      if (auto p = pace ? pace->typedPickerView() : nullptr) {
        p->setDelegate(delegate);
        p->setIsMetric(metric);
        // Pace runs against speed, so the fastest speed is the minimum here. The limits and the
        // current value are still speeds in metres per second, not times per distance.
        p->setMinValue(fastest);
        p->setSecondsStepSize(1);
        p->setMaxValue(slowest);
        p->setCurrentValue(valueForIntervalZone(zone));
      }
      cell = pace;
    }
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
  // Set for rows with and without a zone, because a dequeued cell may still wear the colour of the
  // zone it showed before.
  cell->setBackgroundColor(zone > 0 ? zoneColor(zone) : sheet->colorWhite());
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  return cell;
}

std::optional<double> VXIntervalZonesSettingViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  // The picker is tested first, because zoneOfSection gives 0 for it as well and the next test
  // would collapse its row.
  if (isPickerVisible_ && indexPath.section == pickerIndex_)
    return kPickerRowHeight;
  if (zoneOfSection(indexPath.section) == 0)
    return 0;
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
}

std::optional<double> VXIntervalZonesSettingViewController::tableViewHeightForFooterInSection(
    platform::ui::TableView& table,
    int section) {
  // The last section's footer has to hold the switch. Its number is 6, or 7 while the picker is
  // open, so it is worked out from the section count.
  return section == numberOfSectionsInTableView(table) - 1 ? kSwitchFooterHeight
                                                           : kFooterLineHeight;
}

std::shared_ptr<View> VXIntervalZonesSettingViewController::tableViewViewForFooterInSection(
    platform::ui::TableView& table,
    int section) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double width = table.bounds().size.width;
  // The switch is built anew on each request and takes its selection from the setting, segment 1
  // being speed.
  if (section == numberOfSectionsInTableView(table) - 1) {
    auto footer = std::make_shared<View>(Rect(0, 0, width, kSwitchFooterHeight));
    auto segment = std::make_shared<platform::ui::SegmentedControl>(
        std::vector<std::string>{VXTrainingLocalized("Pace"), VXTrainingLocalized("Speed")});
    segment->setSelectedSegmentIndex(
        VXSettings::settings()->get(settings::intervalIntensityTargetIsSpeed) ? 1 : 0);
    // At least 200 wide, wider if the titles need it, then centred: in a table 320 wide, a switch
    // of 200 starts at 60.
    const double w = std::max(kSwitchMinWidth, segment->intrinsicContentSize().width);
    segment->setFrame(Rect((width - w) / 2, (kSwitchFooterHeight - 29) / 2, w, 29));
    segment->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                                 platform::ui::kAutoresizingFlexibleRightMargin);
    if (auto tint = sheet->tintColor())
      segment->setTintColor(*tint);
    std::weak_ptr<VXIntervalZonesSettingViewController> weak =
        sharedAs<VXIntervalZonesSettingViewController>();
    // The controller is captured weakly because its own table holds this footer. The cast is
    // needed because the event arrives with the base Control type.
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
  // Only borders 1 to 4 carry a value; zone 5, the picker and the top section get the bare line.
  // While a picker is open, its zone's value stands between the zone's row and the wheel.
  const int zone = isPickerVisible_ && section == pickerIndex_ ? 0 : zoneOfSection(section);
  if (zone >= 1 && zone <= 4)
    return footerViewForIntervalZone(zone);
  auto footer = std::make_shared<View>(Rect(0, 0, width, kFooterLineHeight));
  footer->setBackgroundColor(sheet->colorWhite());
  return footer;
}

// Tapping a zone with a bound opens the picker below it or moves the picker there; tapping the
// zone it already belongs to, or zone 5, closes it. With the picker under zone 2 in section 3, a
// tap on section 5 means zone 4 and sets pickerIndex_ to 5, whereas a tap on section 2 closes it.
void VXIntervalZonesSettingViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (isPickerVisible_ && indexPath.section == pickerIndex_)
    return;
  // Both values are read before pickerIndex_ changes, as they interpret the tapped section by the
  // table's present layout.
  const int zone = zoneOfSection(indexPath.section);
  const bool pickerBelow = isPickerVisible_ && pickerIndex_ == indexPath.section + 1;
  if (zone >= 1 && zone <= 4 && !pickerBelow) {
    pickerIndex_ = zone + 1;
    setIsPickerVisible(true);
    table.reloadData();
  } else if (isPickerVisible_) {
    setIsPickerVisible(false);
    pickerIndex_ = 0;
    table.reloadData();
  }
}

// One bound can push others, so the four label texts are compared before and after the update and
// only sections with a new text are reloaded. A change that rounds to the same text redraws
// nothing.
void VXIntervalZonesSettingViewController::pickerViewDidChangeCurrentValue(VXBasePickerView&,
                                                                           double value,
                                                                           int) {
  // An open picker has an index from 2 to 5; a call that arrives after it was closed is dropped.
  if (!isPickerVisible_ || pickerIndex_ < 2)
    return;
  std::vector<std::string> before;
  for (int z = 1; z <= 4; ++z)
    before.push_back(labelTextForIntervalZone(z));
  updateSettingForIntervalZoneToNewValue(pickerIndex_ - 1, static_cast<float>(value));
  // The rows whose bound labels changed; sections below the picker sit one further down.
  platform::ui::IndexSet sections;
  // With the picker under zone 2, pickerIndex_ is 3: zones 1 and 2 keep their sections, zones 3
  // and 4 sit in 4 and 5. The picker's own section 3 is never in the list, so the wheel is not
  // rebuilt while it turns.
  for (int z = 1; z <= 4; ++z)
    if (labelTextForIntervalZone(z) != before[static_cast<size_t>(z - 1)])
      sections.push_back(z >= pickerIndex_ ? z + 1 : z);
  if (!sections.empty())
    (void)tableView()->reloadSections(sections, TableViewRowAnimation::None);
}

// Copies the six bounds straight from the defaults. Nothing is pushed here, so the defaults
// themselves have to keep the gaps and the paired borders equal.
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
  // Posted after the last write, so that a receiver reads the complete set.
  notifications::postNotificationName(kNotifyIntervalWorkoutZonesReset);
}

// Only the presentation changes; the bounds stay as they are. The full reload is needed because
// the labels change their text and an open picker has to switch between the speed and the pace
// cell.
void VXIntervalZonesSettingViewController::onIntensityTargetBaseChanged(int selectedIndex) {
  VXSettings::settings()->set(settings::intervalIntensityTargetIsSpeed, selectedIndex != 0);
  if (auto table = tableView())
    table->reloadData();
}

// The cell's model is updated along with the setting, so that a later redraw from the model shows
// the same state.
void VXIntervalZonesSettingViewController::switchValueChanged(bool on) {
  if (voiceCoachSettingCell)
    voiceCoachSettingCell->switchOn = on;
  VXSettings::settings()->set(settings::vfbSayWorkoutIntervalTargets, on);
}

// List cell.

VXIntervalOverviewCell::VXIntervalOverviewCell(platform::ui::TableViewCellStyle style,
                                               std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  // The members are weak, so the content view is what keeps the labels and the bars alive; they
  // have to be added before the local pointers go out of scope.
  auto content = contentView();
  auto title = std::make_shared<platform::ui::Label>();
  auto value = std::make_shared<platform::ui::Label>();
  value->setTextAlignment(platform::ui::TextAlignment::Right);
  auto bars = std::make_shared<View>();
  content->addSubview(title);
  content->addSubview(value);
  content->addSubview(bars);
  titleLabel = title;
  valueLabel = value;
  intervalsView = bars;
}

// The value takes at most half the width and the title the rest, with a gap of 8. For a width of
// 320, no trailing space and a value 80 wide, the value starts at 240 and the title runs from 15
// to 232.
void VXIntervalOverviewCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const auto b = contentView()->bounds();
  auto value = valueLabel.lock();
  auto title = titleLabel.lock();
  auto bars = intervalsView.lock();
  const double valueWidth =
      value ? std::min(b.size.width / 2, value->intrinsicContentSize().width) : 0;
  const double right = b.size.width - valueLabelTrailingSpace;
  if (value && value->frame() != Rect(right - valueWidth, 10, valueWidth, 22))
    value->setFrame(Rect(right - valueWidth, 10, valueWidth, 22));
  if (title && title->frame() != Rect(15, 10, std::max(0.0, right - valueWidth - 23), 22))
    title->setFrame(Rect(15, 10, std::max(0.0, right - valueWidth - 23), 22));
  const Rect barsFrame(15, 42, std::max(0.0, b.size.width - 15 - intervalsViewTrailingSpace), 16);
  if (bars && bars->frame() != barsFrame)
    bars->setFrame(barsFrame);
}

void VXIntervalOverviewCell::setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout) {
  if (!workout || workout->workoutType() != VXWorkoutTypeInterval)
    return;
  auto bars = intervalsView.lock();
  // Created with the first workout and kept when the cell is reused; after that only the items are
  // exchanged. The bars view may still have size zero here, and the flexible width and height let
  // the chart follow once layoutSubviews sizes it.
  if (!visualizationController && bars) {
    visualizationController = std::make_shared<VXIntervalWorkoutVisualizationViewController>();
    auto v = visualizationController->view();
    v->setFrame(bars->bounds());
    v->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleHeight);
    visualizationController->setSelectable(false);
    visualizationController->setUsePaceBoundsFromSettings(true);
    bars->addSubview(v);
  }
  workout_ = workout;
  if (auto l = titleLabel.lock())
    l->setText(VXWorkoutTitle(*workout));
  if (auto l = valueLabel.lock())
    l->setText(
        VXWorkoutHelper::sharedInstance()->descriptionValueStringForWorkout(*workout).value_or(""));
  if (visualizationController)
    visualizationController->setWorkoutItems(workout->workoutItems());
  setSeparatorInset(platform::graphics::EdgeInsets{0, 15, 0, 0});
  // The width of the new value text decides both label frames, so they have to be laid out again.
  setNeedsLayout();
}

// The bars lose their colours to the highlight's background; they are drawn again.
void VXIntervalOverviewCell::setHighlighted(bool highlighted, bool animated) {
  platform::ui::TableViewCell::setHighlighted(highlighted, animated);
  if (highlighted && visualizationController && visualizationController->workoutItems())
    visualizationController->setWorkoutItems(visualizationController->workoutItems());
}

// Here the bars are drawn again when the selection ends, whereas setHighlighted does so when the
// highlight begins.
void VXIntervalOverviewCell::setSelected(bool selected, bool animated) {
  platform::ui::TableViewCell::setSelected(selected, animated);
  if (!selected && visualizationController && visualizationController->workoutItems())
    visualizationController->setWorkoutItems(visualizationController->workoutItems());
}

// Interval list.

VXIntervalOverviewViewController::~VXIntervalOverviewViewController() {
  // The settings and the fetched results controller may live longer than this object, so both
  // links back to it are cut here.
  if (auto s = VXSettings::settings())
    s->removeObserverWithTarget(this);
  if (fetchedResultsController)
    fetchedResultsController->setDelegate({});
}

void VXIntervalOverviewViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("interval_training_overview"));
  setLocalyticsScreenName(std::string("Interval Training"));
  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  table->setTableFooterView(std::make_shared<View>());
  setTableView(table);
  VXLabelCell::registerCells(*table);
  table->registerClassForCellReuseIdentifier<VXIntervalOverviewCell>(
      VXIntervalOverviewCell::kReuseIdentifier);
  zonesSettingCell = VXSettingsCell::initWithType(0);
  zonesSettingCell->title = VXTrainingLocalized("Interval Zones");
  zonesSettingCell->showDisclosureIcon = true;
  // A first result without a delegate, so that the table has rows to count once its data source is
  // set. viewWillAppear replaces it with one that reports changes.
  fetchedResultsController = requestFetchedResultsController(false);

  auto sheet = VXStyleSheet::globalStyleSheet();
  table->setBackgroundColor(sheet->bgColorMain());
  std::weak_ptr<VXIntervalOverviewViewController> weak =
      sharedAs<VXIntervalOverviewViewController>();
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  // contextType_ is read here, so it has to be set before the view loads. Value 0 brings the
  // drawer button, the zones row and the editor on a tap; value 1 makes a tap choose the workout
  // for a session.
  if (contextType_ == 0) {
    VXTrainingShowDrawerButton(*this, [weak] {
      if (auto s = weak.lock())
        s->drawerButtonTapped();
    });
  }
  navigationItem()->setRightBarButtonItem(platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Add, [weak](platform::ui::BarButtonItem&) {
        if (auto s = weak.lock())
          s->addIntervalTrainingButtonTapped();
      }));
  table->setAlwaysBounceVertical(false);
  table->setBounces(false);
  setTitle(VXTrainingLocalized("Interval Training"));
  VXTrainingSetLocalizedBackItem(*this);
  // The observer stays until the destructor, not just while the list is visible, so a unit change
  // made on another screen still clears the cached formatters.
  VXSettings::settings()->addObserverForSetting(
      settings::isMetric, sharedAs<VXIntervalOverviewViewController>(),
      &VXIntervalOverviewViewController::metricSettingChanged);
  table->setDataSource(weak);
  table->setDelegate(weak);
}

std::shared_ptr<platform::coredata::FetchedResultsController>
VXIntervalOverviewViewController::requestFetchedResultsController(bool withDelegate) {
  // Selects interval workouts that belong to no session and no training plan, in the system of the
  // present unit setting, 1 for metric and 2 otherwise, plus those marked 0, which match both. A
  // predicate that cannot be parsed gives null, and the list then counts no workouts.
  const std::int64_t system = VXSettings::settings()->get(settings::isMetric) ? 1 : 2;
  auto predicate = platform::coredata::Predicate::parse(
      "workoutTypeEnum == %@ && sessionObjectId == nil && trainingPlanWorkout == nil && "
      "(measurementSystemEnum == %@ || measurementSystemEnum == %@)",
      {platform::Value(std::int64_t{VXWorkoutTypeInterval}), platform::Value(system),
       platform::Value(std::int64_t{0})});
  if (!predicate)
    return nullptr;
  std::weak_ptr<platform::coredata::FetchedResultsControllerDelegate> delegate;
  if (withDelegate)
    delegate = sharedAs<VXIntervalOverviewViewController>();
  // Sections are formed by isDefault, so that key also has to lead the sort order, or the rows of
  // a section would not lie together. Own workouts, with isDefault false, come first.
  auto controller = VXDatabaseWorkout::fetchAllByPredicate(*predicate, "isDefault,sortOrder", true,
                                                           "isDefault", delegate);
  return controller ? *controller : nullptr;
}

void VXIntervalOverviewViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // The old controller is detached before it is replaced, so it can no longer report changes
  // against the rows of the new result. Fetching on each appearance also picks up a changed unit
  // setting and edits made while no delegate was attached.
  if (fetchedResultsController)
    fetchedResultsController->setDelegate({});
  fetchedResultsController = requestFetchedResultsController(true);
  // The table must take over the new counts before the delegate reports a first change, otherwise
  // the batch update would start from the wrong numbers.
  if (auto table = tableView())
    table->reloadData();
}

void VXIntervalOverviewViewController::viewDidDisappear(bool animated) {
  VXKestravonBaseViewController::viewDidDisappear(animated);
  // Off screen the list takes no row changes; the next viewWillAppear fetches afresh.
  if (fetchedResultsController)
    fetchedResultsController->setDelegate({});
}

// A missing controller counts as zero sections, so comparing a section with this number also
// guards the access to sections().
int VXIntervalOverviewViewController::fetchedSectionCount() const {
  return fetchedResultsController ? static_cast<int>(fetchedResultsController->sections().size())
                                  : 0;
}

// Two sections mean that both own and default workouts were found, and section 0 then holds the
// own ones. A lone section is taken for the defaults.
bool VXIntervalOverviewViewController::hasOwnWorkouts() const {
  return fetchedSectionCount() > 1;
}

// Gives null for a path outside the fetched rows, including the zones row, whose section number
// equals fetchedSectionCount().
std::shared_ptr<VXDatabaseWorkout> VXIntervalOverviewViewController::workoutAt(
    const IndexPath& p) const {
  if (!fetchedResultsController || p.section < 0 || p.section >= fetchedSectionCount() || p.row < 0)
    return nullptr;
  const auto& section = fetchedResultsController->sections()[static_cast<size_t>(p.section)];
  if (static_cast<size_t>(p.row) >= section.numberOfObjects())
    return nullptr;
  return std::dynamic_pointer_cast<VXDatabaseWorkout>(section.objects[static_cast<size_t>(p.row)]);
}

// The zones row takes one section after the fetched ones: with two of those it is section 2.
// Outside context 0 there is no such section.
int VXIntervalOverviewViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return fetchedSectionCount() + (contextType_ == 0 ? 1 : 0);
}

int VXIntervalOverviewViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                     int section) {
  if (section < fetchedSectionCount())
    return static_cast<int>(
        fetchedResultsController->sections()[static_cast<size_t>(section)].numberOfObjects());
  return contextType_ == 0 && section == fetchedSectionCount() ? 1 : 0;
}

void VXIntervalOverviewViewController::configureCell(VXIntervalOverviewCell& cell,
                                                     const IndexPath& p) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  cell.setBackgroundColor(sheet->tableBgColor());
  if (auto l = cell.titleLabel.lock())
    setStyleSheetFont(*l, sheet->tableCellLabelFont());
  if (auto l = cell.valueLabel.lock())
    setStyleSheetFont(*l, sheet->tableCellLabelFont());
  cell.setWorkout(workoutAt(p));
  cell.setAccessoryType(contextType_ == 0
                            ? platform::ui::TableViewCellAccessoryType::DisclosureIndicator
                            : platform::ui::TableViewCellAccessoryType::None);
  // The disclosure indicator already takes space from the content view on the right; without it
  // the texts and bars need a margin of their own.
  const double trailing = contextType_ == 0 ? 0 : 15;
  cell.valueLabelTrailingSpace = trailing;
  cell.intervalsViewTrailingSpace = trailing;
  // Requested again, because the trailing spaces that layoutSubviews reads were changed after
  // setWorkout.
  cell.setNeedsLayout();
}

std::shared_ptr<platform::ui::TableViewCell>
VXIntervalOverviewViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                 const IndexPath& indexPath) {
  if (indexPath.section == fetchedSectionCount()) {
    auto cell = std::dynamic_pointer_cast<VXLabelCell>(
        table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
    if (!cell)
      return std::make_shared<platform::ui::TableViewCell>();
    cell->updateWithModel(*zonesSettingCell);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<VXIntervalOverviewCell>(
      table.dequeueReusableCellWithIdentifier(VXIntervalOverviewCell::kReuseIdentifier, indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  configureCell(*cell, indexPath);
  return cell;
}

std::optional<double> VXIntervalOverviewViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  if (indexPath.section == fetchedSectionCount())
    return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
  return kWorkoutRowHeight;
}

std::optional<double> VXIntervalOverviewViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  if (section == 0)
    return VXStyleSheet::globalStyleSheet()->minimumTopMargin().value_or(10);
  return std::nullopt;
}

// The section test alone would not do, since section 0 holds the default workouts when there are
// no own ones, and those must not be deleted.
bool VXIntervalOverviewViewController::tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                                                      const IndexPath& indexPath) {
  return indexPath.section == 0 && hasOwnWorkouts();
}

platform::ui::TableViewCellEditingStyle
VXIntervalOverviewViewController::tableViewEditingStyleForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  return tableViewCanEditRowAtIndexPath(table, indexPath)
             ? platform::ui::TableViewCellEditingStyle::Delete
             : platform::ui::TableViewCellEditingStyle::None;
}

// Deletes only the object; the row goes when the fetched results controller reports the change to
// the methods below.
void VXIntervalOverviewViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    platform::ui::TableView& table,
    platform::ui::TableViewCellEditingStyle style,
    const IndexPath& indexPath) {
  if (style != platform::ui::TableViewCellEditingStyle::Delete ||
      !tableViewCanEditRowAtIndexPath(table, indexPath))
    return;
  auto workout = workoutAt(indexPath);
  if (!workout)
    return;
  // Set before the deletion, because the reports that read it can arrive while deleteObject is
  // still running. It chooses the fade and holds back the full reload at the end of the batch.
  deletedByUI = true;
  // A store that refused the deletion reports no change; the flag must not outlive it.
  if (!workout->deleteObject())
    deletedByUI = false;
  notifications::postNotificationName(kNotifyIntervalWorkoutDeleted);
}

void VXIntervalOverviewViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  if (indexPath.section == fetchedSectionCount()) {
    performIntervalSegue("OpenIntervalZoneSetting");
  } else if (auto workout = workoutAt(indexPath)) {
    // In context 1 only the workout's id goes out, by notification, and the navigation returns to
    // its root; no editor opens.
    if (contextType_ == 1) {
      notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                          platform::Value(workout->objectId()));
      if (auto* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
    } else {
      // prepareForSegue receives no index path, so the workout waits in this member during the
      // call. It is cleared afterwards, so that a later segue cannot pick up an old choice.
      selectedWorkout_ = workout;
      performIntervalSegue("OpenIntervalDetail");
      selectedWorkout_.reset();
    }
  }
  // Deselecting comes last, since prepareForSegue can fall back to the table's selected row.
  table.deselectRowAtIndexPath(indexPath, true);
}

void VXIntervalOverviewViewController::performIntervalSegue(const std::string& identifier) {
  auto self = sharedAs<VXIntervalOverviewViewController>();
  (void)VXTrainingPerformSegue(*this, self, kVXIntervalStoryboardName, identifier, self);
}

void VXIntervalOverviewViewController::showAddIntervalViewWithNewItem() {
  performIntervalSegue("OpenNewIntervalDetailInEditingMode");
}

// Despite its name, this only announces the workout; prepareForSegue has already filled the
// editor. The value is the sort order of a default workout opened with type 0, for instance 3, and
// -1 for own or new workouts.
void VXIntervalOverviewViewController::openWorkoutInEditor(
    const std::shared_ptr<VXDatabaseWorkout>& workout,
    long type) {
  notifications::postNotificationName(
      kNotifyIntervalDetailShownWithOptions,
      platform::Value(workout->isDefault() && type == 0 ? workout->sortOrder() : std::int64_t{-1}));
}

void VXIntervalOverviewViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                       const std::shared_ptr<platform::Object>&) {
  if (segue.identifier() == "OpenIntervalDetail") {
    auto editor = std::dynamic_pointer_cast<VXIntervalDetailViewController>(
        segue.destinationViewController());
    // The selected row is the fallback for a segue that did not start in the row tap handler.
    auto workout = selectedWorkout_;
    if (!workout)
      if (auto selected = tableView()->indexPathForSelectedRow())
        workout = workoutAt(*selected);
    if (!editor || !workout)
      return;
    editor->intervalWorkout = workout;
    editor->type = 0;
    openWorkoutInEditor(workout, 0);
  } else if (segue.identifier() == "OpenNewIntervalDetailInEditingMode") {
    // Detached before the new workout is created and saved, so that the list does not insert a row
    // while the editor is being presented. viewWillAppear fetches the workout later.
    if (fetchedResultsController)
      fetchedResultsController->setDelegate({});
    // The editor comes wrapped in its own navigation controller, so it has to be taken out as the
    // top view controller.
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        segue.destinationViewController());
    auto editor = navigation ? std::dynamic_pointer_cast<VXIntervalDetailViewController>(
                                   navigation->topViewController())
                             : nullptr;
    auto workout = newSavedDefaultIntervalWorkout();
    if (!editor || !workout)
      return;
    editor->intervalWorkout = workout;
    editor->type = 1;
    editor->setEditing(true);
    openWorkoutInEditor(workout, 1);
  }
}

// The new workout goes after every own one: one more than the highest sort order, so that
// deletions never leave two with the same place.
std::shared_ptr<VXDatabaseWorkout>
VXIntervalOverviewViewController::newSavedDefaultIntervalWorkout() {
  // Own workouts with orders 0, 1 and 4 give 5, where a count would give 3; with none it stays 0.
  // Default workouts are skipped, as they are sorted within a section of their own.
  std::int64_t sortOrder = 0;
  if (fetchedResultsController)
    for (const auto& object : fetchedResultsController->fetchedObjects())
      if (auto w = std::dynamic_pointer_cast<VXDatabaseWorkout>(object); w && !w->isDefault())
        sortOrder = std::max(sortOrder, w->sortOrder() + 1);
  auto workout = VXWorkoutHelper::createNewIntervalWorkoutWithPresets();
  if (!workout)
    return nullptr;
  // The order is set before the save so that it is stored with the workout.
  workout->setSortOrder(sortOrder);
  (void)workout->save();
  return workout;
}

void VXIntervalOverviewViewController::drawerButtonTapped() {
  VXTrainingNavigation::openDrawerMenu();
}

void VXIntervalOverviewViewController::metricSettingChanged() {
  // The cells' value texts come from this helper, so its cache has to go before the reload;
  // otherwise the rows could show the old unit again.
  VXWorkoutHelper::sharedInstance()->clearFormatterCache();
  if (auto table = tableView())
    table->reloadData();
}

void VXIntervalOverviewViewController::controllerWillChangeContent(
    platform::coredata::FetchedResultsController&) {
  // Opens the batch that controllerDidChangeContent closes; the section and row changes reported
  // in between take effect together.
  tableView()->beginUpdates();
}

// The first own workout adds a section and deleting the last one removes it. These changes must
// reach the table along with the row changes, or its counts would not match the result at the end
// of the batch.
void VXIntervalOverviewViewController::controllerDidChangeSection(
    platform::coredata::FetchedResultsController&,
    const platform::coredata::FetchedResultsSectionInfo&,
    size_t sectionIndex,
    platform::coredata::FetchedResultsChangeType type) {
  auto table = tableView();
  const int section = static_cast<int>(sectionIndex);
  using Change = platform::coredata::FetchedResultsChangeType;
  if (type == Change::Insert)
    (void)table->insertSections({section}, TableViewRowAnimation::Fade);
  else if (type == Change::Delete)
    (void)table->deleteSections(
        {section}, deletedByUI ? TableViewRowAnimation::Fade : TableViewRowAnimation::None);
}

void VXIntervalOverviewViewController::controllerDidChangeObject(
    platform::coredata::FetchedResultsController&,
    const platform::coredata::ManagedObjectPtr&,
    std::optional<platform::coredata::IndexPath> indexPath,
    platform::coredata::FetchedResultsChangeType type,
    std::optional<platform::coredata::IndexPath> newIndexPath) {
  auto table = tableView();
  auto path = [](const platform::coredata::IndexPath& p) {
    return IndexPath::forRow(static_cast<int>(p.row), static_cast<int>(p.section));
  };
  using Change = platform::coredata::FetchedResultsChangeType;
  switch (type) {
    case Change::Insert:
      if (newIndexPath)
        (void)table->insertRowsAtIndexPaths({path(*newIndexPath)}, TableViewRowAnimation::Fade);
      break;
    case Change::Delete:
      if (indexPath)
        (void)table->deleteRowsAtIndexPaths({path(*indexPath)}, deletedByUI
                                                                    ? TableViewRowAnimation::Fade
                                                                    : TableViewRowAnimation::None);
      break;
    // A move is a deletion at the old place and an insertion at the new one. Within a batch, the
    // old path counts by the rows before the changes and the new path by the rows after them.
    case Change::Move:
      if (indexPath)
        (void)table->deleteRowsAtIndexPaths({path(*indexPath)}, TableViewRowAnimation::Fade);
      if (newIndexPath)
        (void)table->insertRowsAtIndexPaths({path(*newIndexPath)}, TableViewRowAnimation::Fade);
      break;
    case Change::Update:
      if (indexPath)
        (void)table->reloadRowsAtIndexPaths({path(*indexPath)}, TableViewRowAnimation::Fade);
      break;
  }
}

void VXIntervalOverviewViewController::controllerDidChangeContent(
    platform::coredata::FetchedResultsController&) {
  auto table = tableView();
  (void)table->endUpdates();
  // After a deletion by the user the fade is left to run, and the flag is cleared for the next
  // change. Other changes end with a full reload, which configures the cells anew.
  if (deletedByUI)
    deletedByUI = false;
  else
    table->reloadData();
}

// Registration.

void VXRegisterIntervalScreens() {
  // The cell nibs are registered on each call; the test below guards only the storyboard.
  VXRegisterIntervalCellNibs();
  auto& registry = platform::ui::NibRegistry::shared();
  if (registry.hasStoryboard(kVXIntervalStoryboardName))
    return;
  using platform::ui::SegueKind;
  platform::ui::StoryboardDescription board;
  board.initialScene = VXIntervalOverviewViewController::kSceneName;
  // Scenes are stored as factories, so that running one creates a fresh controller instead of
  // sharing an instance.
  board.scenes[VXIntervalOverviewViewController::kSceneName] = [] {
    return std::make_shared<VXIntervalOverviewViewController>();
  };
  board.scenes[VXIntervalDetailViewController::kSceneName] = [] {
    return std::make_shared<VXIntervalDetailViewController>();
  };
  // The wrapper gives the presented editor a navigation bar of its own, and prepareForSegue relies
  // on finding the editor as the top view controller.
  board.scenes[kDetailNavigationScene] = [] {
    return std::make_shared<platform::ui::NavigationController>(
        std::make_shared<VXIntervalDetailViewController>());
  };
  board.scenes[VXIntervalItemViewController::kSceneName] = [] {
    return std::make_shared<VXIntervalItemViewController>();
  };
  board.scenes[VXIntervalZonesSettingViewController::kSceneName] = [] {
    return std::make_shared<VXIntervalZonesSettingViewController>();
  };
  // The segue names must match the strings in performIntervalSegue's callers and in
  // prepareForSegue exactly; a name unknown there would leave the editor without a workout.
  board.segues.push_back({"OpenIntervalDetail", VXIntervalOverviewViewController::kSceneName,
                          VXIntervalDetailViewController::kSceneName, SegueKind::Show});
  board.segues.push_back({"OpenNewIntervalDetailInEditingMode",
                          VXIntervalOverviewViewController::kSceneName, kDetailNavigationScene,
                          SegueKind::Present});
  board.segues.push_back({"OpenIntervalZoneSetting", VXIntervalOverviewViewController::kSceneName,
                          VXIntervalZonesSettingViewController::kSceneName, SegueKind::Show});
  // Handed over once complete: the description is moved out here, so nothing may be added to it
  // afterwards.
  registry.registerStoryboard(kVXIntervalStoryboardName, std::move(board));
}
