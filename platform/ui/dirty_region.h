#pragma once

#include <cstddef>
#include <vector>

#include "platform/graphics/geometry.h"

namespace platform::ui {

// Areas of a picture that changed, kept as a few rectangles: two small changes far apart
// (a value at the top, a dot in the middle) are redrawn as two small areas, not as the
// box around both. Rectangles whose box costs little more than the two apart are joined,
// since every separate area costs a walk of the tree.
class DirtyRegion {
 public:
  static constexpr std::size_t kMaxRects = 8;
  // Area (squared points) a separate rectangle must save to be worth its own walk.
  static constexpr double kSeparateArea = 64 * 64;

  void add(const graphics::Rect& rect);
  void add(const DirtyRegion& other);
  bool isEmpty() const { return rects_.empty(); }
  const std::vector<graphics::Rect>& rects() const { return rects_; }
  // The box around all of it; null when empty.
  graphics::Rect bounds() const;
  void clear() { rects_.clear(); }
  // Each rectangle cut to `limit`; those outside it go.
  void intersect(const graphics::Rect& limit);

 private:
  std::vector<graphics::Rect> rects_;
};

}  // namespace platform::ui
