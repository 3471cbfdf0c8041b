/*
 * Shows wheels of rows that come to rest with one row in the middle band, and keeps each
 * component's selected row in step with its wheel. Reloading reads counts and sizes from the data
 * source and delegate and creates the wheels; layout then sizes each wheel, turns it to its
 * selection and places views for just the rows in sight. A drag changes the selection only once
 * the wheel has settled, while taps and mouse notches set the selection first and let the wheel
 * follow. A wheel and its picker call each other, so a wheel is detached before the picker lets go
 * of it.
 */
#include "platform/ui/controls/picker_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/desktop_input.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/scroll_view.h"

namespace platform::ui {
namespace {

constexpr double kDefaultRowHeight = 32;
constexpr double kPickerHeight = 216;
// A point inside a gap belongs to no wheel: a tap there does nothing, while the mouse wheel turns
// the nearest one.
constexpr double kComponentGap = 5;
constexpr double kFarthestRowAlpha = 0.35;

}  // namespace

// One component's wheel: a scroll view over the rows whose glide ends on a row.
class PickerWheel : public ScrollView, public ScrollViewDelegate {
 public:
  // The picker is held as a raw pointer that detach() clears, which is why the callbacks below
  // test it before use.
  PickerWheel(PickerView* picker, int component) : picker_(picker), component_(component) {
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setScrollsToTop(false);
    setBackgroundColor(Color::clearColor());
    // A wheel of a single row still keeps a drag from the list around the picker.
    setAlwaysBounceVertical(true);
  }
  // Clears the pointer before stopping, so a report sent while the scroll view stops finds no
  // picker to call.
  void detach() {
    picker_ = nullptr;
    stopScrolling();
  }

  // Moves the end of the glide to the resting offset of the nearest row. With 32-point rows in a
  // 216-point picker, a target of 25 becomes 36, where row 4 rests.
  void scrollViewWillEndDraggingWithVelocity(ScrollView&, Point, Point* target) override {
    if (picker_)
      target->y = picker_->offsetForRow(component_, picker_->rowAtOffset(component_, target->y));
  }
  // A drag that goes on to glide is settled by scrollViewDidEndDecelerating instead.
  void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override {
    if (willDecelerate)
      return;
    // The scroll view still places the wheel after this report; settle after it so
    // a delegate that turns the wheel again is not undone.
    std::weak_ptr<View> weak = sharedView();
    // By the time this runs the wheel may be gone or detached; the weak pointer covers the first
    // case and the picker_ test the second.
    RunLoop::main().post([weak] {
      if (auto v = weak.lock()) {
        auto* wheel = static_cast<PickerWheel*>(v.get());
        if (wheel->picker_)
          wheel->picker_->wheelDidSettle(wheel->component_);
      }
    });
  }
  void scrollViewDidEndDecelerating(ScrollView&) override {
    if (picker_)
      picker_->wheelDidSettle(component_);
  }
  // The picker turns its wheels by the mouse wheel a row at a time.
  bool scrollWheel(Point location, double dx, double dy) override {
    if (!picker_)
      return false;
    // The picker compares the point with its own bounds, but here it is in the wheel's
    // coordinates, which shift as the wheel scrolls.
    return picker_->scrollWheel(convertPointToView(location, picker_), dx, dy);
  }

 protected:
  void contentOffsetDidChange() override {
    if (picker_)
      picker_->placeRows(component_);
  }

 private:
  PickerView* picker_;
  int component_;
};

PickerView::PickerView() : PickerView(Rect(0, 0, 320, kPickerHeight)) {}

PickerView::PickerView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  // A recognizer, not touch methods: it wins the tap over the recognizers of a list the
  // picker lies in, which would otherwise select the list's row.
  tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& r) {
    if (r.state() == kGestureRecognized)
      tapped(r.locationInView(this));
  });
  tap_->setCancelsTouchesInView(false);
  addGestureRecognizer(tap_);
}

