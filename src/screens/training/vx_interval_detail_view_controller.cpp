#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/application.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_workout.h"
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
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;
using platform::ui::View;

namespace {

constexpr double kWidth = 375;
constexpr double kNameRowHeight = 50;
constexpr double kStatsRowHeight = 50;
constexpr double kWarmUpRowHeight = 60;
constexpr double kBarsTop = 12;
constexpr double kBarsHeight = 40;
constexpr double kAddButtonSize = 30;
constexpr double kDescriptionExtraHeight = 66;
constexpr double kTopInset = -21;
constexpr double kEditingBottomInset = -25;
constexpr const char* kFormatterCacheKey = "VXIntervalDetailDurationFormatter";

std::shared_ptr<View> viewAt(const Rect& frame, unsigned mask) {
  auto v = std::make_shared<View>(frame);
  v->setAutoresizingMask(mask);
  return v;
}

std::shared_ptr<platform::ui::Label> labelAt(const Rect& frame, unsigned mask) {
  auto l = std::make_shared<platform::ui::Label>(frame);
  l->setAutoresizingMask(mask);
  return l;
}

template <typename Cell>
std::shared_ptr<Cell> newCell(double height) {
  auto cell = std::make_shared<Cell>(platform::ui::TableViewCellStyle::Default, "");
  cell->setFrame(Rect(0, 0, kWidth, height));
  cell->contentView()->setFrame(cell->bounds());
  return cell;
}

platform::ui::NibContents nibWith(const std::shared_ptr<platform::ui::TableViewCell>& cell) {
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.topLevelObjects.push_back(cell);
  return contents;
}

void registerCellNibs() {
  using namespace platform::ui;
  auto& registry = NibRegistry::shared();
  if (registry.hasNib("VXIntervalNameCell"))
    return;
  constexpr unsigned kW = kAutoresizingFlexibleWidth;
  registry.registerNib("VXIntervalNameCell", [](const std::shared_ptr<platform::Object>&) {
    auto cell = newCell<VXIntervalNameCell>(kNameRowHeight);
    auto field = std::make_shared<TextField>(Rect(15, 5, kWidth - 30, kNameRowHeight - 10));
    field->setAutoresizingMask(kW);
    cell->contentView()->addSubview(field);
    cell->nameTextField = field;
    return nibWith(cell);
  });
  registry.registerNib("VXIntervalStatsCell", [](const std::shared_ptr<platform::Object>&) {
    auto cell = newCell<VXIntervalStatsCell>(kStatsRowHeight);
    auto total = labelAt(Rect(15, 0, kWidth - 15 - 135, kStatsRowHeight), kW);
    cell->contentView()->addSubview(total);
    cell->totalStatsLabel = total;
    std::weak_ptr<View>* views[] = {&cell->slowIntervalsView, &cell->mediumIntervalsView,
                                    &cell->fastIntervalsView};
    std::weak_ptr<Label>* labels[] = {&cell->slowIntervalsLabel, &cell->mediumIntervalsLabel,
                                      &cell->fastIntervalsLabel};
    for (int i = 0; i < 3; ++i) {
      auto box =
          viewAt(Rect(kWidth - 15 - (3 - i) * 40 + 5, 12, 35, 26), kAutoresizingFlexibleLeftMargin);
      box->layer()->setCornerRadius(3);
      auto count = labelAt(box->bounds(), kW | kAutoresizingFlexibleHeight);
      count->setTextAlignment(TextAlignment::Center);
      box->addSubview(count);
      cell->contentView()->addSubview(box);
      *views[i] = box;
      *labels[i] = count;
    }
    return nibWith(cell);
  });
  registry.registerNib(
      "VXIntervalWarmUpCoolDownCell", [](const std::shared_ptr<platform::Object>&) {
        auto cell = newCell<VXIntervalWarmUpCoolDownCell>(kWarmUpRowHeight);
        const double half = kWidth / 2;
        for (int i = 0; i < 2; ++i) {
          auto part =
              viewAt(Rect(half * i, 0, half, kWarmUpRowHeight),
                     kW | (i ? kAutoresizingFlexibleLeftMargin : kAutoresizingFlexibleRightMargin));
          auto text = labelAt(Rect(15, 8, half - 30, 20), kW);
          auto value = labelAt(Rect(15, 30, half - 30, 22), kW);
          auto button = Button::buttonWithType(ButtonType::Custom);
          button->setFrame(part->bounds());
          button->setAutoresizingMask(kW | kAutoresizingFlexibleHeight);
          button->setTag(i);
          part->addSubview(text);
          part->addSubview(value);
          part->addSubview(button);
          cell->contentView()->addSubview(part);
          (i ? cell->coolDownView : cell->warmUpView) = part;
          (i ? cell->coolDownTextLabel : cell->warmUpTextLabel) = text;
          (i ? cell->coolDownValueLabel : cell->warmUpValueLabel) = value;
          (i ? cell->coolDownButton : cell->warmUpButton) = button;
        }
        return nibWith(cell);
      });
  registry.registerNib("VXIntervalItemsContentCell", [](const std::shared_ptr<platform::Object>&) {
    auto cell =
        newCell<VXIntervalItemsContentCell>(VXIntervalDetailViewController::kIntervalsCellHeight);
    const double side = 15 + kAddButtonSize + 8;
    auto bars = viewAt(Rect(side, kBarsTop, kWidth - 2 * side, kBarsHeight), kW);
    auto container = viewAt(
        Rect(0, kBarsTop + kBarsHeight + 12, kWidth,
             VXIntervalDetailViewController::kIntervalsCellHeight - kBarsTop - kBarsHeight - 12),
        kW | kAutoresizingFlexibleHeight);
    cell->contentView()->addSubview(bars);
    cell->contentView()->addSubview(container);
    cell->intervalVisualizationView = bars;
    cell->intervalItemContainerView = container;
    for (int i = 0; i < 2; ++i) {
      auto add = Button::buttonWithType(ButtonType::Custom);
      add->setFrame(Rect(i ? kWidth - 15 - kAddButtonSize : 15,
                         kBarsTop + (kBarsHeight - kAddButtonSize) / 2, kAddButtonSize,
                         kAddButtonSize));
      add->setAutoresizingMask(i ? kAutoresizingFlexibleLeftMargin : kAutoresizingNone);
      add->setAccessibilityLabel(
          VXTrainingLocalized(i ? "Add Interval at End" : "Add Interval at Start"));
      cell->contentView()->addSubview(add);
      (i ? cell->rightAddButton : cell->leftAddButton) = add;
    }
    return nibWith(cell);
  });
  registry.registerNib("VXIntervalDescriptionCell", [](const std::shared_ptr<platform::Object>&) {
    auto cell = newCell<VXIntervalDescriptionCell>(100);
    auto title = labelAt(Rect(15, 10, kWidth - 30, 22), kW);
    auto text = std::make_shared<TextView>(Rect(10, 36, kWidth - 20, 60));
    text->setAutoresizingMask(kW | kAutoresizingFlexibleHeight);
    text->setEditable(false);
    text->setScrollEnabled(false);
    cell->contentView()->addSubview(title);
    cell->contentView()->addSubview(text);
    cell->descriptionTextLabel = title;
    cell->descriptionValueTextView = text;
    return nibWith(cell);
  });
}

// A titled bar item in the user's language (the platform's system items are English only).
std::shared_ptr<platform::ui::BarButtonItem> barItem(const char* key,
                                                     platform::ui::BarButtonItemStyle style,
                                                     platform::ui::BarButtonItem::Action action) {
  return std::make_shared<platform::ui::BarButtonItem>(VXTrainingLocalized(key), style,
                                                       std::move(action));
}

void refreshBar(platform::ui::ViewController& screen) {
  if (auto* navigation = screen.navigationController()) {
    navigation->navigationBar()->setNeedsLayout();
    navigation->navigationBar()->setNeedsDisplay();
  }
}

template <typename Cell>
std::shared_ptr<Cell> loadCell(const std::string& nib,
                               const std::shared_ptr<platform::Object>& owner) {
  auto contents = platform::ui::NibRegistry::shared().loadNib(nib, owner);
  if (!contents || contents->topLevelObjects.empty())
    return nullptr;
  return std::dynamic_pointer_cast<Cell>(contents->topLevelObjects.front());
}

}  // namespace

