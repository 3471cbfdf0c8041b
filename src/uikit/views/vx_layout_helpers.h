#pragma once

#include <memory>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view.h"

// Short forms for the interfaces built in code.

// a.aa = b.ba + constant
inline std::shared_ptr<platform::ui::LayoutConstraint> vxPin(platform::ui::View* a,
                                                             platform::ui::LayoutAttribute aa,
                                                             platform::ui::View* b,
                                                             platform::ui::LayoutAttribute ba,
                                                             double constant = 0) {
  return platform::ui::LayoutConstraint::constraintWithItem(
      a, aa, platform::ui::LayoutRelation::Equal, b, ba, 1, constant);
}

// a.aa = constant (a width or a height)
inline std::shared_ptr<platform::ui::LayoutConstraint> vxFixed(platform::ui::View* a,
                                                               platform::ui::LayoutAttribute aa,
                                                               double constant) {
  return platform::ui::LayoutConstraint::constraintWithItem(
      a, aa, platform::ui::LayoutRelation::Equal, nullptr,
      platform::ui::LayoutAttribute::NotAnAttribute, 1, constant);
}

// Sets the constant of a constraint held weakly (an outlet), when it is still there.
inline void vxSetConstant(const std::weak_ptr<platform::ui::LayoutConstraint>& c, double value) {
  if (auto s = c.lock())
    s->setConstant(value);
}
