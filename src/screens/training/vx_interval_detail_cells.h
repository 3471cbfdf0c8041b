/*
 * Declares the interval editor's cell types, which are plain holders of outlets, together with the
 * sizes their layout shares with other code. Call VXRegisterIntervalCellNibs before loading a cell
 * by its nib name; the registered builder creates the subviews and fills the outlets. A cell
 * constructed directly has empty outlets.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/lists/table_view.h"

// The nibs are laid out at this width and follow the table's.
inline constexpr double kVXIntervalCellNibWidth = 375;
// Made up of 12 above the bars, 40 for the bars, 12 below them and 159 for the items. A change
// here goes entirely to the items' container.
inline constexpr double kVXIntervalItemsCellHeight = 223;
// Also sets how far the bars are inset on both sides, so a larger button makes them narrower.
inline constexpr double kVXIntervalAddButtonSize = 30;

// Registers the nibs of the cells below. Once per process.
void VXRegisterIntervalCellNibs();

// Cells of the interval editor, each the first object of the nib of its name.
class VXIntervalNameCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  // The same text is the nib's registered name; rename both together.
  std::string className() const override { return "VXIntervalNameCell"; }
  // Weak because the content view owns the field. Lock it at each use.
  std::weak_ptr<platform::ui::TextField> nameTextField;
};
class VXIntervalStatsCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalStatsCell"; }
  std::weak_ptr<platform::ui::Label> totalStatsLabel, fastIntervalsLabel, mediumIntervalsLabel,
      slowIntervalsLabel;
  // Each of these boxes contains the count label of the same speed, so hiding a box hides its
  // number too.
  std::weak_ptr<platform::ui::View> fastIntervalsView, mediumIntervalsView, slowIntervalsView;
};
class VXIntervalWarmUpCoolDownCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalWarmUpCoolDownCell"; }
  std::weak_ptr<platform::ui::Label> warmUpTextLabel, warmUpValueLabel, coolDownTextLabel,
      coolDownValueLabel;
  std::weak_ptr<platform::ui::View> warmUpView, coolDownView;
  // Each button covers its whole half and lies above the labels; its tag is 0 for warm-up and 1
  // for cool-down.
  std::weak_ptr<platform::ui::Button> warmUpButton, coolDownButton;
};
class VXIntervalItemsContentCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalItemsContentCell"; }
  // Both are built empty, to be filled by the code that uses the cell.
  std::weak_ptr<platform::ui::View> intervalVisualizationView, intervalItemContainerView;
  std::weak_ptr<platform::ui::Button> leftAddButton, rightAddButton;
};
class VXIntervalDescriptionCell : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXIntervalDescriptionCell"; }
  std::weak_ptr<platform::ui::Label> descriptionTextLabel;
  // Built read-only and without scrolling, so the row's height has to follow the text.
  std::weak_ptr<platform::ui::TextView> descriptionValueTextView;
};
