#include "src/screens/login/vx_profile_form_nib.h"

#include "platform/ui/screen.h"
#include "src/screens/login/vx_login_register_view_controller.h"
#include "src/screens/login/vx_profile_form_footer.h"
#include "src/screens/login/vx_profile_form_pickers.h"

using platform::graphics::Color;
using platform::graphics::Rect;

platform::ui::NibContents VXBuildProfileFormNib(const std::shared_ptr<platform::Object>& owner) {
  const Rect screen = platform::ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<platform::ui::View>(screen);
  auto table =
      std::make_shared<platform::ui::TableView>(screen, platform::ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  table->setBackgroundColor(Color::clearColor());
  root->addSubview(table);
  auto loading = std::make_shared<platform::ui::View>(screen);
  loading->setBackgroundColor(Color::white(0, 0.4));
  loading->setHidden(true);
  root->addSubview(loading);
  auto footer = std::make_shared<platform::ui::View>(Rect(0, 0, screen.width(), 120));
  auto health = std::make_shared<platform::ui::Button>(Rect(20, 10, screen.width() - 40, 40));
  std::weak_ptr<VXLoginRegisterViewController> weakOwner =
      std::dynamic_pointer_cast<VXLoginRegisterViewController>(owner);
  health->addTarget(
      [weakOwner](auto&, auto) {
        if (auto f = weakOwner.lock())
          f->healthKitButtonTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  auto terms = std::make_shared<platform::ui::Button>(Rect(20, 60, screen.width() - 40, 50));
  for (const auto& b : {health, terms}) {
    b->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    footer->addSubview(b);
  }
  auto date = std::make_shared<platform::ui::DatePicker>(Rect(0, 0, screen.width(), 216));
  date->setDatePickerMode(platform::ui::DatePickerMode::Date);
  auto height = std::make_shared<VXHeightPicker>(Rect(0, 0, screen.width(), 216));
  if (auto form = std::dynamic_pointer_cast<VXLoginRegisterViewController>(owner)) {
    form->tableView = table;
    form->loadingViewContainer = loading;
    form->footer()->footerView = footer;
    form->footer()->termsOfServiceButton = terms;
    form->footer()->healthKitButton = health;
    form->pickers()->datePicker = date;
    form->pickers()->heightPicker = height;
    std::weak_ptr<VXLoginRegisterViewController> weak = form;
    terms->addTarget(
        [weak](auto&, auto) {
          if (auto f = weak.lock())
            f->onTermsOfServiceButton();
        },
        platform::ui::kControlEventTouchUpInside);
    date->addTarget(
        [weak](auto&, auto) {
          if (auto f = weak.lock())
            f->pickers()->birthdayChanged();
        },
        platform::ui::kControlEventValueChanged);
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"tableView", table},        {"loadingViewContainer", loading},
                      {"tableFooterView", footer}, {"termsOfServiceButton", terms},
                      {"healthKitButton", health}, {"datePicker", date},
                      {"heightPicker", height}};
  return contents;
}
