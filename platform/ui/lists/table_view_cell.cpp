/*
 * Builds and arranges the contents of a table row and of section headers and footers. Labels,
 * image view and editing controls are created on demand; most setters record a value and ask for
 * layout, and `layoutSubviews` then works from both edges inward to find the content view's frame
 * before placing labels inside it. Selection and highlight meet in `applyHighlight`, and the three
 * editing setters meet in `updateEditingControls`, so the order in which they are called does not
 * matter. Built-in accessories are drawn on the cell itself, not added as views.
 */
#include "platform/ui/lists/table_view_cell.h"

#include "platform/graphics/image_context.h"
#include "platform/graphics/path.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Used both to reserve room in layout and to place the drawing, so the two stay in step.
constexpr double kAccessoryWidth = 33;
// The table tests taps against its own copy of this width; change both together.
constexpr double kDeleteButtonWidth = 82;

// Light enough that a tinted title on a selected row still reads at 4.5:1.
Color selectionColor() {
  return Color::rgba(0.9, 0.9, 0.9);
}

Color defaultSeparatorColor() {
  return Color::rgba(200 / 255.0, 199 / 255.0, 204 / 255.0);
}

// The round minus or plus at the left of an editing row, or the grip of the
// reorder control at its right.
class EditingGlyph : public View {
 public:
  enum class Kind { Delete, Insert, Reorder };
  // The glyph takes no touches itself. The table recognises a tap on the minus or plus from its
  // position in the row.
  explicit EditingGlyph(Kind kind) : kind_(kind) { setUserInteractionEnabled(false); }
  Kind kind() const { return kind_; }
  void drawRect(const Rect&) override {
    auto ctx = graphics::currentContext();
    if (!ctx)
      return;
    Rect b = bounds();
    double cx = b.midX(), cy = b.midY();
    if (kind_ == Kind::Reorder) {
      ctx->setStrokeColor(Color::rgba(0.73, 0.73, 0.75));
      ctx->setLineWidth(1.5);
      // Three strokes 16 wide and 5 apart: in a control 44 high they lie at 17, 22 and 27.
      for (int i = -1; i <= 1; ++i) {
        graphics::Path p;
        p.moveTo(Point{cx - 8, cy + i * 5});
        p.lineTo(Point{cx + 8, cy + i * 5});
        ctx->addPath(p);
      }
      ctx->strokePath();
      return;
    }
    graphics::Path circle;
    // A disc 22 across around the centre, so in a control 44 high it spans 11 to 33.
    circle.addEllipseInRect(Rect(cx - 11, cy - 11, 22, 22));
    ctx->setFillColor(kind_ == Kind::Delete ? Color::rgba(1, 0.23, 0.19)
                                            : Color::rgba(0.3, 0.85, 0.39));
    ctx->addPath(circle);
    ctx->fillPath();
    graphics::Path bar;
    bar.moveTo(Point{cx - 6, cy});
    bar.lineTo(Point{cx + 6, cy});
    // Both signs share the horizontal bar; the plus adds the vertical one.
    if (kind_ == Kind::Insert) {
      bar.moveTo(Point{cx, cy - 6});
      bar.lineTo(Point{cx, cy + 6});
    }
    ctx->setStrokeColor(Color::whiteColor());
    ctx->setLineWidth(2);
    ctx->addPath(bar);
    ctx->strokePath();
  }

 private:
  Kind kind_;
};

}  // namespace

// The content view and separator exist from the start because layout uses them without a null
// check. The size here is provisional, and layout follows the bounds the cell is given later.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::whiteColor());
  contentView_ = std::make_shared<View>(bounds());
  addSubview(contentView_);
  separatorView_ = std::make_shared<View>();
  separatorView_->setBackgroundColor(defaultSeparatorColor());
  separatorView_->setUserInteractionEnabled(false);
  addSubview(separatorView_);
}

TableViewCell::~TableViewCell() = default;

// Resets only passing states. Texts, image and accessory survive, so whoever fills a reused cell
// must set each of them again, including those meant to be empty.
void TableViewCell::prepareForReuse() {
  setSelected(false, false);
  setHighlighted(false, false);
  setShowingDeleteConfirmation(false);
}

