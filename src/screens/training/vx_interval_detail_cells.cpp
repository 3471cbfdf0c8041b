/*
 * Builds the interval editor's cells in code and registers each builder under a nib name. A
 * builder makes the cell at the design width, adds its subviews, stores weak references to them in
 * the cell's outlets and returns the cell as the nib's content. Autoresizing masks then carry the
 * layout over to the table's real width, so frames and masks have to be changed together.
 */
#include "src/screens/training/vx_interval_detail_cells.h"

#include "platform/ui/controls/button.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/training/vx_training_texts.h"

using platform::graphics::Rect;
using platform::ui::View;

namespace {

constexpr double kNameRowHeight = 50;
constexpr double kStatsRowHeight = 50;
constexpr double kWarmUpRowHeight = 60;
constexpr double kBarsTop = 12;
constexpr double kBarsHeight = 40;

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

// The content view gets its full size before any subview is added. The subviews' margins are
// measured against that size, and resizing it later would already stretch them.
template <typename Cell>
std::shared_ptr<Cell> newCell(double height) {
  auto cell = std::make_shared<Cell>(platform::ui::TableViewCellStyle::Default, "");
  cell->setFrame(Rect(0, 0, kVXIntervalCellNibWidth, height));
  cell->contentView()->setFrame(cell->bounds());
  return cell;
}

// The cell is both the main view and the first top-level object, so either way of reading the nib
// finds it. The contents also keep it alive once the builder's local pointer is gone.
platform::ui::NibContents nibWith(const std::shared_ptr<platform::ui::TableViewCell>& cell) {
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.topLevelObjects.push_back(cell);
  return contents;
}

// The first name stands for all five: they are registered together, so if it is present the rest
// are taken to be as well. Keep new registrations below this check.
void registerCellNibs() {
  using namespace platform::ui;
  auto& registry = NibRegistry::shared();
  if (registry.hasNib("VXIntervalNameCell"))
    return;
  constexpr unsigned kW = kAutoresizingFlexibleWidth;
  registry.registerNib("VXIntervalNameCell", [](const std::shared_ptr<platform::Object>&) {
    auto cell = newCell<VXIntervalNameCell>(kNameRowHeight);
    auto field =
        std::make_shared<TextField>(Rect(15, 5, kVXIntervalCellNibWidth - 30, kNameRowHeight - 10));
    field->setAutoresizingMask(kW);
    cell->contentView()->addSubview(field);
    cell->nameTextField = field;
    return nibWith(cell);
  });
  registry.registerNib("VXIntervalStatsCell", [](const std::shared_ptr<platform::Object>&) {
    auto cell = newCell<VXIntervalStatsCell>(kStatsRowHeight);
    // The label runs from 15 to 240 (375 - 15 - 135 = 225 wide), which leaves 5 points before the
    // first count box at 245.
    auto total = labelAt(Rect(15, 0, kVXIntervalCellNibWidth - 15 - 135, kStatsRowHeight), kW);
    cell->contentView()->addSubview(total);
    cell->totalStatsLabel = total;
    // Both arrays must keep the same order, because one index picks a box and its label. The order
    // is also the one on screen, from slow at the left to fast at the right.
    std::weak_ptr<View>* views[] = {&cell->slowIntervalsView, &cell->mediumIntervalsView,
                                    &cell->fastIntervalsView};
    std::weak_ptr<Label>* labels[] = {&cell->slowIntervalsLabel, &cell->mediumIntervalsLabel,
                                      &cell->fastIntervalsLabel};
    for (int i = 0; i < 3; ++i) {
      // Boxes are 35 wide on a 40-point pitch and end 15 points from the right: they start at 245,
      // 285 and 325, and the last ends at 360. The flexible left margin keeps them at the right
      // edge when the cell widens.
      auto box = viewAt(Rect(kVXIntervalCellNibWidth - 15 - (3 - i) * 40 + 5, 12, 35, 26),
                        kAutoresizingFlexibleLeftMargin);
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
        const double half = kVXIntervalCellNibWidth / 2;
        // Index 0 is the warm-up half and 1 the cool-down half, each 187.5 wide.
        for (int i = 0; i < 2; ++i) {
          // Width and the margin towards the other half flex together, so the halves stay equal.
          // In a cell 55 points wider each half gains 27.5.
          auto part =
              viewAt(Rect(half * i, 0, half, kWarmUpRowHeight),
                     kW | (i ? kAutoresizingFlexibleLeftMargin : kAutoresizingFlexibleRightMargin));
          auto text = labelAt(Rect(15, 8, half - 30, 20), kW);
          auto value = labelAt(Rect(15, 30, half - 30, 22), kW);
          auto button = Button::buttonWithType(ButtonType::Custom);
          button->setFrame(part->bounds());
          button->setAutoresizingMask(kW | kAutoresizingFlexibleHeight);
          // Lets one handler serve both buttons: 0 for warm-up, 1 for cool-down.
          button->setTag(i);
          part->addSubview(text);
          part->addSubview(value);
          // Added last so that it lies over both labels and takes taps anywhere in its half.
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
    auto cell = newCell<VXIntervalItemsContentCell>(kVXIntervalItemsCellHeight);
    // Margin, add button and gap: 15 + 30 + 8 = 53 on each side, which leaves 269 points for the
    // bars.
    const double side = 15 + kVXIntervalAddButtonSize + 8;
    auto bars = viewAt(Rect(side, kBarsTop, kVXIntervalCellNibWidth - 2 * side, kBarsHeight), kW);
    // Starts at 12 + 40 + 12 = 64 and takes the remaining 223 - 64 = 159 points. Its flexible
    // height absorbs a change in the cell's height, while the bars keep theirs.
    auto container = viewAt(Rect(0, kBarsTop + kBarsHeight + 12, kVXIntervalCellNibWidth,
                                 kVXIntervalItemsCellHeight - kBarsTop - kBarsHeight - 12),
                            kW | kAutoresizingFlexibleHeight);
    cell->contentView()->addSubview(bars);
    cell->contentView()->addSubview(container);
    cell->intervalVisualizationView = bars;
    cell->intervalItemContainerView = container;
    for (int i = 0; i < 2; ++i) {
      auto add = Button::buttonWithType(ButtonType::Custom);
      // Centred on the bars at 12 + (40 - 30) / 2 = 17. The left button covers 15 to 45 and the
      // right one 330 to 360, each 8 points from the bars.
      add->setFrame(Rect(i ? kVXIntervalCellNibWidth - 15 - kVXIntervalAddButtonSize : 15,
                         kBarsTop + (kBarsHeight - kVXIntervalAddButtonSize) / 2,
                         kVXIntervalAddButtonSize, kVXIntervalAddButtonSize));
      add->setAutoresizingMask(i ? kAutoresizingFlexibleLeftMargin : kAutoresizingNone);
      // The buttons get no title here, so this label is what a screen reader has to tell them
      // apart. It is translated when the cell is built.
      add->setAccessibilityLabel(
          VXTrainingLocalized(i ? "Add Interval at End" : "Add Interval at Start"));
      cell->contentView()->addSubview(add);
      (i ? cell->rightAddButton : cell->leftAddButton) = add;
    }
    return nibWith(cell);
  });
  registry.registerNib("VXIntervalDescriptionCell", [](const std::shared_ptr<platform::Object>&) {
    auto cell = newCell<VXIntervalDescriptionCell>(100);
    auto title = labelAt(Rect(15, 10, kVXIntervalCellNibWidth - 30, 22), kW);
    auto text = std::make_shared<TextView>(Rect(10, 36, kVXIntervalCellNibWidth - 20, 60));
    text->setAutoresizingMask(kW | kAutoresizingFlexibleHeight);
    text->setEditable(false);
    // Without scrolling, text that does not fit is cut off, so the row must be made tall enough.
    // The view grows with the cell, keeping 4 points below it.
    text->setScrollEnabled(false);
    cell->contentView()->addSubview(title);
    cell->contentView()->addSubview(text);
    cell->descriptionTextLabel = title;
    cell->descriptionValueTextView = text;
    return nibWith(cell);
  });
}

}  // namespace

// Further calls return at the check for the first name, so calling this again does no harm.
void VXRegisterIntervalCellNibs() {
  registerCellNibs();
}