PickerView::~PickerView() {
  // A wheel someone else still holds must not call back into this picker.
  for (auto& c : columns_)
    if (c.wheel)
      c.wheel->detach();
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> d) {
  dataSource_ = std::move(d);
  reloadAllComponents();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> d) {
  delegate_ = std::move(d);
  reloadAllComponents();
}

int PickerView::numberOfComponents() const {
  return static_cast<int>(columns_.size());
}

int PickerView::numberOfRowsInComponent(int component) const {
  if (component < 0 || component >= numberOfComponents())
    return 0;
  return columns_[component].rows;
}

Size PickerView::rowSizeForComponent(int component) const {
  if (component < 0 || component >= numberOfComponents())
    return {};
  return Size{rectForComponent(component).width(), columns_[component].rowHeight};
}

void PickerView::reloadAllComponents() {
  auto ds = dataSource();
  // Without a live data source, or with a negative count, the picker has no components.
  int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
  // Keep selections of surviving components; drop views of removed ones.
  for (int i = n; i < numberOfComponents(); ++i) {
    // Must come before the resize drops the column: another holder could keep the wheel alive, and
    // it would go on reporting for a component that no longer exists.
    columns_[i].wheel->detach();
    columns_[i].wheel->removeFromSuperview();
  }
  columns_.resize(n);
  for (int i = 0; i < n; ++i)
    loadColumn(i);
  loaded_ = true;
  setNeedsLayout();
  setNeedsDisplay();
}

void PickerView::reloadComponent(int component) {
  if (component < 0 || component >= numberOfComponents())
    return;
  loadColumn(component);
  setNeedsLayout();
}

// Reads the column's counts and sizes and marks it for turning; the turning and placing of rows is
// left to layout, which the callers request. The component must be a valid index.
void PickerView::loadColumn(int component) {
  auto ds = dataSource();
  auto d = delegate();
  Column& c = columns_[component];
  c.rows = ds ? std::max(0, ds->pickerViewNumberOfRowsInComponent(*this, component)) : 0;
  // With 5 rows a selection of 7 becomes 4. With no rows it becomes 0, which
  // selectedRowInComponent still reports as -1.
  c.selected = std::clamp(c.selected, 0, std::max(0, c.rows - 1));
  c.width = d ? d->pickerViewWidthForComponent(*this, component) : 0;
  double h = d ? d->pickerViewRowHeightForComponent(*this, component) : 0;
  // Keeps the row height above zero, since offsets are turned into rows by dividing by it.
  c.rowHeight = h > 0 ? h : kDefaultRowHeight;
  if (!c.wheel) {
    c.wheel = std::make_shared<PickerWheel>(this, component);
    c.wheel->setDelegate(c.wheel);
    addSubview(c.wheel);
  }
  // A reload lands the wheel on the (clamped) selection, even mid-turn.
  c.wheel->stopScrolling();
  c.offsetStale = true;
  // Reloading asks for every visible row again (views offered for reuse).
  for (auto& [row, view] : c.visible) {
    view->removeFromSuperview();
    c.reusable.push_back(view);
  }
  c.visible.clear();
}

// Columns with a width keep it, and the others split what the gaps leave over. In 320 points,
// widths of 100, 0 and 0 leave 320 - 100 - 10 = 210, so the two flexible wheels are 105 wide and
// start at 105 and 215.
Rect PickerView::rectForComponent(int component) const {
  Rect b = bounds();
  int n = numberOfComponents();
  if (component < 0 || component >= n)
    return Rect::null();
  double fixed = 0;
  int flexible = 0;
  for (auto& c : columns_) {
    fixed += c.width;
    flexible += c.width > 0 ? 0 : 1;
  }
  double gaps = kComponentGap * (n - 1);
  // When the fixed widths and gaps use up the bounds, the share is zero rather than negative.
  double share = flexible ? std::max(0.0, b.width() - fixed - gaps) / flexible : 0;
  double total = fixed + share * flexible + gaps;
  double x = b.midX() - total / 2;  // the wheels are centred as a group
  for (int i = 0; i < n; ++i) {
    double w = columns_[i].width > 0 ? columns_[i].width : share;
    if (i == component)
      return Rect(x, b.minY(), w, b.height());
    x += w + kComponentGap;
  }
  return Rect::null();
}

