/*
 * Draws and tracks two index-based controls, a row of segments and a row of page dots. Both work
 * the same way: setters clamp or ignore bad input, return early when nothing changes, then ask for
 * a redraw and, where the fitted size may differ, new intrinsic-size work. The end of a touch is
 * turned into an index using the same geometry as drawing, the index is stored, and value-changed
 * is sent afterwards so handlers read the new state. Programmatic setters send no event. Segment
 * layout is recomputed from the bounds on demand, so there are no cached rectangles to keep in
 * step.
 */
#include "platform/ui/controls/segmented_control.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/image_context.h"

namespace platform::ui {

SegmentedControl::SegmentedControl() : Control(Rect(0, 0, 0, 29)) {}

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) : SegmentedControl() {
  for (size_t i = 0; i < titles.size(); ++i)
    insertSegmentWithTitle(titles[i], i);
  // Fitting comes after the inserts because sizeThatFits measures the segments; the frame starts
  // at the origin and the caller positions it.
  setFrame(Rect(Point{}, sizeThatFits({})));
}

// For edits that can alter the fitted width. Selection and enabled state don't affect it, so their
// setters only redraw.
void SegmentedControl::changed() {
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, size_t index, bool) {
  index = std::min(index, segments_.size());
  segments_.insert(segments_.begin() + index, Segment{title, nullptr, true, 0});
  // Keeps the same segment selected when one is inserted at or before it: with selection 1,
  // inserting at 0 makes it 2. No selection is -1, which is below every index, so it stays as it
  // is.
  if (selected_ >= static_cast<int>(index))
    ++selected_;
  changed();
}

void SegmentedControl::insertSegmentWithImage(std::shared_ptr<const Image> image,
                                              size_t index,
                                              bool) {
  insertSegmentWithTitle({}, index);
  // The insert clamps index to the old count, which is now size - 1, so this finds the same slot:
  // index 10 on three segments lands at 3 in both places.
  segments_[std::min(index, segments_.size() - 1)].image = std::move(image);
}

void SegmentedControl::removeSegmentAtIndex(size_t index, bool) {
  if (index >= segments_.size())
    return;
  segments_.erase(segments_.begin() + index);
  // Removing the selected segment leaves none selected rather than passing the selection to a
  // neighbour; a later selection shifts down to follow its segment.
  if (selected_ == static_cast<int>(index))
    selected_ = kSegmentedControlNoSegment;
  else if (selected_ > static_cast<int>(index))
    --selected_;
  changed();
}

void SegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = kSegmentedControlNoSegment;
  changed();
}

void SegmentedControl::setTitle(const std::string& title, size_t index) {
  // A segment shows either a title or an image, so setting one drops the other. An equal title
  // alone is not enough to return early: an image segment has an empty title, and setting "" on it
  // must still remove the image.
  if (index < segments_.size() && segments_[index].title == title && !segments_[index].image)
    return;
  if (index < segments_.size()) {
    segments_[index].title = title;
    segments_[index].image.reset();
    changed();
  }
}

std::string SegmentedControl::titleForSegmentAtIndex(size_t index) const {
  return index < segments_.size() ? segments_[index].title : std::string();
}

void SegmentedControl::setImage(std::shared_ptr<const Image> image, size_t index) {
  if (index < segments_.size() && segments_[index].image == image && segments_[index].title.empty())
    return;
  if (index < segments_.size()) {
    segments_[index].image = std::move(image);
    segments_[index].title.clear();
    changed();
  }
}

std::shared_ptr<const Image> SegmentedControl::imageForSegmentAtIndex(size_t index) const {
  return index < segments_.size() ? segments_[index].image : nullptr;
}

void SegmentedControl::setEnabled(bool enabled, size_t index) {
  if (index < segments_.size() && segments_[index].enabled == enabled)
    return;
  if (index < segments_.size()) {
    segments_[index].enabled = enabled;
    setNeedsDisplay();
  }
}

bool SegmentedControl::isEnabledForSegmentAtIndex(size_t index) const {
  return index < segments_.size() && segments_[index].enabled;
}

void SegmentedControl::setWidth(double width, size_t index) {
  // Compares with the clamped value, so a negative width on a segment already at 0 counts as no
  // change.
  if (index < segments_.size() && segments_[index].width == std::max(0.0, width))
    return;
  if (index < segments_.size()) {
    segments_[index].width = std::max(0.0, width);
    changed();
  }
}

double SegmentedControl::widthForSegmentAtIndex(size_t index) const {
  return index < segments_.size() ? segments_[index].width : 0;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  if (index < 0 || index >= static_cast<int>(segments_.size()))
    index = kSegmentedControlNoSegment;
  if (selected_ == index)
    return;
  selected_ = index;
  setNeedsDisplay();
}