// Styles the detail label by cell style: size 12 for subtitles and 17 otherwise, grey and
// right-aligned for Value1 alone. The main label keeps the defaults of `Label`.
std::shared_ptr<Label> TableViewCell::makeLabel(bool detail) {
  auto label = std::make_shared<Label>();
  if (detail) {
    bool grey = style_ == TableViewCellStyle::Value1;
    label->setFont(
        graphics::Font::systemFontOfSize(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
    label->setTextColor(grey ? Color::rgba(0.56, 0.56, 0.58) : Color::blackColor());
    if (style_ == TableViewCellStyle::Value1)
      label->setTextAlignment(graphics::TextAlignment::Right);
  }
  contentView_->addSubview(label);
  setNeedsLayout();
  return label;
}

// Asking for the label creates it, so even a read adds a subview the first time.
std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_)
    textLabel_ = makeLabel(false);
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  // The default style has no detail line, so callers must be ready for null.
  if (style_ == TableViewCellStyle::Default)
    return nullptr;
  if (!detailTextLabel_)
    detailTextLabel_ = makeLabel(true);
  return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    contentView_->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
  if (accessoryType_ == t)
    return;
  accessoryType_ = t;
  // Layout changes the width kept free for the accessory, and the redraw is needed because
  // `drawRect` paints it.
  setNeedsLayout();
  setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
  if (accessoryView_ == v)
    return;
  replaceSubview(*this, accessoryView_, std::move(v));
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_ == v)
    return;
  // Index 0 puts it behind the content view and behind the selected background, which is inserted
  // just below the content.
  replaceSubview(*this, backgroundView_, std::move(v), 0);
  setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
  if (selectedBackgroundView_ == v)
    return;
  if (selectedBackgroundView_)
    selectedBackgroundView_->removeFromSuperview();
  // The new view is not added here: `applyHighlight` adds it only if the cell is selected or
  // highlighted now.
  selectedBackgroundView_ = std::move(v);
  applyHighlight();
}

// The animation flag is ignored and the change shows at once.
void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  applyHighlight();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  applyHighlight();
}

// The selected background shows while the cell is selected or highlighted,
// unless the selection style is none.
void TableViewCell::applyHighlight() {
  // Either flag is enough, so lifting a finger from a selected row leaves its background in place.
  bool show = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  for (auto* label : {&textLabel_, &detailTextLabel_})
    if (*label)
      (*label)->setHighlighted(show);
  if (imageView_)
    imageView_->setHighlighted(show);
  // The default background is made at the first highlight, and a custom one set earlier is used
  // instead.
  if (show && !selectedBackgroundView_) {
    selectedBackgroundView_ = std::make_shared<View>();
    selectedBackgroundView_->setBackgroundColor(selectionColor());
  }
  if (!selectedBackgroundView_)
    return;
  // Checking the superview makes repeated calls harmless: the view is added once and removed once.
  if (show && !selectedBackgroundView_->superview()) {
    insertSubviewBelowSubview(selectedBackgroundView_, contentView_.get());
    selectedBackgroundView_->setFrame(bounds());
  } else if (!show && selectedBackgroundView_->superview()) {
    selectedBackgroundView_->removeFromSuperview();
  }
}

void TableViewCell::setEditing(bool editing, bool) {
  editing_ = editing;
  // Leaving editing mode also closes an open delete button.
  if (!editing)
    setShowingDeleteConfirmation(false);
  updateEditingControls();
}

void TableViewCell::setEditingStyle(TableViewCellEditingStyle s) {
  editingStyle_ = s;
  updateEditingControls();
}

void TableViewCell::setShowsReorderControl(bool s) {
  showsReorderControl_ = s;
  updateEditingControls();
}

// The controls exist only while they show, so a cell that never edits pays nothing.
void TableViewCell::updateEditingControls() {
  bool changed = false;
  // Brings one control in line with the wanted state. A control of the right kind is kept, and one
  // of another kind is replaced: going from Delete to Insert removes the minus and adds a plus.
  auto sync = [this, &changed](std::shared_ptr<View>& control, bool show, EditingGlyph::Kind kind) {
    auto glyph = std::dynamic_pointer_cast<EditingGlyph>(control);
    // The cast relies on the slot holding a glyph made by this lambda.
    if (control && (!show || glyph->kind() != kind)) {
      control->removeFromSuperview();
      control.reset();
      changed = true;
    }
    if (show && !control) {
      control = std::make_shared<EditingGlyph>(kind);
      addSubview(control);
      changed = true;
    }
  };
  bool editControl = editing_ && editingStyle_ != TableViewCellEditingStyle::None;
  sync(editingControl_, editControl,
       editingStyle_ == TableViewCellEditingStyle::Insert ? EditingGlyph::Kind::Insert
                                                          : EditingGlyph::Kind::Delete);
  sync(reorderControl_, editing_ && showsReorderControl_, EditingGlyph::Kind::Reorder);
  if (changed)
    setNeedsLayout();
}

