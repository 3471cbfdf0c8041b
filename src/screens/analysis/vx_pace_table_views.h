/*
 * Declares a split table's rows, header and average mark, and a box of three values. The subviews
 * and constraints are public shared pointers, while colours, column measures and percentages are
 * private members behind accessors. A row takes its percentages through two update methods, and
 * the private apply methods, having no parameters, work from what the row holds. The header and
 * the value box are constructed first and filled by a separate loadContents call.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view_cell.h"
#include "platform/ui/view.h"
#include "src/uikit/views/vx_small_views.h"

// The dashed vertical line that marks the average pace in a split row.
class VXPaceTableDashedLine : public platform::ui::View {
 public:
  // Names neither colour nor width; the other constructor takes both.
  VXPaceTableDashedLine();
  VXPaceTableDashedLine(platform::graphics::Color color, double lineWidth);
  std::string className() const override { return "VXPaceTableDashedLine"; }

  // Refers to the view's own member, so copy the colour if it has to outlive the view.
  const platform::graphics::Color& lineColor() const { return lineColor_; }
  void setLineColor(platform::graphics::Color color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  void drawRect(const platform::graphics::Rect& rect) override;

 private:
  platform::graphics::Color lineColor_;
  // Holds for construction that names no width.
  double lineWidth_ = 3;
};

// A split row: split, pace with its bar and average mark, elevation up and down.
class VXPaceTableFourValuesCell : public platform::ui::TableViewCell {
 public:
  // One string serves as nib name, class name and default reuse identifier. A table that dequeues
  // rows under another string will not find cells made with the default.
  static constexpr const char* kNibName = "VXPaceTableFourValuesCell";
  explicit VXPaceTableFourValuesCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kNibName);
  std::string className() const override { return kNibName; }

  std::shared_ptr<platform::ui::Label> firstColumnLabel, secondColumnLabel, thirdColumnLabel,
      fourthColumnLabel;
  std::shared_ptr<VXHairlineView> firstColumnSeparatorView, secondColumnSeparatorView,
      thirdColumnSeparatorView, bottomSeparatorView;
  std::shared_ptr<platform::ui::LayoutConstraint> firstColumnWidthConstraint;
  std::shared_ptr<platform::ui::View> secondColumnContainerView;
  std::shared_ptr<platform::ui::View> secondColumnVisualizationView;
  std::shared_ptr<platform::ui::LayoutConstraint> secondColumnVisualizationViewWidthConstraint;
  std::shared_ptr<platform::ui::ImageView> secondCellImageView;
  // The mark is a view of its own, apart from the bar, so the two can be placed by different
  // percentages.
  std::shared_ptr<VXPaceTableDashedLine> avgPaceIndicatorView;
  std::shared_ptr<platform::ui::LayoutConstraint> avgPaceLeadingSpaceConstraint;

  const std::optional<platform::graphics::Color>& separatorColor() const { return separatorColor_; }
  // Virtual because the five-column row has one more separator: a call through a reference to this
  // class still reaches that row's override.
  virtual void setSeparatorColor(std::optional<platform::graphics::Color> color);
  const std::optional<platform::graphics::Color>& selectionColor() const { return selectionColor_; }
  // Only stores the colour. Nothing is repainted here, so a row that is already selected keeps its
  // look until other code uses the new value.
  void setSelectionColor(std::optional<platform::graphics::Color> color) {
    selectionColor_ = color;
  }
  // These four values can be read from outside but have no plain setters; they start at 0, so a
  // reading taken before the row has been given its data and laid out means nothing.
  double visualizationColumnX() const { return visualizationColumnX_; }
  double visualizationColumnWidth() const { return visualizationColumnWidth_; }
  double visualizationPercentage() const { return visualizationPercentage_; }
  double avgLinePercentage() const { return avgLinePercentage_; }

  void awakeFromNib() override;
  void layoutSubviews() override;
  // A recycled row is the same object with the same members, so percentages and colours of the
  // previous split stay in it until they are overwritten.
  void prepareForReuse() override;
  void setSelected(bool selected, bool animated) override;
  void updateVisualizationViewWithPercentage(double percentage);
  void updateAvgPaceViewWithPercentage(double percentage);

 private:
  // Takes no percentage, so it can run again after a change of width without the caller supplying
  // the value once more.
  void applyVisualization();
  void applyAvgLine();

  // Empty means that no colour has been set, which differs from a set but transparent colour.
  std::optional<platform::graphics::Color> separatorColor_;
  std::optional<platform::graphics::Color> selectionColor_;
  double visualizationColumnX_ = 0;
  double visualizationColumnWidth_ = 0;
  double visualizationPercentage_ = 0;
  double avgLinePercentage_ = 0;
};

// The row with a fifth column, the split's heart rate.
class VXPaceTableFiveValuesCell : public VXPaceTableFourValuesCell {
 public:
  // Hides the base constant rather than overriding it: base class code that names kNibName still
  // gets the four-column name, while className() is virtual and gives this one.
  static constexpr const char* kNibName = "VXPaceTableFiveValuesCell";
  // The default identifier is this class's own, so four- and five-column rows do not land in the
  // same reuse pool.
  explicit VXPaceTableFiveValuesCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kNibName);
  std::string className() const override { return kNibName; }

  std::shared_ptr<VXHairlineView> fourthColumnSeparatorView;
  std::shared_ptr<platform::ui::Label> fifthColumnLabel;
  void setSeparatorColor(std::optional<platform::graphics::Color> color) override;
};

// The icons above the split table's columns.
class VXPaceTableHeaderView : public platform::ui::View {
 public:
  static constexpr const char* kNibName = "VXPaceTableHeaderView";
  // Loading is left out of construction because an object cannot hand out shared pointers to
  // itself before a shared pointer owns it. The default height of 40 equals kTableHeaderHeight in
  // the page's layout.
  explicit VXPaceTableHeaderView(const platform::graphics::Rect& frame = {0, 0, 375, 40});
  std::string className() const override { return kNibName; }
  // Loads the nib; the header must be owned by a shared pointer.
  void loadContents();

  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::ImageView> firstColumnImageView, secondColumnImageView,
      thirdColumnImageView, fourthColumnImageView, fifthColumnImageView;
  std::shared_ptr<platform::ui::Label> firstColumnLabel;
  std::shared_ptr<VXHairlineView> firstColumnSeparatorView, secondColumnSeparatorView,
      thirdColumnSeparatorView, fourthColumnSeparatorView, topSeparatorView, bottomSeparatorView;
  std::shared_ptr<platform::ui::LayoutConstraint> firstColumnWidthConstraint,
      fifthColumnWidthConstraint;

  const std::optional<platform::graphics::Color>& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<platform::graphics::Color> color);
  // The page's table reads this flag for each row it builds, to choose the row layout. It starts
  // false, which means five columns.
  bool fourColumnsModeEnabled() const { return fourColumnsModeEnabled_; }
  // Rows already on screen keep the layout they were built with, so the table has to be reloaded
  // for header and rows to agree.
  void setFourColumnsModeEnabled(bool enabled);

 private:
  std::optional<platform::graphics::Color> separatorColor_;
  bool fourColumnsModeEnabled_ = false;
};

// Three values with icon and caption above the chart.
class VXThreeValueView : public platform::ui::View {
 public:
  static constexpr const char* kNibName = "VXThreeValueView";
  // At the default height of 109 a box placed at the layout's top of 10 ends at 119, which leaves
  // 8 points before the chart card at 127.
  explicit VXThreeValueView(const platform::graphics::Rect& frame = {0, 0, 375, 109});
  std::string className() const override { return kNibName; }
  void loadContents();

  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::ImageView> firstValueImageView, secondValueImageView,
      thirdValueImageView;
  std::shared_ptr<platform::ui::Label> firstValueLabel, secondValueLabel, thirdValueLabel;
  std::shared_ptr<platform::ui::Label> firstValueInfoLabel, secondValueInfoLabel,
      thirdValueInfoLabel;
  std::shared_ptr<VXHairlineView> firstColumnSeparatorView, secondColumnSeparatorView,
      topSeparatorView, bottomSeparatorView;

  // The box's colour is its content view's, for reading and for setting.
  std::optional<platform::graphics::Color> backgroundColor() const;
  // The colour is kept by contentView, so putting another view there loses it.
  void setBackgroundColor(std::optional<platform::graphics::Color> color);
  void setColumnSeparatorColor(std::optional<platform::graphics::Color> color);
  void setBoxSeparatorColor(std::optional<platform::graphics::Color> color);
  // Unlike the separator colours, the two text colours have no member or getter here, so a caller
  // that needs them later must remember them.
  void setValueLabelTextColor(platform::graphics::Color color);
  void setValueInfoLabelTextColor(platform::graphics::Color color);
  const std::optional<platform::graphics::Color>& columnSeparatorColor() const {
    return columnSeparatorColor_;
  }
  const std::optional<platform::graphics::Color>& boxSeparatorColor() const {
    return boxSeparatorColor_;
  }

 private:
  std::optional<platform::graphics::Color> columnSeparatorColor_;
  std::optional<platform::graphics::Color> boxSeparatorColor_;
};

// Registers the row, header and value-box layouts.
void VXRegisterPaceTableNibs();
