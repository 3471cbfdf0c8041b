/*
 * Builds constraint objects, passes their changes on to the layout engine and prints them for
 * logs. Setters store the new value first and call the engine only while the constraint is active,
 * so an inactive one can be edited before activation without reaching the solver. The active flag
 * itself is written by the engine, not here. Items are kept as a weak pointer plus a raw one, the
 * weak one deciding whether the raw one may still be handed out.
 */
#include "platform/ui/layout/layout_constraint.h"

#include <sstream>

namespace platform::ui {

namespace {

const char* attributeName(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
      return "left";
    case LayoutAttribute::Right:
      return "right";
    case LayoutAttribute::Top:
      return "top";
    case LayoutAttribute::Bottom:
      return "bottom";
    case LayoutAttribute::Leading:
      return "leading";
    case LayoutAttribute::Trailing:
      return "trailing";
    case LayoutAttribute::Width:
      return "width";
    case LayoutAttribute::Height:
      return "height";
    case LayoutAttribute::CenterX:
      return "centerX";
    case LayoutAttribute::CenterY:
      return "centerY";
    case LayoutAttribute::Baseline:
      return "lastBaseline";
    case LayoutAttribute::NotAnAttribute:
      break;
  }
  return "notAnAttribute";
}

// v is dereferenced at once, so callers test for null first, as description() does.
std::string itemName(const View* v) {
  std::ostringstream o;
  o << v->className() << ":" << static_cast<const void*>(v);
  if (!v->accessibilityIdentifier().empty())
    o << "'" << v->accessibilityIdentifier() << "'";
  return o.str();
}

}  // namespace

LayoutConstraintPtr LayoutConstraint::constraintWithItem(View* item1,
                                                         LayoutAttribute attribute1,
                                                         LayoutRelation relation,
                                                         View* item2,
                                                         LayoutAttribute attribute2,
                                                         double multiplier,
                                                         double constant) {
  auto c = std::make_shared<LayoutConstraint>();
  if (item1)
    c->item1_ = item1->sharedView();
  // A second item without an attribute is dropped, leaving raw2_ null, and the constraint then
  // compares the first attribute with the constant alone.
  if (item2 && attribute2 != LayoutAttribute::NotAnAttribute) {
    c->item2_ = item2->sharedView();
    c->raw2_ = item2;
    c->attribute2_ = attribute2;
  }
  c->raw1_ = item1;
  c->attribute1_ = attribute1;
  c->relation_ = relation;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

void LayoutConstraint::activateConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
  for (auto& c : constraints)
    if (c)
      c->setActive(true);
}

void LayoutConstraint::deactivateConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
  for (auto& c : constraints)
    if (c)
      c->setActive(false);
}

// The raw pointer can outlive its view, so it is returned only while the weak pointer shows the
// view alive; a null first item also gives nullptr.
View* LayoutConstraint::firstItem() const {
  return item1_.expired() ? nullptr : raw1_;
}

View* LayoutConstraint::secondItem() const {
  return item2_.expired() ? nullptr : raw2_;
}

void LayoutConstraint::setConstant(double c) {
  if (c == constant_)
    return;
  constant_ = c;
  if (active_)
    LayoutEngine::shared().constantChanged(*this);
}

void LayoutConstraint::setPriority(double p) {
  // Clamping comes before the comparison: 1500 becomes 1000, so on a required constraint it counts
  // as no change, and 0 becomes 1.
  p = std::clamp(p, 1.0, kLayoutPriorityRequired);
  if (p == priority_)
    return;
  priority_ = p;
  if (active_)
    LayoutEngine::shared().priorityChanged(*this);
}

void LayoutConstraint::setActive(bool active) {
  if (active == active_)
    return;
  // The engine sets active_ when it succeeds; an activation it declines, such as one with a
  // missing first item, leaves the constraint inactive.
  if (active)
    LayoutEngine::shared().activate(*this);
  else
    LayoutEngine::shared().deactivate(*this);
}

std::string LayoutConstraint::description() const {
  std::ostringstream o;
  o << "<LayoutConstraint:" << static_cast<const void*>(this);
  if (!identifier_.empty())
    o << " '" << identifier_ << "'";
  View* v1 = firstItem();
  View* v2 = secondItem();
  o << " " << (v1 ? itemName(v1) : std::string("nil")) << "." << attributeName(attribute1_);
  o << (relation_ == LayoutRelation::Equal             ? " == "
        : relation_ == LayoutRelation::LessThanOrEqual ? " <= "
                                                       : " >= ");
  bool any = false;
  if (v2) {
    if (multiplier_ != 1)
      o << multiplier_ << "*";
    o << itemName(v2) << "." << attributeName(attribute2_);
    any = true;
  }
  // With a second item a zero constant is left out and a negative one prints as a subtraction:
  // multiplier 2 and constant -8 give 2*item.width - 8. Without one the constant is printed even
  // when it is 0.
  if (!any)
    o << constant_;
  else if (constant_ > 0)
    o << " + " << constant_;
  else if (constant_ < 0)
    o << " - " << -constant_;
  if (priority_ < kLayoutPriorityRequired)
    o << " priority:" << priority_;
  o << ">";
  return o.str();
}

std::string LayoutConflict::message() const {
  std::ostringstream o;
  o << "Unable to simultaneously satisfy constraints.\n"
       "\tProbably at least one of the constraints in the following list is one you don't "
       "want.\n(\n";
  for (auto& d : involved)
    o << "    \"" << d << "\",\n";
  o << ")\n\nWill attempt to recover by breaking constraint \n" << broken << "\n";
  return o.str();
}

}  // namespace platform::ui
