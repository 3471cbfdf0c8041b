/*
 * Runs the voice coach settings table. On load it fills the row models and interval choices from
 * the settings, then starts serving the table. Taps open or close an inline picker, open the voice
 * list or request a spoken sample. Picker choices and switch flips update the row model, write the
 * setting and refresh only as much of the table as changed. The table methods answer from rows and
 * the picker methods from intervals, so both must be loaded before the table is served, and rows
 * must change before the table is told of an insertion or deletion.
 */
#include "src/screens/settings/vx_settings_voice_feedback_view_controller.h"

#include <algorithm>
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

VXSettingsVoiceFeedbackViewController::~VXSettingsVoiceFeedbackViewController() = default;

void VXSettingsVoiceFeedbackViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_voicefeedback"));
  setTableView(VXMakeSettingsTable(*view()));
  VXRegisterSettingsVoiceCellNibs();
  auto table = tableView();
  for (const char* nib : {"VXLabelCell", "VXLabelValueCell", "VXLabelSwitchCell",
                          "VXVolumeSliderCell", "VXPickerCell"})
    table->registerNibForCellReuseIdentifier(nib, nib);
  // Both loads come before the table is served at the end of this method, because the row counts,
  // cell texts and picker selections are all read from these two objects.
  rows.load();
  intervals.load();
  // The observer's closure holds the screen weakly. The screen keeps the observer token, so a
  // strong capture could tie the two together and keep the screen alive after it is closed.
  std::weak_ptr<VXSettingsVoiceFeedbackViewController> weak =
      sharedAs<VXSettingsVoiceFeedbackViewController>();
  voiceObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVoiceSettingsChanged, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
          self->currentVoiceChanged(n);
      });
  table->setBounces(false);
  showCurrentVoiceName();
  styleTableView();
  setTitle(VXSettingsLocalized("Voice Coach"));
  // The interval texts go into the row models, not into cells. pickerViewDidSelectRow overwrites
  // the same fields later, so a cell built at any time shows the current choice.
  rows.intervalDistanceCell->valueText =
      VXSettingsVoiceIntervals::storedText(VXSettingsVoiceIntervals::kDistanceTag);
  rows.intervalTimeCell->valueText =
      VXSettingsVoiceIntervals::storedText(VXSettingsVoiceIntervals::kTimeTag);
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsVoiceFeedbackViewController>());
}

// Changes only the model of the language row, so a caller with a visible table has to reload it,
// as currentVoiceChanged does. With no module, manager or current voice the text becomes empty.
void VXSettingsVoiceFeedbackViewController::showCurrentVoiceName() {
  auto module = VXVoiceFeedbackModule::sharedModule();
  auto voice = module && module->voiceManager() ? module->voiceManager()->currentVoice() : nullptr;
  rows.generalLanguageCell->valueText = voice ? voice->name() : std::string();
}

// --- table ---

int VXSettingsVoiceFeedbackViewController::numberOfSectionsInTableView(TableView&) {
  return rows.shownSectionCount();
}

int VXSettingsVoiceFeedbackViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  return rows.shownRowCount(section);
}

