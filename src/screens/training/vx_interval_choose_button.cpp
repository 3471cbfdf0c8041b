/*
 * Puts a full-width button at the bottom of a view and moves it by changing the constant of a
 * single constraint. install comes first; the other methods lock weak references and do nothing
 * while these are empty. place sets both the button's position and the table's insets for the
 * editing or resting state, while followBottomBars adjusts only the position.
 */
#include "src/screens/training/vx_interval_choose_button.h"

#include <utility>

#include "platform/ui/controls/button.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

using platform::graphics::Color;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::View;

namespace {

// The table's top inset, and its bottom one while editing.
constexpr double kChooseTableTopInset = -21;
// A negative inset lets the content end beyond the table's edge, here by 25 points, instead of
// leaving room below it.
constexpr double kChooseTableEditingBottomInset = -25;

}  // namespace

// Call once: another call adds a second button, and the members then follow only the new one.
// tapped must hold a function, since calling an empty std::function throws.
void VXIntervalChooseButton::install(View& root, std::function<void()> tapped) {
  auto choose = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  choose->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(choose);
  button_ = choose;
  auto make = [&](View* a, LayoutAttribute aa, View* b, LayoutAttribute ba, double c) {
    return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, 1, c);
  };
  // The root is the first item, so root bottom = button bottom + constant. A positive constant
  // lifts the button above the root's bottom edge and a negative one pushes it below. Swapping the
  // items would reverse the signs used in place.
  auto bottom = make(&root, LayoutAttribute::Bottom, choose.get(), LayoutAttribute::Bottom, 0);
  bottom_ = bottom;
  LayoutConstraint::activateConstraints(
      {make(choose.get(), LayoutAttribute::Leading, &root, LayoutAttribute::Leading, 0),
       make(choose.get(), LayoutAttribute::Trailing, &root, LayoutAttribute::Trailing, 0),
       make(choose.get(), LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute,
            kHeight),
       bottom});
  choose->addTarget([tapped = std::move(tapped)](platform::ui::Control&,
                                                 const platform::ui::Event*) { tapped(); },
                    platform::ui::kControlEventTouchUpInside);
}

void VXIntervalChooseButton::style() {
  auto b = button();
  if (!b)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  b->setBackgroundColor(VXStyleColorGreenDark());
  setStyleSheetFont(*b, sheet->fontWithSize(6, 2, white));
}

void VXIntervalChooseButton::localize() {
  if (auto b = button())
    b->setTitle(VXTrainingLocalized("Select this training"), platform::ui::kControlStateNormal);
}

void VXIntervalChooseButton::place(platform::ui::TableView& table,
                                   bool editing,
                                   double bottomBars) {
  auto constraint = bottomConstraint();
  if (!constraint)
    return;
  auto inset = table.contentInset();
  inset.top = kChooseTableTopInset;
  if (editing) {
    inset.bottom = kChooseTableEditingBottomInset;
    // With kHeight at 50 the button's bottom lies 50 points below the root's, so its top just
    // meets the edge and none of it remains in view.
    constraint->setConstant(-kHeight);
  } else {
    // The inset makes room for the button alone, not for the bars. With bars of 49 points the
    // button spans 49 to 99 points above the root's bottom.
    inset.bottom = kHeight;
    constraint->setConstant(bottomBars);
  }
  // Skips the setter when nothing changed, so repeated layout calls do not disturb the table.
  if (table.contentInset() != inset)
    table.setContentInset(inset);
}

// Does not know about editing, so call it only at rest; otherwise it would bring the hidden button
// back up. The table's insets can stay, as the resting inset depends on kHeight and not on the
// bars.
void VXIntervalChooseButton::followBottomBars(double bottomBars) {
  if (auto constraint = bottomConstraint(); constraint && constraint->constant() != bottomBars)
    constraint->setConstant(bottomBars);
}