void VXRegisterIntervalCellNibs() {
  registerCellNibs();
}

VXIntervalDetailViewController::~VXIntervalDetailViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto s = VXSettings::settings())
    s->removeObserverWithTarget(this);
}

void VXIntervalDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string(type == 1 ? "interval_training_add" : "interval_training_detail"));
  setLocalyticsScreenName(std::string("Interval Training - Option Detail"));
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  setWorkoutInfo();
  VXSettings::settings()->addObserverForSetting(
      settings::isMetric, sharedAs<VXIntervalDetailViewController>(),
      &VXIntervalDetailViewController::metricSettingChanged);
  std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::kUIApplicationWillTerminateNotification, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->keepPendingEdits();
      });
}

void VXIntervalDetailViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  keepPendingEdits();
}

// Leaving by the back button, Escape or the drawer, or quitting, keeps the name being typed.
void VXIntervalDetailViewController::keepPendingEdits() {
  if (!editing_ || cancelled_ || !intervalWorkout || !isViewLoaded())
    return;
  saveNameAndHideKeyboard();
}

void VXIntervalDetailViewController::initialize() {
  registerCellNibs();
  auto self = sharedAs<VXIntervalDetailViewController>();
  std::weak_ptr<VXIntervalDetailViewController> weak = self;
  nameCell = loadCell<VXIntervalNameCell>("VXIntervalNameCell", self);
  statsCell = loadCell<VXIntervalStatsCell>("VXIntervalStatsCell", self);
  warmUpCoolDownCell = loadCell<VXIntervalWarmUpCoolDownCell>("VXIntervalWarmUpCoolDownCell", self);
  intervalsCell = loadCell<VXIntervalItemsContentCell>("VXIntervalItemsContentCell", self);
  descriptionCell = loadCell<VXIntervalDescriptionCell>("VXIntervalDescriptionCell", self);
  if (auto field = nameCell->nameTextField.lock())
    field->setDelegate(std::weak_ptr<platform::ui::TextFieldDelegate>(self));
  for (auto button :
       {warmUpCoolDownCell->warmUpButton.lock(), warmUpCoolDownCell->coolDownButton.lock()})
    if (button)
      button->addTarget(
          [weak](platform::ui::Control& control, const platform::ui::Event*) {
            if (auto s = weak.lock())
              s->warmUpCoolDownSelected(control.tag());
          },
          platform::ui::kControlEventTouchUpInside);
  auto picker = std::make_shared<VXDurationPickerCell>(platform::ui::TableViewCellStyle::Default,
                                                       "VXWUCDDurationPickerCell");
  picker->setFrame(Rect(0, 0, kWidth, kPickerRowHeight));
  if (auto p = picker->typedPickerView()) {
    p->setDelegate(std::weak_ptr<VXBasePickerViewDelegate>(self));
    p->setType(2);
    p->setMinValue(0);
    p->setMaxValue(3540000);
    p->setSecondsStepSize(1);
  }
  pickerCell = picker;
  auto bindAdd = [weak](const std::shared_ptr<platform::ui::Button>& b, bool left) {
    if (b)
      b->addTarget(
          [weak, left](platform::ui::Control&, const platform::ui::Event*) {
            if (auto s = weak.lock())
              left ? s->onLeftAddButtonTapped() : s->onRightAddButtonTapped();
          },
          platform::ui::kControlEventTouchUpInside);
  };
  bindAdd(intervalsCell->leftAddButton.lock(), true);
  bindAdd(intervalsCell->rightAddButton.lock(), false);
  updateIntervalCellSize();
  tableCells = {{0, {nameCell, statsCell, warmUpCoolDownCell, pickerCell}},
                {1, {intervalsCell}},
                {2, {descriptionCell}}};
  warmUpCoolDownSelection = 2;

  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Grouped);
  setTableView(table);
  auto choose = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  choose->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(choose);
  chooseWorkoutButton = choose;
  using platform::ui::LayoutAttribute;
  using platform::ui::LayoutConstraint;
  using platform::ui::LayoutRelation;
  auto make = [&](View* a, LayoutAttribute aa, View* b, LayoutAttribute ba, double c) {
    return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, 1, c);
  };
  auto bottom = make(root.get(), LayoutAttribute::Bottom, choose.get(), LayoutAttribute::Bottom, 0);
  chooseWorkoutButtonBottomConstraint = bottom;
  LayoutConstraint::activateConstraints(
      {make(choose.get(), LayoutAttribute::Leading, root.get(), LayoutAttribute::Leading, 0),
       make(choose.get(), LayoutAttribute::Trailing, root.get(), LayoutAttribute::Trailing, 0),
       make(choose.get(), LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute,
            kChooseButtonHeight),
       bottom});
  choose->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto s = weak.lock())
          s->chooseWorkoutButtonTapped();
      },
      platform::ui::kControlEventTouchUpInside);

  intervalVisualizationViewController =
      std::make_shared<VXIntervalWorkoutVisualizationViewController>();
  if (auto holder = intervalsCell->intervalVisualizationView.lock()) {
    auto bars = intervalVisualizationViewController->view();
    bars->setFrame(holder->bounds());
    bars->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleHeight);
    holder->addSubview(bars);
  }
  intervalVisualizationViewController->setSelectable(true);
  intervalVisualizationViewController->setUsePaceBoundsFromSettings(true);
  intervalVisualizationViewController->setDelegate(self);

  auto board = platform::ui::Storyboard::storyboardWithName(kVXIntervalStoryboardName);
  intervalItemViewController = std::dynamic_pointer_cast<VXIntervalItemViewController>(
      board
          ? board->instantiateViewControllerWithIdentifier(VXIntervalItemViewController::kSceneName)
          : nullptr);
  if (!intervalItemViewController)
    intervalItemViewController = std::make_shared<VXIntervalItemViewController>();
  if (auto container = intervalsCell->intervalItemContainerView.lock()) {
    auto editor = intervalItemViewController->view();
    editor->setFrame(container->bounds());
    editor->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleHeight);
    addChildViewController(intervalItemViewController);
    container->addSubview(editor);
    intervalItemViewController->didMoveToParentViewController(this);
  }
}

