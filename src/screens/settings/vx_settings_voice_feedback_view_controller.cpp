#include "src/screens/settings/vx_settings_voice_feedback_view_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/text.h"
#include "platform/graphics/text.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/screens/settings/vx_settings_voice_cells.h"
#include "src/screens/settings/vx_settings_voice_feedback_language_view_controller.h"
#include "src/session/vx_session_settings.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"
#include "src/workouts/vx_workout_constants.h"

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewRowAnimation;

namespace {

std::string voiceFormatG(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string voiceOffText() {
  return platform::text::uppercased(VXSettingsLocalized("off"));
}

// The value text of an interval row: off for -1 and 0, else the number and its unit.
std::string voiceIntervalValueText(float value, const std::string& unit) {
  if (value == -1 || value == 0)
    return voiceOffText();
  return voiceFormatG(value) + " " + unit;
}

std::shared_ptr<VXSettingsCell> voiceRow(unsigned long type, int identifier) {
  auto cell = VXSettingsCell::initWithType(type);
  cell->identifier = identifier;
  return cell;
}

}  // namespace

VXSettingsVoiceFeedbackViewController::~VXSettingsVoiceFeedbackViewController() = default;

void VXSettingsVoiceFeedbackViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_voicefeedback"));
  setTableView(VXMakeSettingsTable(*view()));
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsVoiceFeedbackViewController>());
}

void VXSettingsVoiceFeedbackViewController::initialize() {
  VXRegisterSettingsVoiceCellNibs();
  auto table = tableView();
  for (const char* nib : {"VXLabelCell", "VXLabelValueCell", "VXLabelSwitchCell",
                          "VXVolumeSliderCell", "VXPickerCell"})
    table->registerNibForCellReuseIdentifier(nib, nib);

  generalEnableCell = voiceRow(3, 0);
  generalVolumeCell = voiceRow(7, 1);
  generalLanguageCell = voiceRow(1, 2);
  generalPlayVoiceCell = voiceRow(0, 3);
  intervalDistanceCell = voiceRow(1, kDistanceTag);
  intervalTimeCell = voiceRow(1, kTimeTag);
  intervalSoundCell = voiceRow(3, 6);
  sayDistanceCell = voiceRow(3, 0);
  sayDurationCell = voiceRow(3, 0);
  sayPaceCell = voiceRow(3, 0);
  saySpeedCell = voiceRow(3, 0);
  sayCurHeartRateCell = voiceRow(3, 0);
  sayCaloriesCell = voiceRow(3, 0);
  otherHeartRateZoneCell = voiceRow(3, 0);
  otherWorkoutCell = voiceRow(3, 0);
  otherSummaryCell = voiceRow(3, 0);
  otherSystemEventsCell = voiceRow(3, 0);
  otherShortFeedbackCell = voiceRow(3, 0);
  pauseMusicCell = voiceRow(3, 0);
  tableCells = {{generalEnableCell, generalVolumeCell, generalLanguageCell},
                {generalPlayVoiceCell},
                {intervalDistanceCell, intervalTimeCell, intervalSoundCell},
                {sayDistanceCell, sayDurationCell, sayPaceCell, saySpeedCell, sayCurHeartRateCell,
                 sayCaloriesCell},
                {otherHeartRateZoneCell, otherWorkoutCell, otherSummaryCell, otherSystemEventsCell,
                 otherShortFeedbackCell},
                {pauseMusicCell}};

  distancePickerData = {platform::Value("-")};
  for (double d : {0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0})
    distancePickerData.emplace_back(d);
  timePickerData = {platform::Value("-")};
  for (double t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 45, 60})
    timePickerData.emplace_back(t);

  showPickerTag = -1;
  auto store = VXSettings::settings();
  selectedDistancePickerRow =
      rowForValue(store->get(settings::vfbDistanceBetweenFeedback), distancePickerData);
  selectedTimePickerRow = rowForValue(store->get(settings::vfbTimeBetweenFeedback), timePickerData);

  std::weak_ptr<VXSettingsVoiceFeedbackViewController> weak =
      sharedAs<VXSettingsVoiceFeedbackViewController>();
  voiceObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVoiceSettingsChanged, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
          self->currentVoiceChanged(n);
      });
}

