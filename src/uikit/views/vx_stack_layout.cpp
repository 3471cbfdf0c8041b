/*
 * Lets the flow layout place the elements, then scales the distance of each centre from the stack
 * centre and leaves the sizes alone. Setting the factor or the centre invalidates the layout, so
 * that the positions are worked out again.
 */
#include "src/uikit/views/vx_stack_layout.h"

#include <algorithm>

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

void VXStackLayout::setStackFactor(double f) {
  stackFactor_ = f;
  invalidateLayout();
}

void VXStackLayout::setStackCenter(Point c) {
  stackCenter_ = c;
  invalidateLayout();
}

Size VXStackLayout::collectionViewContentSize() const {
  Size s = CollectionViewFlowLayout::collectionViewContentSize();
  if (auto* cv = collectionView()) {
    Size b = cv->bounds().size;
    s.width = std::max(s.width, b.width);
    s.height = std::max(s.height, b.height);
  }
  return s;
}

std::vector<platform::ui::CollectionViewLayoutAttributes>
VXStackLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
  auto all = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
  for (auto& a : all) {
    // With the stack centre at x = 100 and a factor of 0.5, a centre at 300 goes to 200, so the
    // frame shifts by -100.
    double cx = a.frame.origin.x + a.frame.size.width / 2;
    double cy = a.frame.origin.y + a.frame.size.height / 2;
    double nx = stackCenter_.x + (cx - stackCenter_.x) * stackFactor_;
    double ny = stackCenter_.y + (cy - stackCenter_.y) * stackFactor_;
    a.frame.origin.x += nx - cx;
    a.frame.origin.y += ny - cy;
    // A negative row would turn into a huge unsigned number, hence the check before the cast. The
    // section is not compared.
    bool top = a.indexPath.row >= 0 &&
               static_cast<unsigned long>(a.indexPath.row) == indexOfTopElement_;
    a.alpha = top ? 1 : stackFactor_;
    a.zIndex = top ? 1 : 0;
  }
  return all;
}