void VXIntervalDetailViewController::updateEditButton() {
  std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
  navigationItem()->setRightBarButtonItem(barItem(
      editing_ ? "Done" : "Edit",
      editing_ ? platform::ui::BarButtonItemStyle::Done : platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto s = weak.lock())
          s->setEditing(!s->isEditing(), true);
      }));
  refreshBar(*this);
}

void VXIntervalDetailViewController::initializeUI() {
  std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
  if (intervalWorkout && !intervalWorkout->isDefault()) {
    using platform::ui::BarButtonItemStyle;
    if (type != 0) {
      navigationItem()->setRightBarButtonItem(
          barItem("Save", BarButtonItemStyle::Done, [weak](platform::ui::BarButtonItem&) {
            if (auto s = weak.lock())
              s->addWorkoutSaveButtonTapped();
          }));
      navigationItem()->setLeftBarButtonItem(
          barItem("Cancel", BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
            if (auto s = weak.lock())
              s->addWorkoutCancelButtonTapped();
          }));
    } else {
      updateEditButton();
    }
  }
  warmUpCoolDownSelection = 2;
  for (auto b :
       {warmUpCoolDownCell->warmUpButton.lock(), warmUpCoolDownCell->coolDownButton.lock()})
    if (b)
      b->setEnabled(editing_);
  for (auto b : {intervalsCell->leftAddButton.lock(), intervalsCell->rightAddButton.lock()})
    if (b)
      b->setHidden(!editing_);
  for (auto& [section, cells] : tableCells)
    for (auto& cell : cells)
      cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  auto table = tableView();
  table->setAlwaysBounceVertical(false);
  table->setBounces(false);
  placeChooseButton();
  tapGestureRecognizer = std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer& recognizer) {
        if (auto s = weak.lock())
          s->onTap(recognizer.locationInView(s->tableView().get()));
      });
  tapGestureRecognizer->setCancelsTouchesInView(false);
  std::weak_ptr<VXIntervalDetailViewController> weakSelf = weak;
  table->setDataSource(weakSelf);
  table->setDelegate(weakSelf);
}

