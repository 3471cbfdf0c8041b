#include "platform/ui/controls/picker_view.h"

#include <algorithm>

#include "platform/graphics/image_context.h"
#include "platform/ui/controls/label.h"

namespace platform::ui {
namespace {

constexpr double kDefaultRowHeight = 32;
constexpr double kPickerHeight = 216;
constexpr double kComponentGap = 5;

}  // namespace

PickerView::PickerView() : PickerView(Rect(0, 0, 320, kPickerHeight)) {}

PickerView::PickerView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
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
  int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
  // Keep selections of surviving components; drop views of removed ones.
  for (int i = n; i < numberOfComponents(); ++i)
    for (auto& [row, view] : columns_[i].visible)
      view->removeFromSuperview();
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

void PickerView::loadColumn(int component) {
  auto ds = dataSource();
  auto d = delegate();
  Column& c = columns_[component];
  c.rows = ds ? std::max(0, ds->pickerViewNumberOfRowsInComponent(*this, component)) : 0;
  c.selected = std::clamp(c.selected, 0, std::max(0, c.rows - 1));
  c.width = d ? d->pickerViewWidthForComponent(*this, component) : 0;
  double h = d ? d->pickerViewRowHeightForComponent(*this, component) : 0;
  c.rowHeight = h > 0 ? h : kDefaultRowHeight;
  // Reloading asks for every visible row again (views offered for reuse).
  for (auto& [row, view] : c.visible) {
    view->removeFromSuperview();
    c.reusable.push_back(view);
  }
  c.visible.clear();
}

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
  label->setText(d ? d->pickerViewTitleForRow(*this, row, component).value_or("") : "");
  return label;
}

void PickerView::placeRows(int component) {
  Column& c = columns_[component];
  Rect col = rectForComponent(component);
  double mid = bounds().midY();
  int reach = static_cast<int>(bounds().height() / c.rowHeight / 2) + 1;
  int first = std::max(0, c.selected - reach), last = std::min(c.rows - 1, c.selected + reach);
  // Rows that left the visible range go to the reuse pool.
  std::vector<std::pair<int, std::shared_ptr<View>>> kept;
  for (auto& entry : c.visible) {
    if (entry.first < first || entry.first > last) {
      entry.second->removeFromSuperview();
      c.reusable.push_back(entry.second);
    } else {
      kept.push_back(entry);
    }
  }
  c.visible = std::move(kept);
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
    double y = mid - c.rowHeight / 2 + (row - c.selected) * c.rowHeight;
    view->setFrame(Rect(col.minX(), y, col.width(), c.rowHeight));
    if (view->superview() != this)
      addSubview(view);
  }
}

void PickerView::selectRow(int row, int component, bool) {
  if (component < 0 || component >= numberOfComponents())
    return;
  Column& c = columns_[component];
  c.selected = std::clamp(row, 0, std::max(0, c.rows - 1));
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
  const_cast<PickerView*>(this)->layoutIfNeeded();
  for (auto& [r, view] : columns_[component].visible)
    if (r == row)
      return view;
  return nullptr;
}

void PickerView::userSelectRow(int row, int component) {
  if (component < 0 || component >= numberOfComponents() || columns_[component].rows == 0)
    return;
  selectRow(row, component, true);
  if (auto d = delegate())
    d->pickerViewDidSelectRow(*this, columns_[component].selected, component);
}

Size PickerView::sizeThatFits(Size size) const {
  return Size{size.width > 0 ? size.width : 320, kPickerHeight};
}

Size PickerView::intrinsicContentSize() const {
  return Size{320, kPickerHeight};
}

void PickerView::layoutSubviews() {
  View::layoutSubviews();
  for (int i = 0; i < numberOfComponents(); ++i)
    placeRows(i);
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

void PickerView::touchesEnded(const TouchSet& touches, const Event* event) {
  // A tap on a row above or below the band turns that wheel to it.
  if (touches.empty())
    return;
  Point p = touches.front()->locationInView(this);
  for (int i = 0; i < numberOfComponents(); ++i) {
    if (!rectForComponent(i).contains(p))
      continue;
    const Column& c = columns_[i];
    double offset = (p.y - bounds().midY()) / c.rowHeight;
    int delta = static_cast<int>(offset >= 0 ? offset + 0.5 : offset - 0.5);
    if (delta != 0)
      userSelectRow(c.selected + delta, i);
    return;
  }
}

}  // namespace platform::ui