// The delegate's own view comes first, then a label with the title. A view offered for reuse may
// be one the delegate made, so the cast decides whether it can serve as a label; if not, a new one
// is made.
std::shared_ptr<View> PickerView::makeRowView(int row,
                                              int component,
                                              std::shared_ptr<View> reusing) {
  auto d = delegate();
  if (d) {
    if (auto v = d->pickerViewViewForRow(*this, row, component, reusing))
      return v;
  }
  auto label = std::dynamic_pointer_cast<Label>(reusing);
  if (!label) {
    label = std::make_shared<Label>();
    label->setFont(graphics::Font::systemFontOfSize(23.5));
    label->setTextAlignment(graphics::TextAlignment::Center);
  }
  // Set for reused labels too, as they still hold another row's title.
  label->setText(d ? d->pickerViewTitleForRow(*this, row, component).value_or("") : "");
  return label;
}

// The offset that puts the row's middle at the middle of the bounds. With 32-point rows in 216
// points the inset is (216 - 32) / 2 = 92, so row 0 rests at -92 and row 3 at 4. It must agree
// with the content inset set in placeWheel, which makes negative offsets reachable.
double PickerView::offsetForRow(int component, int row) const {
  double h = columns_[component].rowHeight;
  return row * h - std::max(0.0, (bounds().height() - h) / 2);
}

// The reverse of offsetForRow, rounded to the nearest row: offset -50 gives (-50 + 92) / 32 =
// 1.31, so row 1. Offsets past either end give the first or last row, and an empty column gives 0.
int PickerView::rowAtOffset(int component, double offset) const {
  const Column& c = columns_[component];
  double inset = std::max(0.0, (bounds().height() - c.rowHeight) / 2);
  int row = static_cast<int>(std::lround((offset + inset) / c.rowHeight));
  return std::clamp(row, 0, std::max(0, c.rows - 1));
}

void PickerView::placeWheel(int component) {
  Column& c = columns_[component];
  Rect r = rectForComponent(component);
  if (c.wheel->frame() != r) {
    c.wheel->setFrame(r);
    // A new height moves the band, so the resting offset has to be worked out again.
    c.offsetStale = true;
  }
  // Insets let the first and last rows reach the band.
  double inset = std::max(0.0, (r.height() - c.rowHeight) / 2);
  EdgeInsets old = c.wheel->contentInset();
  if (old.top != inset || old.bottom != inset) {
    c.wheel->setContentInset(EdgeInsets{inset, 0, inset, 0});
    c.offsetStale = true;
  }
  c.wheel->setContentSize(Size{r.width(), c.rows * c.rowHeight});
  // A wheel in motion is not pulled away from the user. The flag stays set, so a later layout can
  // still turn it.
  if (c.offsetStale && !c.wheel->isDragging() && !c.wheel->isDecelerating()) {
    c.offsetStale = false;
    c.wheel->stopScrolling();
    c.wheel->setContentOffset(Point{0, offsetForRow(component, c.selected)});
  }
  placeRows(component);
}