std::optional<double> VXSettingsVoiceFeedbackViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& indexPath) {
  // The picker test comes first because an open picker takes a row of its own among the ordinary
  // ones. Other rows use the style sheet's height, or 44 when it gives none.
  if (rows.hasPickerAt(indexPath))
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
    // Sections 2 and 3 are the ones with titles, so they get more room. These numbers must stay in
    // step with the title method and with the header view method, which returns nullptr for the
    // same two.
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

// Builds a cell by the type number of the row's model: 3 is a switch, 7 the volume slider, 0 a
// label, 1 a label with a value and 8 the inline picker. Other types get a label that can't be
// selected. A missing model counts as type 0 and leaves the label cell without an update.
std::shared_ptr<platform::ui::TableViewCell>
VXSettingsVoiceFeedbackViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                      const IndexPath& indexPath) {
  auto model = rows.rowAt(indexPath);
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
      // The cell refers to its switch weakly, so the pointer is locked and checked before the
      // handler is attached.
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
      // Cells are reused, so the alignment is set in both cases. Centring only the sample row
      // would leave its alignment on the next row that receives the same cell.
      if (auto title = cell ? cell->titleLabel() : nullptr)
        title->setTextAlignment(model == rows.generalPlayVoiceCell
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
      const int tag = rows.pickerTag();
      // The tag tells the shared picker methods which list to use, so it is set before the reload,
      // which asks for row counts and titles. The stored row is selected last, once the rows
      // exist, and without animation.
      if (picker && intervals.choices(tag)) {
        const bool time = tag == VXSettingsVoiceIntervals::kTimeTag;
        cell->setTag(tag);
        picker->setTag(tag);
        auto self = sharedAs<VXSettingsVoiceFeedbackViewController>();
        picker->setDelegate(std::static_pointer_cast<platform::ui::PickerViewDelegate>(self));
        picker->setDataSource(std::static_pointer_cast<platform::ui::PickerViewDataSource>(self));
        picker->setRightLabelText(VXSettingsVoiceIntervals::unit(tag));
        picker->setAccessibilityLabel(
            (time ? rows.intervalTimeCell : rows.intervalDistanceCell)->title.value_or(""));
        picker->reloadAllComponents();
        picker->selectRow(intervals.selectedRow(tag), 0, false);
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
  // A failed dequeue or cast ends here as an empty cell, so the table always receives one.
  return result ? result : std::make_shared<platform::ui::TableViewCell>();
}

// The model is fetched before anything else because toggling a picker can shift the rows, after
// which indexPath may point to a different row. The section number is still valid afterwards,
// since pickers come and go within a section.
void VXSettingsVoiceFeedbackViewController::tableViewDidSelectRowAtIndexPath(
    TableView& table,
    const IndexPath& indexPath) {
  auto model = rows.rowAt(indexPath);
  if (model) {
    const int identifier = model->identifier;
    // Row identifiers double as interval tags: only the distance and time rows have choices, so a
    // non-null list means that the row has a picker.
    if (intervals.choices(identifier)) {
      togglePickerForRow(indexPath, identifier);
    } else if (identifier == VXSettingsVoiceRows::kLanguage) {
      VXPerformSettingsSegue(*this, kVXSettingsStoryboardName, "OpenVoiceFeedbackLanguageSettings",
                             sharedAs<platform::Object>());
    }
    if (indexPath.section == 3 || indexPath.section == 4 ||
        identifier == VXSettingsVoiceRows::kPlayVoice ||
        identifier == VXSettingsVoiceRows::kIntervalSound)
      playSoundForCell(model);
  }
  // Closing a picker above the tapped row moved that row up: deselect where it is now.
  if (auto selected = table.indexPathForSelectedRow())
    table.deselectRowAtIndexPath(*selected, true);
}

// Keeps at most one picker open by closing the current one before opening another. The check for a
// picker directly below the tapped row must come before closePicker, otherwise a second tap would
// close the picker and open it again at once.
void VXSettingsVoiceFeedbackViewController::togglePickerForRow(const IndexPath& indexPath,
                                                               int identifier) {
  auto table = tableView();
  // A second tap on the row closes its own picker.
  const bool pickerBelow =
      rows.hasPickerAt(IndexPath::forRow(indexPath.row + 1, indexPath.section));
  IndexPath row = indexPath;
  if (auto closed = rows.closePicker()) {
    // closePicker has already removed the row from the model, so the counts agree with this
    // deletion. Deletion and insertion are separate batches, which lets the insertion use
    // positions as they are after the deletion.
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({*closed}, TableViewRowAnimation::Fade);
    table->endUpdates();
    // Example: the picker is at row 1 and row 2 is tapped. Removing row 1 moves the tapped row to
    // 1, so the new picker has to open below row 1. Without the correction it would land one row
    // too low.
    if (closed->section == row.section && closed->row < row.row)
      row = IndexPath::forRow(row.row - 1, row.section);
  }
  if (!pickerBelow) {
    const IndexPath at = rows.openPickerBelow(row, identifier);
    table->beginUpdates();
    table->insertRowsAtIndexPaths({at}, TableViewRowAnimation::Fade);
    table->endUpdates();
  }
  // After a closing tap no picker is left, and the scroll method dereferences the picker's path
  // without checking it.
  if (rows.pickerIndexPath())
    scrollPickerIntoViewIfNeeded();
}

// Estimates where the picker's lower edge falls on the screen and scrolls only if that is below
// the screen's end. With a status bar of 20, a navigation bar of 44, a row top of 400 and no
// scroll offset, the edge is at 20 + 44 + 400 + 162 = 626: a screen 568 high scrolls, one 667 high
// doesn't.
void VXSettingsVoiceFeedbackViewController::scrollPickerIntoViewIfNeeded() {
  auto table = tableView();
  float statusBar =
      static_cast<float>(platform::ui::Application::shared().statusBarFrame().size.height);
  float navigationBar = 0;
  if (auto* navigation = navigationController())
    if (auto bar = navigation->navigationBar())
      navigationBar = static_cast<float>(bar->frame().size.height);
  const auto picker = *rows.pickerIndexPath();
  const float top = static_cast<float>(table->rectForRowAtIndexPath(picker).minY());
  const float offset = static_cast<float>(table->contentOffset().y);
  const float bottom =
      statusBar + navigationBar + (top - offset) + static_cast<float>(kPickerRowHeight);
  if (bottom > static_cast<float>(platform::ui::Screen::mainScreen().bounds().size.height))
    table->scrollToRowAtIndexPath(picker, platform::ui::TableViewScrollPosition::Bottom, true);
}

// --- pickers ---

int VXSettingsVoiceFeedbackViewController::pickerViewNumberOfRowsInComponent(
    platform::ui::PickerView& picker,
    int) {
  return intervals.rowCount(picker.tag());
}

std::optional<std::string> VXSettingsVoiceFeedbackViewController::pickerViewTitleForRow(
    platform::ui::PickerView& picker,
    int row,
    int) {
  return intervals.title(picker.tag(), row);
}

double VXSettingsVoiceFeedbackViewController::pickerViewWidthForComponent(
    platform::ui::PickerView& picker,
    int) {
  // The font is looked up at the first request and kept, with the system font at 17 as the
  // fallback.
  if (!pickerFont_) {
    auto font = VXStyleSheet::globalStyleSheet()->pickerLabelFont();
    pickerFont_ = font ? font->font() : platform::graphics::Font::systemFontOfSize(17);
  }
  const int count = intervals.rowCount(picker.tag());
  // Only the last title is measured. The factor 1.8 adds room around it and 50 is the lower limit:
  // a text 20 wide gives 36 and so 50, a text 30 wide gives 54.
  const std::string last = count > 0 ? intervals.title(picker.tag(), count - 1) : "";
  const float width =
      static_cast<float>(platform::graphics::sizeWithFont(last, *pickerFont_).width) * 1.8f;
  return std::max(width, 50.0f);
}

void VXSettingsVoiceFeedbackViewController::pickerViewDidSelectRow(platform::ui::PickerView& picker,
                                                                   int row,
                                                                   int) {
  const int tag = picker.tag();
  // choose both stores the setting and returns the text for the row. An unknown tag or a row out
  // of range gives no text, and then nothing is changed here either.
  const auto text = intervals.choose(tag, row);
  if (!text)
    return;
  (tag == VXSettingsVoiceIntervals::kTimeTag ? rows.intervalTimeCell : rows.intervalDistanceCell)
      ->valueText = *text;
  // The value row sits directly above its picker, hence row - 1. Reloading just that row leaves
  // the picker itself untouched while the user is working with it.
  const auto open = rows.pickerIndexPath();
  if (open && open->row > 0) {
    auto table = tableView();
    table->beginUpdates();
    table->reloadRowsAtIndexPaths({IndexPath::forRow(open->row - 1, open->section)},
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
  auto model = indexPath ? rows.rowAt(*indexPath) : nullptr;
  if (!model)
    return;
  // The new state comes from flipping the model, not from reading the control, so this handler
  // must run exactly once per change or the two drift apart.
  model->switchOn = !model->switchOn;
  // Switching a value or event on lets the user hear it. The coach's own switch and music pausing
  // are left out.
  if (model->switchOn && model != rows.generalEnableCell && model != rows.pauseMusicCell)
    playSoundForCell(model);
  rows.saveSwitches();
  // Only the coach's own switch changes the rows (one row while it is off); any other switch
  // already shows its new state, and reloading would lay every row out again.
  if (model == rows.generalEnableCell)
    table->reloadData();
}

// Builds the phrase at once from the cell as it is now; only the posting waits for the main queue.
// The notification carries the phrase under "userObject".
void VXSettingsVoiceFeedbackViewController::playSoundForCell(
    const std::shared_ptr<VXSettingsCell>& cell) {
  if (!cell)
    return;
  std::string phrase = rows.samplePhrase(*cell);
  // Held weakly so that a waiting sample doesn't keep a closed screen alive. If the screen has
  // gone by then, the phrase is still posted, with a null sender.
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
  showCurrentVoiceName();
  if (auto table = tableView())
    table->reloadData();
}

void VXSettingsVoiceFeedbackViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}

// May be called repeatedly: the storyboard content sits behind the once flag, because its segues
// are appended to a list and a second run would add them again.
void VXRegisterSettingsVoiceScreens() {
  VXRegisterSettingsScreens();
  VXRegisterSettingsVoiceCellNibs();
  static std::once_flag once;
  std::call_once(once, [] {
    VXAddSettingsStoryboardContent(kVXSettingsStoryboardName, [](auto& board) {
      // Scenes are stored as factories, so a controller is created when a scene is asked for, not
      // at registration.
      board.scenes[VXSettingsVoiceFeedbackViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsVoiceFeedbackViewController>();
      };
      board.scenes[VXSettingsVoiceFeedbackLanguageViewController::kSceneName] = [] {
        return std::make_shared<VXSettingsVoiceFeedbackLanguageViewController>();
      };
      board.segues.push_back({"OpenVoiceFeedbackSettings", "VXSettingsMainViewController",
                              VXSettingsVoiceFeedbackViewController::kSceneName});
      // The identifier must match the one performed when the language row is tapped.
      board.segues.push_back({"OpenVoiceFeedbackLanguageSettings",
                              VXSettingsVoiceFeedbackViewController::kSceneName,
                              VXSettingsVoiceFeedbackLanguageViewController::kSceneName});
    });
  });
}