void VXSettingsVoiceFeedbackViewController::initializeUI() {
  tableView()->setBounces(false);
  auto store = VXSettings::settings();
  generalEnableCell->switchOn = store->get(settings::vfbEnabled);
  intervalSoundCell->switchOn = store->get(settings::vfbPlayBeepOnDistanceInterval);
  sayDistanceCell->switchOn = store->get(settings::vfbSayDistance);
  sayDurationCell->switchOn = store->get(settings::vfbSayTime);
  sayPaceCell->switchOn = store->get(settings::vfbSayPace);
  saySpeedCell->switchOn = store->get(settings::vfbSaySpeed);
  sayCurHeartRateCell->switchOn = store->get(settings::vfbSayHeartrate);
  sayCaloriesCell->switchOn = store->get(settings::vfbSayKCal);
  otherWorkoutCell->switchOn = store->get(settings::vfbSayWorkout);
  otherHeartRateZoneCell->switchOn = store->get(settings::vfbSayHeartrateZoneEvents);
  otherSummaryCell->switchOn = store->get(settings::vfbSessionSummaryEnabled);
  otherSystemEventsCell->switchOn = store->get(settings::vfbSaySystemEvents);
  otherShortFeedbackCell->switchOn = store->get(settings::vfbShortFeedbackEnabled);
  pauseMusicCell->switchOn = store->get(settings::vfbPauseMusic);
  generalLanguageCell->showDisclosureIcon = true;
  auto module = VXVoiceFeedbackModule::sharedModule();
  auto voice = module && module->voiceManager() ? module->voiceManager()->currentVoice() : nullptr;
  generalLanguageCell->valueText = voice ? voice->name() : std::string();
}

void VXSettingsVoiceFeedbackViewController::styleUI() {
  styleTableView();
}

std::string VXSettingsVoiceFeedbackViewController::unitName() const {
  return VXSettingsLocalized(VXSettings::settings()->get(settings::isMetric) ? "km" : "mi");
}

void VXSettingsVoiceFeedbackViewController::localizeUI() {
  setTitle(VXSettingsLocalized("Voice Coach"));
  const std::string unit = unitName();
  generalEnableCell->title = VXSettingsLocalized("Enable Voice Coach");
  generalVolumeCell->title = VXSettingsLocalized("Volume");
  generalLanguageCell->title = VXSettingsLocalized("Language");
  generalPlayVoiceCell->title = VXSettingsLocalized("Play Voice Coach");
  intervalDistanceCell->title = VXSettingsLocalized("Distance");
  intervalTimeCell->title = VXSettingsLocalized("Time");
  intervalSoundCell->title = VXSettingsFormat(VXSettingsLocalized("Sound at %@"), {unit});
  sayDistanceCell->title = VXSettingsLocalized("Distance");
  sayDurationCell->title = VXSettingsLocalized("Duration");
  sayPaceCell->title = VXSettingsFormat(VXSettingsLocalized("Pace of last %@"), {unit});
  saySpeedCell->title = VXSettingsFormat(VXSettingsLocalized("Speed of last %@"), {unit});
  sayCurHeartRateCell->title = VXSettingsLocalized("Current Heart Rate");
  sayCaloriesCell->title = VXSettingsLocalized("Calories");
  otherHeartRateZoneCell->title = VXSettingsLocalized("Heart Rate Zone");
  otherWorkoutCell->title = VXSettingsLocalized("Selected Workout");
  otherSummaryCell->title = VXSettingsLocalized("Activity Summary");
  otherSystemEventsCell->title = VXSettingsLocalized("System Events");
  otherShortFeedbackCell->title = VXSettingsLocalized("Short Feedback");
  pauseMusicCell->title = VXSettingsLocalized("Pause Music");
  auto store = VXSettings::settings();
  intervalDistanceCell->valueText =
      voiceIntervalValueText(store->get(settings::vfbDistanceBetweenFeedback), unit);
  intervalTimeCell->valueText = voiceIntervalValueText(store->get(settings::vfbTimeBetweenFeedback),
                                                       VXSettingsLocalized("min"));
}

