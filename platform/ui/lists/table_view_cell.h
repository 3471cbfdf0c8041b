#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

namespace platform::ui {

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType {
  None = 0,
  DisclosureIndicator = 1,
  DetailDisclosureButton = 2,
  Checkmark = 3,
  DetailButton = 4,
};
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1 };

// Left inset of separators and cell contents by default.
inline constexpr double kTableViewDefaultSeparatorInset = 15;
// Width of the insert/delete control at the left and the reorder control at the
// right of an editing cell.
inline constexpr double kTableViewCellEditingControlWidth = 38;

// A row of a table view: a content view with the style's labels and image, an
// accessory at the right, a background that shows selection, and a separator
// line along its bottom edge.
class TableViewCell : public View {
 public:
  TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                std::string reuseIdentifier = {});
  ~TableViewCell() override;

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  // Called before the table hands the cell out again.
  virtual void prepareForReuse();
  // Called once a cell built from a nib is complete.
  virtual void awakeFromNib() {}

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  // Made on first use; nullptr for the detail label of the default style.
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<Label> detailTextLabel();
  std::shared_ptr<ImageView> imageView();

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType t);
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> v);
  TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
  void setEditingAccessoryType(TableViewCellAccessoryType t) { editingAccessoryType_ = t; }
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> v);

  bool isSelected() const { return selected_; }
  void setSelected(bool s) { setSelected(s, false); }
  virtual void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { setHighlighted(h, false); }
  virtual void setHighlighted(bool highlighted, bool animated);
  bool isEditing() const { return editing_; }
  void setEditing(bool e) { setEditing(e, false); }
  virtual void setEditing(bool editing, bool animated);
  bool showsReorderControl() const { return showsReorderControl_; }
  void setShowsReorderControl(bool s);
  // Set by the table while editing: the control at the left (minus or plus).
  TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
  void setEditingStyle(TableViewCellEditingStyle s);
  // The controls on screen while editing; nullptr when hidden.
  std::shared_ptr<View> editingControl() const { return editingControl_; }
  std::shared_ptr<View> reorderControl() const { return reorderControl_; }
  // The delete button a swipe brings up.
  bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }
  void setShowingDeleteConfirmation(bool s);
  int indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(int l) { indentationLevel_ = l; }
  double indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(double w) { indentationWidth_ = w; }

  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& i);
  // Set by the table.
  void setSeparator(bool visible, const Color& color);
  bool separatorVisible() const { return separatorVisible_; }

  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;

 private:
  void applyHighlight();
  void updateEditingControls();
  void layoutSeparator();
  std::shared_ptr<Label> makeLabel(bool detail);

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<View> separatorView_;
  std::shared_ptr<View> deleteButton_;
  std::shared_ptr<View> editingControl_;
  std::shared_ptr<View> reorderControl_;
  TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::None;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellAccessoryType editingAccessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  bool showsReorderControl_ = false;
  bool showingDeleteConfirmation_ = false;
  bool separatorVisible_ = true;
  int indentationLevel_ = 0;
  double indentationWidth_ = 10;
  EdgeInsets separatorInset_{0, kTableViewDefaultSeparatorInset, 0, 0};
};

// A reusable section header or footer: a content view and a text label.
class TableViewHeaderFooterView : public View {
 public:
  explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  virtual void prepareForReuse() {}
  virtual void awakeFromNib() {}
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  void layoutSubviews() override;

 private:
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<View> backgroundView_;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

// Puts `view` in `slot` as a subview of `parent` (at `index`, or on top when
// negative), taking the view it held out of its superview.
void replaceSubview(View& parent,
                    std::shared_ptr<View>& slot,
                    std::shared_ptr<View> view,
                    int index = -1);

}  // namespace platform::ui