// Editing hides the select button below the screen; otherwise it sits on the bottom bars.
void VXIntervalDetailViewController::placeChooseButton() {
  auto table = tableView();
  auto constraint = chooseWorkoutButtonBottomConstraint.lock();
  if (!table || !constraint)
    return;
  auto inset = table->contentInset();
  inset.top = kTopInset;
  if (editing_) {
    inset.bottom = kEditingBottomInset;
    constraint->setConstant(-kChooseButtonHeight);
  } else {
    inset.bottom = kChooseButtonHeight;
    constraint->setConstant(bottomLayoutGuide()->length());
  }
  if (table->contentInset() != inset)
    table->setContentInset(inset);
}

void VXIntervalDetailViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  if (auto constraint = chooseWorkoutButtonBottomConstraint.lock();
      constraint && !editing_ && constraint->constant() != bottomLayoutGuide()->length())
    constraint->setConstant(bottomLayoutGuide()->length());
  if (descriptionCell)
    if (auto text = descriptionCell->descriptionValueTextView.lock()) {
      if (auto font = VXStyleSheet::globalStyleSheet()->fontBodyText()) {
        text->setFont(font->font());
        text->setTextColor(font->fontColor());
      }
      text->setBackgroundColor(Color::clearColor());
    }
}

void VXIntervalDetailViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto table = tableView();
  table->setBackgroundColor(sheet->bgColorMain());
  table->setSeparatorColor(sheet->tableCellSeparatorColor().value_or(Color::lightGrayColor()));
  for (auto& weak : {statsCell->totalStatsLabel, warmUpCoolDownCell->warmUpTextLabel,
                     warmUpCoolDownCell->coolDownTextLabel, descriptionCell->descriptionTextLabel})
    if (auto l = weak.lock())
      setStyleSheetFont(*l, sheet->tableCellLabelFont());
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  // The counts on their intensity's colour: white where it reads, else dark.
  const std::pair<std::weak_ptr<platform::ui::Label>, std::optional<Color>> counts[] = {
      {statsCell->fastIntervalsLabel, sheet->colorRed()},
      {statsCell->mediumIntervalsLabel, sheet->colorOrange()},
      {statsCell->slowIntervalsLabel, sheet->colorGreenLight()}};
  for (const auto& [weak, ground] : counts)
    if (auto l = weak.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(3, 3, VXStyleTextColorOn(ground.value_or(white))));
  for (auto& weak : {warmUpCoolDownCell->warmUpValueLabel, warmUpCoolDownCell->coolDownValueLabel})
    if (auto l = weak.lock())
      setStyleSheetFont(*l, sheet->tableValueFont());
  if (auto field = nameCell->nameTextField.lock())
    if (auto font = sheet->tableCellLabelFont()) {
      field->setFont(font->font());
      field->setTextColor(font->fontColor());
    }
  if (auto v = statsCell->fastIntervalsView.lock())
    v->setBackgroundColor(sheet->colorRed());
  if (auto v = statsCell->mediumIntervalsView.lock())
    v->setBackgroundColor(sheet->colorOrange());
  if (auto v = statsCell->slowIntervalsView.lock())
    v->setBackgroundColor(sheet->colorGreenLight());
  if (auto b = chooseWorkoutButton.lock()) {
    b->setBackgroundColor(VXStyleColorGreenDark());
    setStyleSheetFont(*b, sheet->fontWithSize(6, 2, white));
  }
  for (auto b : {intervalsCell->leftAddButton.lock(), intervalsCell->rightAddButton.lock()})
    if (b) {
      b->setImage(imageNamed("ic_plus", sheet->tintColor().value_or(white)),
                  platform::ui::kControlStateNormal);
      b->setBackgroundColor(white);
      b->layer()->setCornerRadius(kAddButtonSize / 2);
      b->layer()->setShadowColor(Color::blackColor());
      b->layer()->setShadowOffset({0, 1});
      b->layer()->setShadowRadius(0.5);
      b->layer()->setShadowOpacity(0.2);
    }
  for (auto& [section, cells] : tableCells)
    for (auto& cell : cells) {
      cell->setBackgroundColor(sheet->tableBgColor());
      cell->setSeparatorInset(EdgeInsets{0, 15, 0, 0});
    }
}