int VXSettingsVoiceFeedbackViewController::rowForValue(
    float value,
    const std::vector<platform::Value>& pickerArray) {
  if (value == -1)
    return 0;
  for (size_t i = 1; i < pickerArray.size(); ++i)
    if (pickerArray[i].floatValue() == value)
      return static_cast<int>(i);
  return 0;
}

bool VXSettingsVoiceFeedbackViewController::hasPickerAtIndexPath(const IndexPath& indexPath) const {
  return pickerIndexPath && pickerIndexPath->section == indexPath.section &&
         pickerIndexPath->row == indexPath.row;
}

void VXSettingsVoiceFeedbackViewController::insertPickerInSection(int section, int index) {
  VXSettingsSections rebuilt;
  rebuilt.reserve(tableCells.size());
  for (int s = 0; s < static_cast<int>(tableCells.size()); ++s) {
    std::vector<std::shared_ptr<VXSettingsCell>> rows;
    for (int r = 0; r < static_cast<int>(tableCells[s].size()); ++r) {
      if (s == section && r == index)
        rows.push_back(VXSettingsCell::initWithType(8));
      rows.push_back(tableCells[s][r]);
    }
    if (s == section && index >= static_cast<int>(tableCells[s].size()))
      rows.push_back(VXSettingsCell::initWithType(8));
    rebuilt.push_back(std::move(rows));
  }
  tableCells = std::move(rebuilt);
}

void VXSettingsVoiceFeedbackViewController::removePickerFromSection(int section, int index) {
  if (section < 0 || section >= static_cast<int>(tableCells.size()))
    return;
  auto& rows = tableCells[section];
  if (index >= 0 && index < static_cast<int>(rows.size()))
    rows.erase(rows.begin() + index);
}

// --- table ---

int VXSettingsVoiceFeedbackViewController::numberOfSectionsInTableView(TableView&) {
  return generalEnableCell && generalEnableCell->switchOn ? static_cast<int>(tableCells.size()) : 1;
}

int VXSettingsVoiceFeedbackViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  if (!generalEnableCell || !generalEnableCell->switchOn)
    return 1;
  return VXSettingsRowCount(tableCells, section);
}

std::optional<double> VXSettingsVoiceFeedbackViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& indexPath) {
  if (hasPickerAtIndexPath(indexPath))
    return kPickerRowHeight;
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(44);
}

std::optional<double> VXSettingsVoiceFeedbackViewController::tableViewHeightForHeaderInSection(
    TableView&,
    int section) {
  switch (section) {
    case 1:
      return 1;
    case 2:
    case 3:
      return 25;
    default:
      return 15;
  }
}

