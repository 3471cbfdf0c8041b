#pragma once

#include <vector>

#include "platform/ui/lists/collection_view.h"

// A flow layout that pulls its elements together towards a stack centre: a
// factor of 1 leaves the flow unchanged, 0 piles everything on the centre with
// only the top element visible.
class VXStackLayout : public platform::ui::CollectionViewFlowLayout {
 public:
  std::string className() const override { return "VXStackLayout"; }

  double stackFactor() const { return stackFactor_; }
  void setStackFactor(double f);
  platform::graphics::Point stackCenter() const { return stackCenter_; }
  void setStackCenter(platform::graphics::Point c);
  unsigned long indexOfTopElement() const { return indexOfTopElement_; }
  void setIndexOfTopElement(unsigned long i) { indexOfTopElement_ = i; }

  // The flow's size, at least the collection view's bounds.
  platform::graphics::Size collectionViewContentSize() const override;
  // Each centre moved to stackCenter + (centre - stackCenter) x stackFactor; the
  // top element at alpha 1 and z 1, the others at alpha stackFactor and z 0.
  std::vector<platform::ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const platform::graphics::Rect& rect) const override;

 private:
  double stackFactor_ = 0;
  platform::graphics::Point stackCenter_;
  unsigned long indexOfTopElement_ = 0;
};