// Only the selected bit of state matters; any state without it writes the normal attributes.
void SegmentedControl::setTitleTextAttributes(graphics::TextAttributes a, unsigned state) {
  if ((state & kControlStateSelected ? selectedAttrs_ : normalAttrs_) == a)
    return;
  (state & kControlStateSelected ? selectedAttrs_ : normalAttrs_) = std::move(a);
  changed();
}

// Selected text falls back to the normal attributes as a whole when it has none of its own; the
// two sets are not merged. Font and colour are then filled in if still unset, so callers can
// dereference foregroundColor.
graphics::TextAttributes SegmentedControl::attributesFor(bool selected) const {
  graphics::TextAttributes a = (selected && selectedAttrs_) ? *selectedAttrs_
                               : normalAttrs_               ? *normalAttrs_
                                                            : graphics::TextAttributes{};
  if (!a.font)
    a.font = graphics::Font::systemFontOfSize(13);
  if (!a.foregroundColor)
    a.foregroundColor = selected ? Color::whiteColor() : tintColor();
  return a;
}

Rect SegmentedControl::rectForSegment(size_t index) const {
  Rect b = bounds();
  double fixed = 0;
  int flexible = 0;
  for (auto& s : segments_) {
    fixed += s.width;
    flexible += s.width > 0 ? 0 : 1;
  }
  // Segments without a fixed width split what is left: in 320 points with widths 120, 0 and 0,
  // each flexible one gets 100. If the fixed widths already exceed the bounds, the share is 0.
  double share = flexible ? std::max(0.0, b.width() - fixed) / flexible : 0;
  double x = b.minX();
  for (size_t i = 0; i < segments_.size(); ++i) {
    double w = segments_[i].width > 0 ? segments_[i].width : share;
    if (i == index)
      return Rect(x, b.minY(), w, b.height());
    x += w;
  }
  // An index past the end gives the null rectangle.
  return Rect::null();
}

int SegmentedControl::segmentAtPoint(Point p) const {
  for (size_t i = 0; i < segments_.size(); ++i)
    if (rectForSegment(i).contains(p))
      return static_cast<int>(i);
  return kSegmentedControlNoSegment;
}

Size SegmentedControl::sizeThatFits(Size) const {
  // Every flexible segment is as wide as the widest content, plus padding.
  double widest = 0, fixed = 0;
  int flexible = 0;
  for (auto& s : segments_) {
    if (s.width > 0) {
      fixed += s.width;
      continue;
    }
    ++flexible;
    double w = s.image ? s.image->size().width
                       : graphics::sizeWithAttributes(s.title, attributesFor(true)).width;
    widest = std::max(widest, w);
  }
  // With 50 points of fixed width and two flexible segments whose widest content is 30, the result
  // is 50 + 2 * (30 + 20) = 150. Rounding up keeps a fractional text width from being cut.
  return Size{std::ceil(fixed + flexible * (widest + 20)), 29};
}

Size SegmentedControl::intrinsicContentSize() const {
  return sizeThatFits({});
}

void SegmentedControl::endTrackingWithTouch(const Touch* touch, const Event* event) {
  if (!touch)
    return;
  int index = segmentAtPoint(touch->locationInView(this));
  if (index < 0 || !segments_[index].enabled)
    return;
  // A momentary control reports each tap, even on the same segment; otherwise tapping the selected
  // segment sends nothing.
  bool changed = index != selected_ || momentary_;
  selected_ = index;
  setNeedsDisplay();
  if (changed)
    sendActionsForControlEvents(kControlEventValueChanged, event);
  if (momentary_) {
    // Cleared only after the event, so handlers can still read which segment was tapped.
    selected_ = kSegmentedControlNoSegment;
    setNeedsDisplay();
  }
}