std::optional<std::string> VXSettingsVoiceFeedbackViewController::tableViewTitleForHeaderInSection(
    TableView&,
    int section) {
  if (section == 2)
    return VXSettingsLocalized("Receive Coaching per");
  if (section == 3)
    return VXSettingsLocalized("Say on Selected Interval");
  return std::string();
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsVoiceFeedbackViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                      const IndexPath& indexPath) {
  auto model = VXSettingsRowAt(tableCells, indexPath);
  const unsigned long type = model ? model->type : 0;
  auto labelCell = [&](const char* identifier) {
    auto cell = std::dynamic_pointer_cast<VXLabelCell>(
        table.dequeueReusableCellWithIdentifier(identifier, indexPath));
    if (cell && model)
      cell->updateWithModel(*model);
    return cell;
  };
  std::shared_ptr<platform::ui::TableViewCell> result;
  switch (type) {
    case 3: {
      auto cell = std::dynamic_pointer_cast<VXLabelSwitchCell>(labelCell("VXLabelSwitchCell"));
      if (auto toggle = cell ? cell->enabledSwitch.lock() : nullptr) {
        VXSettingsOnValueChanged(*toggle, sharedAs<VXSettingsVoiceFeedbackViewController>(),
                                 &VXSettingsVoiceFeedbackViewController::switchValueChanged);
      }
      result = cell;
      break;
    }
    case 7:
      result = table.dequeueReusableCellWithIdentifier("VXVolumeSliderCell", indexPath);
      break;
    case 0: {
      auto cell = labelCell("VXLabelCell");
      if (auto title = cell ? cell->titleLabel() : nullptr)
        title->setTextAlignment(model == generalPlayVoiceCell
                                    ? platform::graphics::TextAlignment::Center
                                    : platform::graphics::TextAlignment::Natural);
      result = cell;
      break;
    }
    case 1:
      result = labelCell("VXLabelValueCell");
      break;
    case 8: {
      auto cell = std::dynamic_pointer_cast<VXPickerCell>(
          table.dequeueReusableCellWithIdentifier("VXPickerCell", indexPath));
      auto picker = cell ? cell->pickerView.lock() : nullptr;
      if (picker && (showPickerTag == kDistanceTag || showPickerTag == kTimeTag)) {
        const bool time = showPickerTag == kTimeTag;
        cell->setTag(showPickerTag);
        picker->setTag(showPickerTag);
        auto self = sharedAs<VXSettingsVoiceFeedbackViewController>();
        picker->setDelegate(std::static_pointer_cast<platform::ui::PickerViewDelegate>(self));
        picker->setDataSource(std::static_pointer_cast<platform::ui::PickerViewDataSource>(self));
        picker->setRightLabelText(time ? VXSettingsLocalized("min") : unitName());
        picker->setAccessibilityLabel(
            (time ? intervalTimeCell : intervalDistanceCell)->title.value_or(""));
        picker->reloadAllComponents();
        picker->selectRow(time ? selectedTimePickerRow : selectedDistancePickerRow, 0, false);
      }
      result = cell;
      break;
    }
    default: {
      auto cell = labelCell("VXLabelCell");
      if (cell)
        cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
      result = cell;
      break;
    }
  }
  return result ? result : std::make_shared<platform::ui::TableViewCell>();
}

void VXSettingsVoiceFeedbackViewController::tableViewDidSelectRowAtIndexPath(
    TableView& table,
    const IndexPath& indexPath) {
  auto model = VXSettingsRowAt(tableCells, indexPath);
  if (model) {
    const int identifier = model->identifier;
    if (identifier == kDistanceTag || identifier == kTimeTag) {
      togglePickerForRow(indexPath, identifier);
    } else if (identifier == 2) {
      VXPerformSettingsSegue(*this, kVXSettingsStoryboardName, "OpenVoiceFeedbackLanguageSettings",
                             sharedAs<platform::Object>());
    }
    if (indexPath.section == 3 || indexPath.section == 4 || identifier == 3 || identifier == 6)
      playSoundForCell(model);
  }
  // Closing a picker above the tapped row moved that row up: deselect where it is now.
  if (auto selected = table.indexPathForSelectedRow())
    table.deselectRowAtIndexPath(*selected, true);
}

void VXSettingsVoiceFeedbackViewController::togglePickerForRow(const IndexPath& indexPath,
                                                               int identifier) {
  auto table = tableView();
  const int section = indexPath.section;
  const int row = indexPath.row;
  const bool pickerBelow =
      pickerIndexPath && pickerIndexPath->section == section && pickerIndexPath->row == row + 1;
  bool removedAbove = false;
  if (pickerIndexPath) {
    const IndexPath open = *pickerIndexPath;
    removePickerFromSection(open.section, open.row);
    showPickerTag = -1;
    pickerIndexPath.reset();
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({open}, TableViewRowAnimation::Fade);
    table->endUpdates();
    removedAbove = open.section == section && open.row < row;
  }
  if (!pickerBelow) {
    showPickerTag = identifier;
    const IndexPath at = IndexPath::forRow(removedAbove ? row : row + 1, section);
    pickerIndexPath = at;
    insertPickerInSection(at.section, at.row);
    table->beginUpdates();
    table->insertRowsAtIndexPaths({at}, TableViewRowAnimation::Fade);
    table->endUpdates();
  }
  if (pickerIndexPath)
    scrollPickerIntoViewIfNeeded();
}