// The button exists only while it shows. It sits in the cell, not in the content view, which
// layout shortens to make room for it.
void TableViewCell::setShowingDeleteConfirmation(bool s) {
  if (showingDeleteConfirmation_ == s)
    return;
  showingDeleteConfirmation_ = s;
  if (s) {
    deleteButton_ = std::make_shared<View>();
    deleteButton_->setBackgroundColor(Color::rgba(1, 0.23, 0.19));
    auto title = std::make_shared<Label>();
    title->setText("Delete");
    title->setTextColor(Color::whiteColor());
    title->setTextAlignment(graphics::TextAlignment::Center);
    title->setFrame(Rect(0, 0, kDeleteButtonWidth, bounds().height()));
    deleteButton_->addSubview(title);
    addSubview(deleteButton_);
  } else if (deleteButton_) {
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
  }
  setNeedsLayout();
}

// The line depends on the bounds and the inset alone, so it moves at once: a
// cell that sets its inset from its own layout (under its title) draws it there
// in the same pass, without asking for another one. Set from outside (a table's
// inset), the cell lays out again, so a subclass's own inset has the last word.
void TableViewCell::setSeparatorInset(const EdgeInsets& i) {
  if (separatorInset_ == i)
    return;
  separatorInset_ = i;
  layoutSeparator();
  if (!layer()->isLayingOut())
    setNeedsLayout();
}

void TableViewCell::layoutSeparator() {
  Rect b = bounds();
  // A half-point line along the bottom edge. For a cell 320 by 44 with a left inset of 15 and none
  // on the right, it starts at 15, lies at 43.5 and is 305 wide. Insets wider than the cell give a
  // width of zero, not a negative one.
  separatorView_->setFrame(
      Rect(separatorInset_.left, b.height() - 0.5,
           std::max(0.0, b.width() - separatorInset_.left - separatorInset_.right), 0.5));
}

void TableViewCell::setSeparator(bool visible, const Color& color) {
  separatorVisible_ = visible;
  separatorView_->setHidden(!visible);
  separatorView_->setBackgroundColor(color);
}

// Settles the right edge first, from accessory, grip or delete button, then the left from the
// editing control; the content view gets what remains. A 320 wide cell with a built-in accessory
// and no editing leaves 287.
void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  bool hasAccessory = accessoryView_ || accessoryType_ != TableViewCellAccessoryType::None;
  double accessoryWidth = 0;
  if (accessoryView_) {
    Size s = accessoryView_->frame().size;
    // Includes one margin, which stays free to the right of the view.
    accessoryWidth = s.width + kTableViewDefaultSeparatorInset;
    accessoryView_->setFrame(
        Rect(b.width() - accessoryWidth, (b.height() - s.height) / 2, s.width, s.height));
  } else if (hasAccessory) {
    accessoryWidth = kAccessoryWidth;
  }
  double editingInset = editingControl_ ? kTableViewCellEditingControlWidth : 0;
  if (editingControl_)
    editingControl_->setFrame(Rect(0, 0, kTableViewCellEditingControlWidth, b.height()));
  if (reorderControl_) {
    // The grip takes the accessory's place.
    accessoryWidth = kTableViewCellEditingControlWidth;
    reorderControl_->setFrame(Rect(b.width() - accessoryWidth, 0, accessoryWidth, b.height()));
    if (accessoryView_)
      accessoryView_->setHidden(true);
  } else if (accessoryView_) {
    // Undoes the hiding above once the grip has gone.
    accessoryView_->setHidden(false);
  }
  double right = b.width() - accessoryWidth;
  if (deleteButton_) {
    // Replaces the accessory's width instead of adding to it: at 320 wide the content ends at 238.
    right = b.width() - kDeleteButtonWidth;
    deleteButton_->setFrame(Rect(right, 0, kDeleteButtonWidth, b.height()));
  }
  contentView_->setFrame(Rect(editingInset, 0, std::max(0.0, right - editingInset), b.height()));
  if (backgroundView_)
    backgroundView_->setFrame(b);
  if (selectedBackgroundView_)
    selectedBackgroundView_->setFrame(b);
  layoutSeparator();
  // Subviews added after the separator, such as a delete button, would otherwise cover the line.
  bringSubviewToFront(separatorView_.get());

  // Labels and image by style, inside the content view.
  Rect c = contentView_->bounds();
  double x = kTableViewDefaultSeparatorInset + indentationLevel_ * indentationWidth_;
  // An image view without an image takes no room, so the text starts at the usual margin.
  if (imageView_ && imageView_->image()) {
    Size s = imageView_->sizeThatFits({});
    // Shrinks a tall image to the row but never enlarges a small one. An image 100 by 88 in a row
    // 44 high becomes 50 by 44; a zero height gives zero width and avoids the division.
    double side = std::min(s.height, c.height());
    double w = s.height > 0 ? s.width * side / s.height : 0;
    imageView_->setFrame(Rect(x, (c.height() - side) / 2, w, side));
    x += w + kTableViewDefaultSeparatorInset;
  }
  double width = std::max(0.0, c.width() - x - kTableViewDefaultSeparatorInset);
  auto fit = [](const std::shared_ptr<Label>& l) {
    // A missing or empty label counts as zero size, which the subtitle style needs to centre a
    // title standing alone.
    return l && !l->text().empty() ? l->sizeThatFits({}) : Size{};
  };
  Size ts = fit(textLabel_), ds = fit(detailTextLabel_);
  switch (style_) {
    case TableViewCellStyle::Default:
      if (textLabel_)
        textLabel_->setFrame(Rect(x, 0, width, c.height()));
      break;
    case TableViewCellStyle::Value1:
    case TableViewCellStyle::Value2: {
      // The detail text gets its width first and the title takes the rest less a gap of 6. With
      // 200 available and a detail of 60, the title gets 134. A detail wider than the row leaves
      // the title nothing.
      double dw = std::min(ds.width, width);
      if (detailTextLabel_)
        detailTextLabel_->setFrame(Rect(x + width - dw, 0, dw, c.height()));
      if (textLabel_)
        textLabel_->setFrame(Rect(x, 0, std::max(0.0, width - dw - 6), c.height()));
      break;
    }
    case TableViewCellStyle::Subtitle: {
      // Centres the two lines as one block. Heights 20 and 14 in a row of 44 put the title at 5
      // and the detail at 25; with no detail the title sits at 12.
      double total = ts.height + ds.height;
      double y = (c.height() - total) / 2;
      if (textLabel_)
        textLabel_->setFrame(Rect(x, y, width, ts.height));
      if (detailTextLabel_)
        detailTextLabel_->setFrame(Rect(x, y + ts.height, width, ds.height));
      break;
    }
  }
}

