/*
 * Styles the two footer buttons and stacks the visible ones in a view set as the table's footer.
 * The buttons are held weakly and skipped when gone, while the footer view is owned here and must
 * be set before a layout that shows either.
 */
#include "src/screens/login/vx_profile_form_footer.h"

#include <algorithm>

#include "src/screens/login/vx_login_tools.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Rect;

void VXProfileFormFooter::style() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto terms = termsOfServiceButton.lock();
  auto health = healthKitButton.lock();
  for (const auto& b : {terms, health}) {
    if (!b)
      continue;
    if (sheet)
      if (auto font = sheet->fontSubline())
        b->titleLabel()->setFont(font->font());
    // Zero lifts the line limit, which a title with a line break needs.
    b->titleLabel()->setNumberOfLines(0);
    b->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
  }
  if (terms) {
    if (sheet)
      terms->setTitleColor(sheet->fontColorGreyDark(), platform::ui::kControlStateNormal);
    terms->setTitle(
        VXLoginTools::localized("By continuing you accept our\nTerms of Service & Privacy Policy",
                                "By continuing you accept our Terms of Service & Privacy Policy"),
        platform::ui::kControlStateNormal);
  }
  if (health) {
    if (sheet)
      health->setTitleColor(sheet->tintColor(), platform::ui::kControlStateNormal);
    health->setTitle(
        VXLoginTools::localized("Import data from Apple Health", "Import data from Apple Health"),
        platform::ui::kControlStateNormal);
  }
}

void VXProfileFormFooter::layOut(platform::ui::TableView& table, bool showTerms, bool showHealth) {
  if (!showTerms && !showHealth) {
    table.setTableFooterView(std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0)));
    return;
  }
  auto terms = termsOfServiceButton.lock();
  auto health = healthKitButton.lock();
  if (terms)
    terms->setHidden(!showTerms);
  if (health)
    health->setHidden(!showHealth);
  double y = 10;
  // Health comes first. With heights 44 and 50 the buttons sit at 10 and 64, and y ends at 124; a
  // hidden one leaves no gap.
  for (const auto& b : {health, terms})
    if (b && !b->isHidden()) {
      auto f = b->frame();
      b->setFrame(Rect(f.origin.x, y, f.size.width, f.size.height));
      y += f.size.height + 10;
    }
  // The height is at least 60, so a single button 30 high, ending at 50, still gets 60. The frame
  // is set before the table receives the view.
  footerView->setFrame(Rect(0, 0, table.bounds().width(), std::max(y, 60.0)));
  table.setTableFooterView(footerView);
}