void VXSettingsVoiceFeedbackViewController::scrollPickerIntoViewIfNeeded() {
  auto table = tableView();
  float statusBar =
      static_cast<float>(platform::ui::Application::shared().statusBarFrame().size.height);
  float navigationBar = 0;
  if (auto* navigation = navigationController())
    if (auto bar = navigation->navigationBar())
      navigationBar = static_cast<float>(bar->frame().size.height);
  const float top = static_cast<float>(table->rectForRowAtIndexPath(*pickerIndexPath).minY());
  const float offset = static_cast<float>(table->contentOffset().y);
  const float bottom =
      statusBar + navigationBar + (top - offset) + static_cast<float>(kPickerRowHeight);
  if (bottom > static_cast<float>(platform::ui::Screen::mainScreen().bounds().size.height))
    table->scrollToRowAtIndexPath(*pickerIndexPath, platform::ui::TableViewScrollPosition::Bottom,
                                  true);
}

// --- pickers ---

const std::vector<platform::Value>* VXSettingsVoiceFeedbackViewController::pickerDataForTag(
    int tag) const {
  if (tag == kDistanceTag)
    return &distancePickerData;
  if (tag == kTimeTag)
    return &timePickerData;
  return nullptr;
}

std::string VXSettingsVoiceFeedbackViewController::pickerTitle(int tag, int row) const {
  const auto* data = pickerDataForTag(tag);
  if (!data || row < 0 || row >= static_cast<int>(data->size()))
    return std::string();
  const auto& entry = (*data)[row];
  if (row == 0)
    return entry.isString() ? entry.stringValue() : std::string("-");
  if (tag == kDistanceTag)
    return voiceFormatG(entry.floatValue());
  return std::to_string(static_cast<int>(entry.floatValue())) + " ";
}

int VXSettingsVoiceFeedbackViewController::pickerViewNumberOfRowsInComponent(
    platform::ui::PickerView& picker,
    int) {
  const auto* data = pickerDataForTag(picker.tag());
  return data ? static_cast<int>(data->size()) : 0;
}

std::optional<std::string> VXSettingsVoiceFeedbackViewController::pickerViewTitleForRow(
    platform::ui::PickerView& picker,
    int row,
    int) {
  return pickerTitle(picker.tag(), row);
}

double VXSettingsVoiceFeedbackViewController::pickerViewWidthForComponent(
    platform::ui::PickerView& picker,
    int) {
  if (!pickerFont_) {
    auto font = VXStyleSheet::globalStyleSheet()->pickerLabelFont();
    pickerFont_ = font ? font->font() : platform::graphics::Font::systemFontOfSize(17);
  }
  const auto* data = pickerDataForTag(picker.tag());
  const std::string last =
      data && !data->empty() ? pickerTitle(picker.tag(), static_cast<int>(data->size()) - 1) : "";
  const float width =
      static_cast<float>(platform::graphics::sizeWithFont(last, *pickerFont_).width) * 1.8f;
  return std::max(width, 50.0f);
}