void VXIntervalDetailViewController::localizeUI() {
  setTitle(VXTrainingLocalized(type != 0 ? "Add Interval Training" : "Interval Training"));
  if (auto field = nameCell->nameTextField.lock())
    field->setPlaceholder(VXTrainingLocalized("Enter name"));
  if (auto l = warmUpCoolDownCell->warmUpTextLabel.lock())
    l->setText(VXTrainingLocalized("Warm-Up"));
  if (auto l = warmUpCoolDownCell->coolDownTextLabel.lock())
    l->setText(VXTrainingLocalized("Cool-Down"));
  // The row's two halves are buttons over their texts; a screen reader names them so.
  if (auto b = warmUpCoolDownCell->warmUpButton.lock())
    b->setAccessibilityLabel(VXTrainingLocalized("Warm-Up"));
  if (auto b = warmUpCoolDownCell->coolDownButton.lock())
    b->setAccessibilityLabel(VXTrainingLocalized("Cool-Down"));
  nameCell->setAccessibilityLabel(VXAccessibilityText("Name"));
  if (auto l = descriptionCell->descriptionTextLabel.lock())
    l->setText(VXTrainingLocalized("Description"));
  if (auto b = chooseWorkoutButton.lock())
    b->setTitle(VXTrainingLocalized("Select this training"), platform::ui::kControlStateNormal);
}

void VXIntervalDetailViewController::setWorkoutInfo() {
  if (!intervalWorkout)
    return;
  if (auto field = nameCell->nameTextField.lock()) {
    const bool unnamed =
        intervalWorkout->customTitle().empty() && intervalWorkout->titleLocalizationKey().empty();
    field->setText(editing_ && unnamed ? std::string() : VXWorkoutTitle(*intervalWorkout));
  }
  updateWorkoutDetails();
  intervalVisualizationViewController->setWorkoutItems(intervalWorkout->workoutItems());
  if (intervalWorkout->isDefault()) {
    if (auto text = descriptionCell->descriptionValueTextView.lock())
      text->setText(VXWorkoutDescriptionText(*intervalWorkout).value_or(""));
    std::weak_ptr<platform::ui::TableView> table = tableView();
    platform::DispatchQueue::main()->async([table] {
      if (auto t = table.lock())
        t->reloadData();
    });
  }
  intervalItemViewController->setEditable(editing_);
  std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
  intervalItemViewController->setDeleteButtonActionBlock([weak](const ItemPtr& item) {
    if (auto s = weak.lock())
      s->deleteItem(item);
  });
  intervalItemViewController->setItemChangedBlock([weak](const ItemPtr& item) {
    if (auto s = weak.lock())
      s->itemChanged(item);
  });
  const auto items = intervalWorkout->workoutItems();
  const size_t index = intervalVisualizationViewController->currentlySelectedIndex();
  intervalItemViewController->setWorkoutItem(index < items.size() ? items[index] : nullptr);
  updateDeleteButtonState();
}

int VXIntervalDetailViewController::regularIntervalCount() const {
  int count = 0;
  if (intervalWorkout)
    for (const auto& item : intervalWorkout->workoutItems())
      if (item->intensity() != 3 && item->intensity() != 4)
        ++count;
  return count;
}

void VXIntervalDetailViewController::updateDeleteButtonState() {
  if (auto b = intervalItemViewController->deleteButton.lock())
    b->setEnabled(regularIntervalCount() > 1);
}

void VXIntervalDetailViewController::updateIntervalCellSize() {
  auto frame = intervalsCell->frame();
  frame.size.height = editing_ ? kIntervalsCellEditingHeight : kIntervalsCellHeight;
  if (intervalsCell->frame() != frame) {
    intervalsCell->setFrame(frame);
    intervalsCell->contentView()->setFrame(intervalsCell->bounds());
  }
}

void VXIntervalDetailViewController::setEditing(bool editing, bool animated) {
  if (isViewLoaded() && warmUpCoolDownSelection != 2)
    warmUpCoolDownSelected(warmUpCoolDownSelection);
  const bool leaving = editing_ && !editing;
  editing_ = editing;
  if (!isViewLoaded())
    return;
  for (auto b :
       {warmUpCoolDownCell->warmUpButton.lock(), warmUpCoolDownCell->coolDownButton.lock()})
    if (b)
      b->setEnabled(editing);
  for (auto b : {intervalsCell->leftAddButton.lock(), intervalsCell->rightAddButton.lock()})
    if (b)
      b->setHidden(!editing);
  intervalItemViewController->setEditable(editing);
  if (leaving)
    saveNameAndHideKeyboard();
  if (intervalWorkout && intervalWorkout->customTitle().empty() &&
      intervalWorkout->titleLocalizationKey().empty())
    if (auto field = nameCell->nameTextField.lock())
      field->setText(editing ? std::string() : VXWorkoutTitle(*intervalWorkout));
  if (type == 0 && intervalWorkout && !intervalWorkout->isDefault())
    updateEditButton();
  if (editing && animated) {
    std::weak_ptr<VXIntervalDetailViewController> weak = sharedAs<VXIntervalDetailViewController>();
    View::animateWithDuration(0.2, [weak] {
      if (auto s = weak.lock())
        s->placeChooseButton();
    });
  } else {
    placeChooseButton();
  }
  updateIntervalCellSize();
  auto table = tableView();
  table->beginUpdates();
  (void)table->endUpdates();
}