void SegmentedControl::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Color tint = isEnabled() ? tintColor() : Color::white(0.7);
  Rect outline = bounds().insetBy(0.5, 0.5);
  ctx->saveGState();
  // The clip keeps the square fill of an end segment inside the rounded corners.
  ctx->addPath(graphics::Path::withRoundedRect(outline, 4));
  ctx->clip();
  for (size_t i = 0; i < segments_.size(); ++i) {
    Rect r = rectForSegment(i);
    bool sel = static_cast<int>(i) == selected_;
    if (sel) {
      ctx->setFillColor(tint);
      ctx->fillRect(r);
    }
    // Each divider sits on a segment's left edge, so the first has none. The half-point offset
    // centres a 1-point line within one whole point column.
    if (i > 0) {
      ctx->setStrokeColor(tint);
      ctx->setLineWidth(1);
      ctx->strokeLineSegments(
          {{std::round(r.minX()) + 0.5, r.minY()}, {std::round(r.minX()) + 0.5, r.maxY()}});
    }
    const Segment& s = segments_[i];
    double alpha = s.enabled ? 1 : 0.4;
    if (s.image) {
      Size is = s.image->size();
      s.image->drawInRect(
          *ctx, Rect(r.midX() - is.width / 2, r.midY() - is.height / 2, is.width, is.height),
          graphics::BlendMode::Normal, alpha);
    } else if (!s.title.empty()) {
      auto a = attributesFor(sel);
      if (!isEnabled() && !sel)
        a.foregroundColor = tint;
      // Scales the colour's own alpha, so a disabled segment dims a translucent title further
      // instead of replacing its alpha.
      a.foregroundColor = a.foregroundColor->withAlphaComponent(a.foregroundColor->alpha() * alpha);
      Size ts = graphics::sizeWithAttributes(s.title, a);
      graphics::drawAtPoint(*ctx, s.title, Point{r.midX() - ts.width / 2, r.midY() - ts.height / 2},
                            a);
    }
  }
  // The border is stroked after the clip is lifted, since the clip follows the same path and would
  // cut off the outer half of the line. It also covers the edges of the fills.
  ctx->restoreGState();
  ctx->setStrokeColor(tint);
  ctx->setLineWidth(1);
  ctx->stroke(graphics::Path::withRoundedRect(outline, 4));
}

// --- PageControl ---

namespace {
constexpr double kDot = 7;
constexpr double kDotSpacing = 9;
}  // namespace

PageControl::PageControl() : PageControl(Rect()) {}

PageControl::PageControl(const Rect& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int n) {
  if (pages_ == std::max(0, n))
    return;
  pages_ = std::max(0, n);
  // Shrinking pulls the current page back into range: page 4 of 5 becomes 2 when three pages
  // remain. The inner max keeps the upper bound at 0 when there are no pages, as clamp needs low
  // <= high.
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  displayed_ = current_;
  updateHidden();
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  // Also checks displayed_, so setting the page it already has still brings a deferred dot up to
  // date.
  if (current_ == std::clamp(page, 0, std::max(0, pages_ - 1)) && displayed_ == current_)
    return;
  current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
  displayed_ = current_;
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool h) {
  if (hidesForSingle_ == h)
    return;
  hidesForSingle_ = h;
  updateHidden();
}

void PageControl::updateHidden() {
  if (hidesForSingle_)
    setHidden(pages_ <= 1);
}

void PageControl::setPageIndicatorTintColor(std::optional<Color> c) {
  if (dotTint_ == c)
    return;
  dotTint_ = c;
  setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(std::optional<Color> c) {
  if (currentTint_ == c)
    return;
  currentTint_ = c;
  setNeedsDisplay();
}

void PageControl::updateCurrentPageDisplay() {
  displayed_ = current_;
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) const {
  // Without this, zero pages would give a negative width, because gaps are counted as pages - 1.
  // Three pages are 3 * 7 + 2 * 9 = 39 wide.
  if (pages <= 0)
    return Size{0, 37};
  return Size{pages * kDot + (pages - 1) * kDotSpacing, 37};
}

void PageControl::endTrackingWithTouch(const Touch* touch, const Event* event) {
  if (!touch || !bounds().contains(touch->locationInView(this)) || pages_ == 0)
    return;
  Size s = sizeForNumberOfPages(pages_);
  double left = bounds().midX() - s.width / 2;
  // Centre of the current dot. With three pages in a width of 100 and page 1 current, left is 30.5
  // and dotX is 30.5 + 16 + 3.5 = 50, so a touch at 40 goes back and one at 50 goes forward.
  double dotX = left + current_ * (kDot + kDotSpacing) + kDot / 2;
  int page = touch->locationInView(this).x < dotX ? current_ - 1 : current_ + 1;
  if (page < 0 || page >= pages_)
    return;
  current_ = page;
  // While deferring, the drawn dot stays behind until updateCurrentPageDisplay or a page setter
  // syncs it.
  if (!defers_)
    displayed_ = page;
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventValueChanged, event);
}

void PageControl::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx || pages_ == 0)
    return;
  Size s = sizeForNumberOfPages(pages_);
  // Starts from the same left edge as endTrackingWithTouch, so taps are judged against the dots as
  // drawn.
  double x = bounds().midX() - s.width / 2, y = bounds().midY() - kDot / 2;
  for (int i = 0; i < pages_; ++i) {
    ctx->setFillColor(i == displayed_ ? currentTint_.value_or(Color::whiteColor())
                                      : dotTint_.value_or(Color::white(1, 0.2)));
    ctx->fillEllipseInRect(Rect(x, y, kDot, kDot));
    x += kDot + kDotSpacing;
  }
}

}  // namespace platform::ui