void VXSettingsVoiceFeedbackViewController::pickerViewDidSelectRow(platform::ui::PickerView& picker,
                                                                   int row,
                                                                   int) {
  const int tag = picker.tag();
  const auto* data = pickerDataForTag(tag);
  if (!data || row < 0 || row >= static_cast<int>(data->size()))
    return;
  auto store = VXSettings::settings();
  const float value = row == 0 ? -1.0f : (*data)[row].floatValue();
  if (tag == kDistanceTag) {
    store->set(settings::vfbDistanceBetweenFeedback, value);
    selectedDistancePickerRow = row;
    intervalDistanceCell->valueText =
        row == 0 ? voiceOffText() : voiceFormatG(value) + " " + unitName();
  } else {
    store->set(settings::vfbTimeBetweenFeedback, value);
    selectedTimePickerRow = row;
    intervalTimeCell->valueText =
        row == 0 ? voiceOffText()
                 : std::to_string(static_cast<int>(value)) + " " + VXSettingsLocalized("min");
  }
  if (pickerIndexPath && pickerIndexPath->row > 0) {
    auto table = tableView();
    table->beginUpdates();
    table->reloadRowsAtIndexPaths(
        {IndexPath::forRow(pickerIndexPath->row - 1, pickerIndexPath->section)},
        TableViewRowAnimation::Automatic);
    table->endUpdates();
  }
}

// --- switches and samples ---

void VXSettingsVoiceFeedbackViewController::switchValueChanged(const platform::ui::View& control) {
  auto table = tableView();
  if (!table)
    return;
  auto indexPath = VXSettingsIndexPathOfControl(*table, control);
  auto model = indexPath ? VXSettingsRowAt(tableCells, *indexPath) : nullptr;
  if (!model)
    return;
  model->switchOn = !model->switchOn;
  if (model->switchOn && model != generalEnableCell && model != pauseMusicCell)
    playSoundForCell(model);
  saveSwitchChanges();
  // Only the coach's own switch changes the rows (one row while it is off); any other switch
  // already shows its new state, and reloading would lay every row out again.
  if (model == generalEnableCell)
    table->reloadData();
}

void VXSettingsVoiceFeedbackViewController::saveSwitchChanges() {
  auto store = VXSettings::settings();
  store->disableAutosaveSettings();
  store->set(settings::vfbEnabled, generalEnableCell->switchOn);
  store->set(settings::vfbPlayBeepOnDistanceInterval, intervalSoundCell->switchOn);
  store->set(settings::vfbSayDistance, sayDistanceCell->switchOn);
  store->set(settings::vfbSayTime, sayDurationCell->switchOn);
  store->set(settings::vfbSayPace, sayPaceCell->switchOn);
  store->set(settings::vfbSaySpeed, saySpeedCell->switchOn);
  store->set(settings::vfbSayHeartrate, sayCurHeartRateCell->switchOn);
  store->set(settings::vfbSayKCal, sayCaloriesCell->switchOn);
  store->set(settings::vfbSayWorkout, otherWorkoutCell->switchOn);
  store->set(settings::vfbSayHeartrateZoneEvents, otherHeartRateZoneCell->switchOn);
  store->set(settings::vfbSessionSummaryEnabled, otherSummaryCell->switchOn);
  store->set(settings::vfbSaySystemEvents, otherSystemEventsCell->switchOn);
  store->set(settings::vfbShortFeedbackEnabled, otherShortFeedbackCell->switchOn);
  store->set(settings::vfbPauseMusic, pauseMusicCell->switchOn);
  store->enableAutosaveSettings();
  store->save();
}