void VXIntervalDetailViewController::warmUpCoolDownSelected(int tag) {
  auto table = tableView();
  table->beginUpdates();
  if (warmUpCoolDownSelection == 2) {
    warmUpCoolDownSelection = tag;
    (void)table->insertRowsAtIndexPaths({IndexPath::forRow(3, 0)}, TableViewRowAnimation::Fade);
    if (!tapAttached_) {
      table->addGestureRecognizer(tapGestureRecognizer);
      tapAttached_ = true;
    }
  } else if (warmUpCoolDownSelection == tag) {
    warmUpCoolDownSelection = 2;
    (void)table->deleteRowsAtIndexPaths({IndexPath::forRow(3, 0)}, TableViewRowAnimation::Fade);
    if (tapAttached_) {
      table->removeGestureRecognizer(tapGestureRecognizer.get());
      tapAttached_ = false;
    }
  } else {
    warmUpCoolDownSelection = tag;
  }
  (void)table->endUpdates();
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto warm = warmUpCoolDownCell->warmUpValueLabel.lock();
  auto cool = warmUpCoolDownCell->coolDownValueLabel.lock();
  for (auto& l : {warm, cool})
    if (l)
      setStyleSheetFont(*l, sheet->tableValueFont());
  auto open = warmUpCoolDownSelection == 0 ? warm : warmUpCoolDownSelection == 1 ? cool : nullptr;
  if (open)
    if (auto tint = sheet->tintColor())
      open->setTextColor(*tint);
  if (auto picker = durationPickerView(); picker && intervalWorkout) {
    // Named after the row it edits: the interval editor below has a duration wheel of its own.
    if (auto wheels = picker->pickerView(); wheels && warmUpCoolDownSelection != 2)
      wheels->setAccessibilityLabel(
          VXTrainingLocalized(warmUpCoolDownSelection == 0 ? "Warm-Up" : "Cool-Down"));
    picker->setCurrentValue(warmUpCoolDownSelection == 0 ? intervalWorkout->warmupDuration()
                                                         : intervalWorkout->cooldownDuration());
  }
}

VXDurationPickerView* VXIntervalDetailViewController::durationPickerView() const {
  auto cell = std::dynamic_pointer_cast<VXDurationPickerCell>(pickerCell);
  return cell ? cell->typedPickerView().get() : nullptr;
}

void VXIntervalDetailViewController::hideWarmUpOrCoolDownPickerIfNecessary() {
  if (auto field = nameCell->nameTextField.lock())
    (void)field->resignFirstResponder();
  if (warmUpCoolDownSelection != 2)
    warmUpCoolDownSelected(warmUpCoolDownSelection);
}

void VXIntervalDetailViewController::onTap(platform::graphics::Point inTable) {
  auto table = tableView();
  auto content = warmUpCoolDownCell->contentView();
  const auto p = content->convertPointFromView(inTable, table.get());
  if (!content->pointInside(p, nullptr))
    hideWarmUpOrCoolDownPickerIfNecessary();
}

std::shared_ptr<VXDatabaseWorkoutItem> VXIntervalDetailViewController::firstItemOfIntensity(
    std::int64_t intensity) const {
  for (const auto& item : intervalWorkout->workoutItems())
    if (item->intensity() == intensity)
      return item;
  return nullptr;
}

void VXIntervalDetailViewController::pickerViewDidChangeCurrentValue(VXBasePickerView&,
                                                                     double value,
                                                                     int) {
  if (warmUpCoolDownSelection == 2 || !intervalWorkout)
    return;
  const bool warmUp = warmUpCoolDownSelection == 0;
  auto item = firstItemOfIntensity(warmUp ? 3 : 4);
  if (item && value <= 0) {
    intervalVisualizationViewController->removeWorkoutItem(item);
    intervalWorkout->removeWorkoutItem(item);
    (void)item->deleteObject();
  } else if (item) {
    item->setValue(value);
    saveAndSendNotification();
    intervalVisualizationViewController->updateWorkoutItem(item);
  } else if (value <= 0) {
    return;
  } else if (warmUp) {
    auto created = VXDatabaseWorkoutItem::createWarmUpWorkoutItem(value);
    auto items = intervalWorkout->workoutItems();
    if (!items.empty())
      intervalVisualizationViewController->addWorkoutItemBeforeItem(created, items.front());
    else
      intervalVisualizationViewController->addWorkoutItemAtIndex(created, 0);
    if (items.empty())
      intervalWorkout->addWorkoutItem(created);
    else
      intervalWorkout->insertWorkoutItem(created, 0);
    saveAndSendNotification();
  } else {
    auto created = VXDatabaseWorkoutItem::createCoolDownWorkoutItem(value);
    auto items = intervalWorkout->workoutItems();
    if (!items.empty())
      intervalVisualizationViewController->addWorkoutItemAfterItem(created, items.back());
    else
      intervalVisualizationViewController->addWorkoutItemAtIndex(created, 0);
    intervalWorkout->addWorkoutItem(created);
    saveAndSendNotification();
  }
  resetWarmUpAndCoolDownValues();
  updateWorkoutDetails();
}