// The built-in accessories: a chevron or a checkmark in the tint colour.
void TableViewCell::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  // A custom view or the reorder grip takes the accessory's place, so nothing is painted under it.
  if (!ctx || accessoryView_ || reorderControl_ ||
      accessoryType_ == TableViewCellAccessoryType::None)
    return;
  Rect b = bounds();
  // Centres the mark in the reserved strip, then shifts it 4 left: 299.5 in a cell 320 wide.
  double cx = b.width() - kAccessoryWidth / 2 - 4, cy = b.height() / 2;
  graphics::Path p;
  // Only the checkmark takes the tint colour; other types share the fixed grey chevron.
  if (accessoryType_ == TableViewCellAccessoryType::Checkmark) {
    p.moveTo(Point{cx - 7, cy});
    p.lineTo(Point{cx - 2, cy + 5});
    p.lineTo(Point{cx + 7, cy - 6});
    ctx->setStrokeColor(tintColor());
  } else {
    p.moveTo(Point{cx - 3, cy - 6});
    p.lineTo(Point{cx + 3, cy});
    p.lineTo(Point{cx - 3, cy + 6});
    ctx->setStrokeColor(Color::rgba(0.78, 0.78, 0.8));
  }
  ctx->setLineWidth(2);
  ctx->addPath(p);
  ctx->strokePath();
}

// --- header and footer views ---

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 28)), reuseIdentifier_(std::move(reuseIdentifier)) {
  contentView_ = std::make_shared<View>(bounds());
  addSubview(contentView_);
}

std::shared_ptr<Label> TableViewHeaderFooterView::textLabel() {
  // Created on first request, so a header with its own content carries no unused label.
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(graphics::Font::systemFontOfSize(14));
    // A shade darker than the phone's: it reads at 4.5:1 on the apps' grey grounds too.
    textLabel_->setTextColor(Color::rgba(0.38, 0.38, 0.4));
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

void TableViewHeaderFooterView::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_ == v)
    return;
  // Index 0 keeps it behind the content view that holds the label.
  replaceSubview(*this, backgroundView_, std::move(v), 0);
  setNeedsLayout();
}

void TableViewHeaderFooterView::layoutSubviews() {
  Rect b = bounds();
  contentView_->setFrame(b);
  if (backgroundView_)
    backgroundView_->setFrame(b);
  if (textLabel_)
    textLabel_->setFrame(Rect(kTableViewDefaultSeparatorInset, 0,
                              std::max(0.0, b.width() - 2 * kTableViewDefaultSeparatorInset),
                              b.height()));
}

// Swaps the view held in a member for another and updates the member too. The old view leaves its
// parent before the slot is overwritten, while the slot still points to it. A null view just
// empties the slot; a negative index adds on top, and any other inserts at that depth.
void replaceSubview(View& parent,
                    std::shared_ptr<View>& slot,
                    std::shared_ptr<View> view,
                    int index) {
  if (slot)
    slot->removeFromSuperview();
  slot = std::move(view);
  if (!slot)
    return;
  if (index < 0)
    parent.addSubview(slot);
  else
    parent.insertSubviewAtIndex(slot, static_cast<size_t>(index));
}

}  // namespace platform::ui