std::string VXSettingsVoiceFeedbackViewController::samplePhraseForCell(
    const VXSettingsCell& cell) const {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  const std::string u = metric ? "kilometers" : "miles";
  const std::string s = metric ? "kph" : "mph";
  const bool shortOn = otherShortFeedbackCell->switchOn;
  if (&cell == generalPlayVoiceCell.get()) {
    std::string phrase;
    if (intervalSoundCell->switchOn)
      phrase += "beep ";
    if (sayDistanceCell->switchOn)
      phrase += shortOn ? "20 " + u + " " : "distance 20 " + u + " ";
    if (sayDurationCell->switchOn)
      phrase += shortOn ? "5 minutes 20 seconds " : "duration 5 minutes 20 seconds ";
    if (sayPaceCell->switchOn)
      phrase += shortOn ? "3 minutes 25 seconds " : "pace 3 minutes 25 seconds ";
    if (saySpeedCell->switchOn)
      phrase += shortOn ? "8.5 " + s + " " : "speed 8.5 " + s + " ";
    if (sayCurHeartRateCell->switchOn)
      phrase += "heartrate 143 ";
    if (sayCaloriesCell->switchOn)
      phrase += shortOn ? "1540 kCal" : "1540 kCal burned";
    return phrase;
  }
  if (&cell == intervalSoundCell.get())
    return "beep";
  if (&cell == sayDistanceCell.get())
    return shortOn ? "20 " + u : "distance 20 " + u;
  if (&cell == sayDurationCell.get())
    return shortOn ? "5 minutes 20 seconds" : "duration 5 minutes 20 seconds";
  if (&cell == sayPaceCell.get())
    return shortOn ? "3 minutes 25 seconds" : "pace 3 minutes 25 seconds";
  if (&cell == saySpeedCell.get())
    return shortOn ? "8.5 " + s : "speed 8.5 " + s;
  if (&cell == sayCurHeartRateCell.get())
    return "heartrate 143";
  if (&cell == sayCaloriesCell.get())
    return shortOn ? "1540 kCal" : "1540 kCal burned";
  if (&cell == otherWorkoutCell.get())
    return "workoutSuccessful";
  if (&cell == otherHeartRateZoneCell.get())
    return shortOn ? "zone 3" : "heartrateZone 3";
  if (&cell == otherSummaryCell.get())
    return shortOn ? "sumSummary 8.5 " + s
                   : "sumSummary sumAvgSpeed 8.5 " + s + " sumAvgHeartrate 145";
  if (&cell == otherSystemEventsCell.get())
    return "lowBattery";
  if (&cell == otherShortFeedbackCell.get())
    return shortOn ? "2 " + u + " 5 minutes 20 seconds"
                   : "distance 2 " + u + " duration 5 minutes 20 seconds";
  return std::string();
}

void VXSettingsVoiceFeedbackViewController::playSoundForCell(
    const std::shared_ptr<VXSettingsCell>& cell) {
  if (!cell)
    return;
  std::string phrase = samplePhraseForCell(*cell);
  std::weak_ptr<platform::Object> poster = sharedAs<platform::Object>();
  // After the tap or switch handler has returned (and the settings were saved).
  platform::DispatchQueue::main()->async([poster, phrase = std::move(phrase)] {
    platform::Dictionary info;
    info["userObject"] = platform::Value(phrase);
    platform::NotificationCenter::defaultCenter().post(
        kNotifyVoiceFeedbackTextWithObject, poster.lock(), platform::Value(std::move(info)));
  });
}

void VXSettingsVoiceFeedbackViewController::currentVoiceChanged(const platform::Notification&) {
  auto module = VXVoiceFeedbackModule::sharedModule();
  auto voice = module && module->voiceManager() ? module->voiceManager()->currentVoice() : nullptr;
  generalLanguageCell->valueText = voice ? voice->name() : std::string();
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsVoiceFeedbackViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}

void VXRegisterSettingsVoiceScreens() {
  VXRegisterSettingsScreens();
  VXRegisterSettingsVoiceCellNibs();
  static std::once_flag once;
  std::call_once(once, [] {
    VXAddSettingsStoryboardContent(kVXSettingsStoryboardName, [](auto& board) {
      board.scenes[VXSettingsVoiceFeedbackViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsVoiceFeedbackViewController>();
      };
      board.scenes[VXSettingsVoiceFeedbackLanguageViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsVoiceFeedbackLanguageViewController>();
      };
      board.segues.push_back({"OpenVoiceFeedbackSettings", "VXSettingsMainViewController",
                              VXSettingsVoiceFeedbackViewController::kSceneName});
      board.segues.push_back({"OpenVoiceFeedbackLanguageSettings",
                              VXSettingsVoiceFeedbackViewController::kSceneName,
                              VXSettingsVoiceFeedbackLanguageViewController::kSceneName});
    });
  });
}