bool VXIntervalDetailViewController::saveWorkout() {
  auto saved = intervalWorkout->save();
  if (saved)
    return true;
  platform::log(platform::LogLevel::Error,
                "The interval workout could not be saved: " + saved.error().localizedDescription());
  platform::ui::AlertView::create("", VXTrainingLocalized("Your changes could not be saved."), {},
                                  VXTrainingLocalized("OK"))
      ->show();
  return false;
}

void VXIntervalDetailViewController::saveAndSendNotification() {
  if (saveWorkout())
    notifications::postNotificationName(kNotifyIntervalWorkoutEdited);
}

void VXIntervalDetailViewController::addInterval(bool left) {
  if (!intervalWorkout || intervalVisualizationViewController->isAddingOrRemovingItem())
    return;
  auto shown = intervalItemViewController->workoutItem();
  std::shared_ptr<VXDatabaseWorkoutItem> item;
  if (shown && shown->itemType() == 1) {
    item = VXDatabaseWorkoutItem::createDurationWorkoutItem(60000.0, 1);
  } else {
    const bool metric = VXSettings::settings()->get(settings::isMetric);
    item = VXDatabaseWorkoutItem::createDistanceWorkoutItem(
        metric ? 1000.0 : static_cast<double>(VXUnitConverter::milesToMeter(1.0f)), 1);
  }
  if (!item)
    return;
  const auto items = intervalWorkout->workoutItems();
  const size_t selected = intervalVisualizationViewController->currentlySelectedIndex();
  const auto anchor = selected < items.size() ? items[selected] : nullptr;
  if (left) {
    if (selected < items.size())
      intervalWorkout->insertWorkoutItem(item, selected);
    else
      intervalWorkout->addWorkoutItem(item);
    if (anchor)
      intervalVisualizationViewController->addWorkoutItemBeforeItem(item, anchor);
    else
      intervalVisualizationViewController->addWorkoutItemAtIndex(item, 0);
  } else {
    if (selected + 1 < items.size())
      intervalWorkout->insertWorkoutItem(item, selected + 1);
    else
      intervalWorkout->addWorkoutItem(item);
    if (anchor)
      intervalVisualizationViewController->addWorkoutItemAfterItem(item, anchor);
    else
      intervalVisualizationViewController->addWorkoutItemAtIndex(item, items.size());
  }
  intervalItemViewController->setWorkoutItem(item);
  updateDeleteButtonState();
  updateWorkoutDetails();
  hideWarmUpOrCoolDownPickerIfNecessary();
  // Stored at once, as every other edit: leaving or quitting the editor loses no interval.
  saveAndSendNotification();
}

// A deleted interval leaves the store too, so no item row is left without its workout.
void VXIntervalDetailViewController::deleteItem(const ItemPtr& item) {
  if (!item || !intervalWorkout || intervalVisualizationViewController->isAddingOrRemovingItem() ||
      regularIntervalCount() <= 1)
    return;
  auto items = intervalWorkout->workoutItems();
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end())
    return;
  const size_t index = static_cast<size_t>(it - items.begin());
  intervalVisualizationViewController->removeWorkoutItem(item);
  intervalWorkout->removeWorkoutItem(item);
  (void)item->deleteObject();
  saveAndSendNotification();
  items = intervalWorkout->workoutItems();
  if (!items.empty())
    intervalItemViewController->setWorkoutItem(items[index > 0 ? index - 1 : 0]);
  updateDeleteButtonState();
  updateWorkoutDetails();
  hideWarmUpOrCoolDownPickerIfNecessary();
}

void VXIntervalDetailViewController::itemChanged(const ItemPtr& item) {
  intervalVisualizationViewController->updateWorkoutItem(item);
  updateWorkoutDetails();
  hideWarmUpOrCoolDownPickerIfNecessary();
  saveAndSendNotification();
}

void VXIntervalDetailViewController::intervalVisualizationDidSelectWorkout(const ItemPtr& item,
                                                                           size_t) {
  intervalItemViewController->setWorkoutItem(item);
  hideWarmUpOrCoolDownPickerIfNecessary();
}