void PickerView::placeRows(int component) {
  Column& c = columns_[component];
  Rect shown = c.wheel->bounds();  // the wheel's visible part of its rows
  // At offset 4, with 216 points shown and 32-point rows, first is 0 and last is ceil(220 / 32) -
  // 1 = 6. Taking one off the ceiling leaves out a row that only touches the lower edge.
  int first = std::max(0, static_cast<int>(std::floor(shown.minY() / c.rowHeight)));
  int last = std::min(c.rows - 1, static_cast<int>(std::ceil(shown.maxY() / c.rowHeight)) - 1);
  // Rows that left the visible range go to the reuse pool.
  std::vector<std::pair<int, std::shared_ptr<View>>> kept;
  // Done before new views are made, so a row coming in can take the view of one that has just
  // left.
  for (auto& entry : c.visible) {
    if (entry.first < first || entry.first > last) {
      entry.second->removeFromSuperview();
      c.reusable.push_back(entry.second);
    } else {
      kept.push_back(entry);
    }
  }
  c.visible = std::move(kept);
  // The distance at which the fade is complete, kept at 1 or more so the division below works when
  // the wheel is no taller than a row.
  double reach = std::max(1.0, (shown.height() - c.rowHeight) / 2);
  for (int row = first; row <= last; ++row) {
    auto it = std::find_if(c.visible.begin(), c.visible.end(),
                           [&](const auto& e) { return e.first == row; });
    std::shared_ptr<View> view;
    if (it != c.visible.end()) {
      view = it->second;
    } else {
      std::shared_ptr<View> reuse;
      if (!c.reusable.empty()) {
        reuse = c.reusable.back();
        c.reusable.pop_back();
      }
      view = makeRowView(row, component, reuse);
      c.visible.emplace_back(row, view);
    }
    Rect frame(0, row * c.rowHeight, shown.width(), c.rowHeight);
    view->setFrame(frame);
    // Rows fade with their distance from the band, as on a turning drum.
    double away = std::min(1.0, std::abs(frame.midY() - shown.midY()) / reach);
    // The row in the band is opaque. With a reach of 92, a row 46 points away gets 1 - 0.65 * 0.5
    // = 0.675, and rows 92 or more away get 0.35.
    view->setAlpha(1 - (1 - kFarthestRowAlpha) * away);
    if (view->superview() != c.wheel.get())
      c.wheel->addSubview(view);
  }
}

void PickerView::selectRow(int row, int component, bool animated) {
  if (component < 0 || component >= numberOfComponents())
    return;
  Column& c = columns_[component];
  row = std::clamp(row, 0, std::max(0, c.rows - 1));
  // The wheel rests on that row already.
  if (row == c.selected && !c.offsetStale && !isWheelTurning(component) &&
      c.wheel->contentOffset().y == offsetForRow(component, row))
    return;
  // Stored before the wheel moves, so when the wheel settles on this row, wheelDidSettle sees no
  // change and the delegate is not told.
  c.selected = row;
  // Animation needs a window and an offset that is up to date. Otherwise the wheel jumps during
  // layout, which is run at once in a window and left pending outside one.
  if (animated && !c.offsetStale && window() && View::areAnimationsEnabled()) {
    c.wheel->setContentOffset(Point{0, offsetForRow(component, c.selected)}, true);
    return;
  }
  c.wheel->stopScrolling();
  c.offsetStale = true;
  setNeedsLayout();
  if (window())
    layoutIfNeeded();
}

int PickerView::selectedRowInComponent(int component) const {
  if (component < 0 || component >= numberOfComponents() || columns_[component].rows == 0)
    return -1;
  return columns_[component].selected;
}

std::shared_ptr<View> PickerView::viewForRow(int row, int component) const {
  if (component < 0 || component >= numberOfComponents())
    return nullptr;
  // Pending layout may change which rows have views, so it runs first, even from this const
  // method.
  const_cast<PickerView*>(this)->layoutIfNeeded();
  for (auto& [r, view] : columns_[component].visible)
    if (r == row)
      return view;
  return nullptr;
}

// Selects first, so a delegate that asks the picker sees the new row. It reports the clamped row
// even if that was selected already; tapped and scrollWheel rule that case out before calling.
void PickerView::userSelectRow(int row, int component) {
  if (component < 0 || component >= numberOfComponents() || columns_[component].rows == 0)
    return;
  selectRow(row, component, true);
  if (auto d = delegate())
    d->pickerViewDidSelectRow(*this, columns_[component].selected, component);
}

bool PickerView::isWheelTurning(int component) const {
  if (component < 0 || component >= numberOfComponents())
    return false;
  auto& w = columns_[component].wheel;
  return w->isDragging() || w->isDecelerating();
}

