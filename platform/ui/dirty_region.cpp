/*
 * Keeps a small set of rectangles by merging on insertion. Whatever changes the set, apart from
 * clearing it, goes through add, so cutting to a limit or merging another region applies the same
 * joining rule and the same cap.
 */
#include "platform/ui/dirty_region.h"

#include <limits>
#include <utility>

namespace platform::ui {
namespace {

using graphics::Rect;

double area(const Rect& r) {
  return r.isNull() || r.isEmpty() ? 0 : r.width() * r.height();
}

// What drawing the box of both costs more than drawing the two apart.
double wasteOfJoining(const Rect& a, const Rect& b) {
  // The overlap is subtracted once, as it would be counted twice. Two 10 by 10 squares 100 apart
  // have a box of 110 by 10: 1100 - 200 = 900 wasted, below kSeparateArea, so they join.
  Rect both = a.intersection(b);
  return area(a.unionWith(b)) - (area(a) + area(b) - area(both));
}

}  // namespace

void DirtyRegion::add(const Rect& rect) {
  if (rect.isNull() || rect.isEmpty())
    return;
  // A join can make the box meet others: join until nothing more pays.
  Rect r = rect;
  // The scan restarts after each join because r has grown and the erase shifted the indices. It
  // ends because each join removes a rectangle.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
      if (wasteOfJoining(rects_[i], r) <= kSeparateArea) {
        r = r.unionWith(rects_[i]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
        joined = true;
        break;
      }
    }
  }
  rects_.push_back(r);
  // Too many: the pair that wastes least becomes one.
  while (rects_.size() > kMaxRects) {
    double best = std::numeric_limits<double>::infinity();
    std::size_t bi = 0, bj = 1;
    for (std::size_t i = 0; i < rects_.size(); ++i)
      for (std::size_t j = i + 1; j < rects_.size(); ++j)
        if (double w = wasteOfJoining(rects_[i], rects_[j]); w < best) {
          best = w;
          bi = i;
          bj = j;
        }
    Rect joined = rects_[bi].unionWith(rects_[bj]);
    // bj is greater than bi, so erasing it first leaves bi valid.
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bj));
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bi));
    // Two went and at most one comes back, so the count falls.
    add(joined);
  }
}

void DirtyRegion::add(const DirtyRegion& other) {
  for (const Rect& r : other.rects_)
    add(r);
}

Rect DirtyRegion::bounds() const {
  Rect all = Rect::null();
  for (const Rect& r : rects_)
    all = all.isNull() ? r : all.unionWith(r);
  return all;
}

void DirtyRegion::intersect(const Rect& limit) {
  // Cut pieces are added afresh because smaller boxes may now be cheap to join.
  std::vector<Rect> kept;
  for (const Rect& r : rects_) {
    Rect c = r.intersection(limit);
    if (!c.isNull() && !c.isEmpty())
      kept.push_back(c);
  }
  rects_.clear();
  for (const Rect& r : kept)
    add(r);
}

}  // namespace platform::ui