void VXIntervalDetailViewController::updateWorkoutDetails() {
  if (!intervalWorkout)
    return;
  if (auto l = statsCell->totalStatsLabel.lock())
    l->setText(VXWorkoutHelper::sharedInstance()
                   ->descriptionValueStringForWorkout(*intervalWorkout)
                   .value_or(""));
  const auto counts = VXWorkoutHelper::intervalIntensityCountForWorkout(*intervalWorkout);
  if (auto l = statsCell->slowIntervalsLabel.lock())
    l->setText(std::to_string(counts[0]));
  if (auto l = statsCell->mediumIntervalsLabel.lock())
    l->setText(std::to_string(counts[1]));
  if (auto l = statsCell->fastIntervalsLabel.lock())
    l->setText(std::to_string(counts[2]));
  resetWarmUpAndCoolDownValues();
}

void VXIntervalDetailViewController::resetWarmUpAndCoolDownValues() {
  if (!intervalWorkout)
    return;
  if (!warmUpCoolDownFormatter)
    warmUpCoolDownFormatter =
        std::make_shared<VXDurationFormatter>(0, VXSettings::settings()->get(settings::isMetric));
  auto text = [&](double ms) -> std::string {
    if (ms < 1000)
      return "-";
    return warmUpCoolDownFormatter
        ->stringForObjectValue(platform::Value(static_cast<std::int64_t>(ms / 1000)))
        .value_or("-");
  };
  if (auto l = warmUpCoolDownCell->warmUpValueLabel.lock())
    l->setText(text(intervalWorkout->warmupDuration()));
  if (auto l = warmUpCoolDownCell->coolDownValueLabel.lock())
    l->setText(text(intervalWorkout->cooldownDuration()));
}

void VXIntervalDetailViewController::saveNameAndHideKeyboard() {
  auto field = nameCell->nameTextField.lock();
  if (!field || !intervalWorkout)
    return;
  intervalWorkout->setCustomTitle(field->text());
  (void)field->resignFirstResponder();
  saveAndSendNotification();
}

bool VXIntervalDetailViewController::textFieldShouldBeginEditing(platform::ui::TextField&) {
  if (!editing_)
    return false;
  if (warmUpCoolDownSelection != 2)
    warmUpCoolDownSelected(warmUpCoolDownSelection);
  return true;
}

bool VXIntervalDetailViewController::textFieldShouldReturn(platform::ui::TextField&) {
  saveNameAndHideKeyboard();
  return true;
}

void VXIntervalDetailViewController::chooseWorkoutButtonTapped() {
  if (!intervalWorkout)
    return;
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                      platform::Value(intervalWorkout->objectId()));
  VXTrainingNavigation::openActivitySetupPage();
  if (auto* navigation = navigationController())
    navigation->popToRootViewControllerAnimated(true);
}

// Save keeps the name still being typed: the workout is stored as the screen shows it. A save the
// store refuses keeps the screen open with the user's entries.
void VXIntervalDetailViewController::addWorkoutSaveButtonTapped() {
  if (intervalWorkout) {
    if (auto field = nameCell->nameTextField.lock())
      intervalWorkout->setCustomTitle(field->text());
    if (!saveWorkout())
      return;
  }
  notifications::postNotificationName(kNotifyIntervalWorkoutCreated);
  dismissViewControllerAnimated(true);
}

void VXIntervalDetailViewController::addWorkoutCancelButtonTapped() {
  auto workout = intervalWorkout;
  cancelled_ = true;
  dismissViewControllerAnimated(true);
  if (workout)
    (void)workout->deleteObject();
}

void VXIntervalDetailViewController::metricSettingChanged() {
  VXWorkoutHelper::sharedInstance()->clearFormatterCache();
  updateWorkoutDetails();
}

int VXIntervalDetailViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return intervalWorkout && intervalWorkout->isDefault() ? 3 : 2;
}

int VXIntervalDetailViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                   int section) {
  if (section == 0)
    return warmUpCoolDownSelection != 2 ? 4 : 3;
  return 1;
}

std::shared_ptr<platform::ui::TableViewCell>
VXIntervalDetailViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView&,
                                                               const IndexPath& indexPath) {
  auto it = tableCells.find(indexPath.section);
  if (it == tableCells.end() || indexPath.row < 0 ||
      indexPath.row >= static_cast<int>(it->second.size()))
    return std::make_shared<platform::ui::TableViewCell>();
  return it->second[static_cast<size_t>(indexPath.row)];
}

std::optional<double> VXIntervalDetailViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  if (indexPath.section == 1)
    return editing_ ? kIntervalsCellEditingHeight : kIntervalsCellHeight;
  if (indexPath.section == 2) {
    auto text = descriptionCell->descriptionValueTextView.lock();
    const double width = text ? text->bounds().size.width : kWidth - 20;
    return (text ? text->sizeThatFits({width, 1e9}).height : 0) + kDescriptionExtraHeight;
  }
  if (indexPath.row == 3)
    return kPickerRowHeight;
  auto it = tableCells.find(0);
  if (it != tableCells.end() && indexPath.row < static_cast<int>(it->second.size()))
    return it->second[static_cast<size_t>(indexPath.row)]->frame().size.height;
  return std::nullopt;
}

std::optional<double> VXIntervalDetailViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return section == 0 ? 35 : 15;
}

void VXIntervalDetailViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, false);
}