void PickerView::wheelDidSettle(int component) {
  if (component < 0 || component >= numberOfComponents())
    return;
  auto self = sharedView();  // the delegate may drop the picker
  Column& c = columns_[component];
  if (c.rows == 0)
    return;
  // The offset is matched to the nearest row, and a wheel that returns to the row it left reports
  // nothing.
  int row = rowAtOffset(component, c.wheel->contentOffset().y);
  if (row == c.selected)
    return;
  c.selected = row;
  if (auto d = delegate())
    d->pickerViewDidSelectRow(*this, row, component);
}

// Keeps a width it is given but ignores the height, asking for the standard one however much is
// offered.
Size PickerView::sizeThatFits(Size size) const {
  return Size{size.width > 0 ? size.width : 320, kPickerHeight};
}

Size PickerView::intrinsicContentSize() const {
  return Size{320, kPickerHeight};
}

void PickerView::layoutSubviews() {
  View::layoutSubviews();
  for (int i = 0; i < numberOfComponents(); ++i)
    placeWheel(i);
}

void PickerView::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx || !showsIndicator_ || columns_.empty())
    return;
  // Hairlines above and below the selection band.
  double h = columns_.front().rowHeight;
  Rect b = bounds();
  ctx->setStrokeColor(Color::white(0.8));
  ctx->setLineWidth(0.5);
  ctx->strokeLineSegments({{b.minX(), b.midY() - h / 2},
                           {b.maxX(), b.midY() - h / 2},
                           {b.minX(), b.midY() + h / 2},
                           {b.maxX(), b.midY() + h / 2}});
}

int PickerView::componentNearest(Point location) const {
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < numberOfComponents(); ++i) {
    const Rect r = rectForComponent(i);
    // Only horizontal distance counts. On a tie, as in the middle of a gap, the strict comparison
    // below keeps the lower component.
    const double d = location.x < r.minX()   ? r.minX() - location.x
                     : location.x > r.maxX() ? location.x - r.maxX()
                                             : 0;
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void PickerView::tapped(Point location) {
  // A tap on a row above or below the band turns that wheel to it.
  for (int i = 0; i < numberOfComponents(); ++i) {
    if (!rectForComponent(i).contains(location))
      continue;
    const Column& c = columns_[i];
    // The row under the tap is counted from the selected row, which is not in the band while the
    // wheel turns.
    if (c.rows == 0 || isWheelTurning(i))
      return;
    double offset = (location.y - bounds().midY()) / c.rowHeight;
    // The cast cuts toward zero, so half a row is added away from zero first. With 32-point rows,
    // 50 points below the middle is 1.56 rows and gives 2; 50 above gives -2.
    int delta = static_cast<int>(offset >= 0 ? offset + 0.5 : offset - 0.5);
    int row = std::clamp(c.selected + delta, 0, std::max(0, c.rows - 1));
    if (row != c.selected)
      userSelectRow(row, i);
    return;
  }
}

bool PickerView::scrollWheel(Point location, double, double dy) {
  const int component = componentNearest(location);
  if (component < 0)
    return false;
  // Over a picker the notches turn it, also at its ends: the list around it stays put.
  wheelRemainder_ += dy;
  const double notch = desktop::kPointsPerWheelNotch;
  // Whole notches become rows and the rest waits for the next event, keeping its sign: one and a
  // half notches turn one row, and another half turns one more. All components share the one
  // remainder.
  const int rows = static_cast<int>(wheelRemainder_ / notch);
  wheelRemainder_ -= rows * notch;
  const Column& c = columns_[component];
  if (rows == 0 || c.rows == 0)
    return true;
  // There is at least one row here, so the upper bound cannot fall below zero.
  const int row = std::clamp(c.selected + rows, 0, c.rows - 1);
  if (row != c.selected)
    userSelectRow(row, component);
  return true;
}

}  // namespace platform::ui
