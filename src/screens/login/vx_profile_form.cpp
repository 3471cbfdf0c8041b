/*
 * Builds the profile screen's views in code, fills them for the current mode and manages its
 * observers as the screen comes and goes. A builder registered under a nib name makes the views
 * and connects the outlets; viewDidLoad then copies the user, sets up the bar, turns the mode and
 * requested keys into sections of item numbers and reloads the table. The order matters, because
 * footer, sections and formatters all read the transient copy that initializeUI makes. Closures
 * held by the controls capture the form weakly, as the form keeps those controls alive.
 */
#include "src/screens/login/vx_profile_form.h"

#include <algorithm>

#include "platform/foundation/device.h"
#include "platform/foundation/locale.h"
#include "platform/healthkit/health_store.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/screens/login/vx_login_photo_popover.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/vx_login_data_validator.h"
#include "src/user/vx_user_module.h"
#include "src/user/vx_user_module_helper.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// Makes the view tree without a nib file. If the owner is not a VXLoginRegisterViewController, the
// views and the outlet map are still returned, but no form members are set and the buttons and
// date picker do nothing for it.
platform::ui::NibContents buildProfileFormNib(const std::shared_ptr<platform::Object>& owner) {
  const Rect screen = platform::ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<platform::ui::View>(screen);
  auto table =
      std::make_shared<platform::ui::TableView>(screen, platform::ui::TableViewStyle::Grouped);
  // The frame comes from the screen bounds, so the flexible width and height let the table follow
  // its parent when that gets another size.
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  // A clear table lets the background colour that viewDidLoad gives the root view show through.
  table->setBackgroundColor(Color::clearColor());
  root->addSubview(table);
  // Added after the table, so it lies above it and dims it once shown. It starts hidden.
  auto loading = std::make_shared<platform::ui::View>(screen);
  loading->setBackgroundColor(Color::white(0, 0.4));
  loading->setHidden(true);
  root->addSubview(loading);
  auto footer = std::make_shared<platform::ui::View>(Rect(0, 0, screen.width(), 120));
  auto health = std::make_shared<platform::ui::Button>(Rect(20, 10, screen.width() - 40, 40));
  // Weak, because the form holds the footer, the footer holds the button and the button holds this
  // closure. A strong pointer would close the ring, and the form would never be freed.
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
  // This picker, the height picker and the footer are not added to the root view. The form's
  // shared pointers keep them alive after this function returns.
  auto date = std::make_shared<platform::ui::DatePicker>(Rect(0, 0, screen.width(), 216));
  date->setDatePickerMode(platform::ui::DatePickerMode::Date);
  auto height = std::make_shared<VXHeightPicker>(Rect(0, 0, screen.width(), 216));
  if (auto form = std::dynamic_pointer_cast<VXLoginRegisterViewController>(owner)) {
    form->tableView = table;
    form->loadingViewContainer = loading;
    form->tableFooterView = footer;
    form->termsOfServiceButton = terms;
    form->healthKitButton = health;
    form->datePicker = date;
    form->heightPicker = height;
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
            f->birthdayPickerChanged();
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

// The version test compares component by component ("8.0.1" and later).
bool profileSystemVersionAtLeast(const std::string& version, std::vector<int> minimum) {
  // Splits at the dots and turns each piece into a number: "8.0.1" becomes {8, 0, 1}. atoi gives 0
  // for a piece without leading digits, so an empty version string becomes {0}.
  std::vector<int> parts;
  size_t at = 0;
  while (at <= version.size()) {
    size_t dot = version.find('.', at);
    parts.push_back(std::atoi(version.substr(at, dot - at).c_str()));
    if (dot == std::string::npos)
      break;
    at = dot + 1;
  }
  // Both lists are padded with zeros to one length, since a vector comparison ranks a shorter list
  // below a longer one with the same start. "8.0" becomes {8, 0, 0} and fails against {8, 0, 1};
  // "10.2" becomes {10, 2, 0} and passes, where a comparison as text would put "10" before "8".
  parts.resize(std::max(parts.size(), minimum.size()), 0);
  minimum.resize(parts.size(), 0);
  return parts >= minimum;
}

}  // namespace

// The tests run from left to right and stop at the first failure, so the health store is not asked
// on a system that is too old or when there is no current device.
bool VXProfileHealthImportOffered() {
  auto device = platform::Device::currentDevice();
  // Without a health app the user keeps data in, there is nothing to import here.
  return device && profileSystemVersionAtLeast(device->systemVersion(), {8, 0, 1}) &&
         platform::HealthStore::isHealthDataAvailable() &&
         platform::HealthStore::hasSystemHealthApp();
}

std::shared_ptr<VXLoginRegisterForm> VXMakeProfileForm() {
  return std::make_shared<VXLoginRegisterViewController>();
}

// The builder is registered once under the nib name; forms created later find it and skip this
// step.
VXLoginRegisterViewController::VXLoginRegisterViewController() : VXViewController(kNibName) {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildProfileFormNib);
}

// The form holds the table only weakly, and someone else may keep it alive for longer. Clearing
// both links stops it from calling a form that is gone.
VXLoginRegisterViewController::~VXLoginRegisterViewController() {
  if (auto table = tableView.lock()) {
    table->setDelegate({});
    table->setDataSource({});
  }
  observers_.clear();
}

// Yields 0 when the coordinator no longer exists, so the bar and the sections treat that case like
// a coordinator in mode 0.
int VXLoginRegisterViewController::loginControllerMode() const {
  auto c = loginController();
  return c ? c->currentMode() : 0;
}

// The coordinator's strategy may name a style. If the coordinator, the strategy or the style is
// missing, the light style applies.
platform::ui::StatusBarStyle VXLoginRegisterViewController::preferredStatusBarStyle() const {
  if (auto c = loginController_.lock())
    if (auto s = c->strategy())
      if (auto style = s->loginPreferredStatusBarStyle())
        return *style;
  return platform::ui::StatusBarStyle::LightContent;
}

// --- building ------------------------------------------------------------------------------

void VXLoginRegisterViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  if (registerMode_ == VXLoginRegisterModeEdit)
    setLocalyticsScreenName(std::string("My Profile"));
  // The empty title is for the back button of a screen pushed on top of this one; it does not
  // change this form's own bar buttons.
  navigationItem()->backBarButtonItem =
      std::make_shared<platform::ui::BarButtonItem>("", platform::ui::BarButtonItemStyle::Plain);
  // These four calls depend on their order: initializeUI creates transientUser_, setupDataSource
  // reads it and may fill in a birthday, and updateUI reloads the table from the finished
  // sections.
  initializeUI();
  setupNavigationBar();
  setupDataSource();
  updateUI();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (sheet)
    view()->setBackgroundColor(sheet->loginMainBackgroundColor());
  if (auto table = tableView.lock())
    table->setSeparatorInset(platform::graphics::EdgeInsets{0, profileFormPadding(), 0, 0});
  if (auto b = termsOfServiceButton.lock())
    b->setTitle(
        VXLoginTools::localized("By continuing you accept our\nTerms of Service & Privacy Policy",
                                "By continuing you accept our Terms of Service & Privacy Policy"),
        platform::ui::kControlStateNormal);
  if (auto b = healthKitButton.lock())
    b->setTitle(profileText("Import data from Apple Health"), platform::ui::kControlStateNormal);
}

void VXLoginRegisterViewController::initializeUI() {
  // All editing happens on this copy. Without a user it is null, and setupDataSource then leaves
  // the form without sections. Errors are dropped along with it, since they belong to values
  // entered earlier.
  transientUser_ = user_ ? user_->transientCopy() : nullptr;
  errorsArray_.clear();
  auto table = tableView.lock();
  auto self = sharedAs<VXLoginRegisterViewController>();
  if (table) {
    // The factories hold no pointer to the form. Whatever ties a cell to the form has to be set
    // when a row is filled, which also suits cells that the table recycles.
    table->registerCellFactory(kProfileNameCell, [](const std::string& id) {
      auto cell = std::make_shared<VXLoginUserNameTableViewCell>(id);
      cell->setUp();
      return cell;
    });
    table->registerCellFactory(kProfileGenderCell, [](const std::string& id) {
      return std::make_shared<VXLoginUserGenderTableViewCell>(id);
    });
    table->registerCellFactory(kProfileDataCell, [](const std::string& id) {
      auto cell = std::make_shared<VXLoginUserDataTableViewCell>(id);
      cell->setUp();
      return cell;
    });
    table->registerCellFactory(kProfileActivityCell, [](const std::string& id) {
      return std::make_shared<VXLoginUserActivityLevelTableViewCell>(id);
    });
    table->registerCellFactory(kProfileCalorieCell, [](const std::string& id) {
      return std::make_shared<VXLoginUserCalorieInfoTableViewCell>(id);
    });
    table->template registerClassForCellReuseIdentifier<platform::ui::TableViewCell>(
        kProfileCustomCell);
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
    // The form keeps the table's top inset itself (below the bars), also around the keyboard.
    setAutomaticallyAdjustsScrollViewInsets(false);
    table->setContentInset({topLayoutGuide()->length(), 0, 0, 0});
    table->setSectionFooterHeight(10);
    std::weak_ptr<VXLoginRegisterViewController> weak = self;
    // The table owns the recognizer and with it the closure, so a strong table pointer in the
    // closure would keep the table alive through itself.
    std::weak_ptr<platform::ui::TableView> weakTable = table;
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        [weak, weakTable](platform::ui::GestureRecognizer& g) {
          auto form = weak.lock();
          auto t = weakTable.lock();
          if (form && t && g.state() == platform::ui::GestureRecognizerState::Ended)
            form->onTap(g.locationInView(t.get()));
        });
    // Without this a recognised tap would cancel the touch for the views below, and rows, fields
    // and buttons would miss it. With it the form's onTap and the touched view both get their
    // turn.
    tap->setCancelsTouchesInView(false);
    table->addGestureRecognizer(tap);
  }
  if (heightPicker) {
    heightPicker->setUp();
    heightPicker->setHeightDelegate(std::static_pointer_cast<VXHeightPickerDelegate>(self));
    heightPicker->setAccessibilityLabel(profileText("Height"));
  }
  if (datePicker) {
    // The birthday is kept in a form independent of the time zone, and the helper converts it to a
    // date for the picker. Without a birthday the picker keeps its own starting date.
    if (transientUser_ && transientUser_->birthday())
      datePicker->setDate(
          VXUserModuleHelper::dateFromTimeZoneIndependentDate(*transientUser_->birthday()));
    datePicker->setMinimumDate(platform::Date(-2208988800.0));  // 1 January 1900
    datePicker->setAccessibilityLabel(VXLoginTools::localized("Birth Date", "Date of birth"));
  }
  // Forgets the earlier photo; updateUI asks for the current one through loadCurrentUserImage
  // later in viewDidLoad.
  currentUserImage_.reset();
  setupFooter();
}

// Decides which footer buttons are seen and stacks them. It needs transientUser_, and without one
// the health button stays out.
void VXLoginRegisterViewController::setupFooter() {
  auto table = tableView.lock();
  if (!table)
    return;
  // Registration (0) offers the import to everyone, the additional data step (1) only to Facebook
  // users, and the profile (2) to no one. In each case the system has to support it as well.
  const bool healthShown = VXProfileHealthImportOffered() && registerMode_ != 2 && transientUser_ &&
                           (transientUser_->isFacebookUser() || registerMode_ != 1);
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto terms = termsOfServiceButton.lock();
  auto health = healthKitButton.lock();
  for (const auto& b : {terms, health}) {
    if (!b)
      continue;
    if (sheet)
      if (auto font = sheet->fontSubline())
        b->titleLabel()->setFont(font->font());
    // Zero lines means no limit, so a long translation or the line break in the terms text is not
    // cut to one line.
    b->titleLabel()->setNumberOfLines(0);
    b->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
  }
  if (terms && sheet)
    terms->setTitleColor(sheet->fontColorGreyDark(), platform::ui::kControlStateNormal);
  if (health && sheet)
    health->setTitleColor(sheet->tintColor(), platform::ui::kControlStateNormal);
  // With nothing to show, an empty view of zero size takes the footer's place, so no blank space
  // remains below the rows.
  if (!showTermsOfService_ && !healthShown) {
    table->setTableFooterView(std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0)));
    return;
  }
  // Visibility has to be settled before the loop below, which gives room only to buttons that are
  // not hidden.
  if (terms)
    terms->setHidden(!showTermsOfService_);
  if (health)
    health->setHidden(!healthShown);
  // Only the visible buttons take room, from the top.
  double y = 10;
  // With the builder's heights of 40 and 50, both buttons shown gives health at y 10, terms at 60
  // and a footer 120 high. Terms alone sits at 10 and ends at 70. Health alone ends at 60, which
  // is also the least height the footer gets.
  for (const auto& b : {health, terms})
    if (b && !b->isHidden()) {
      auto f = b->frame();
      b->setFrame(Rect(f.origin.x, y, f.size.width, f.size.height));
      y += f.size.height + 10;
    }
  tableFooterView->setFrame(Rect(0, 0, table->bounds().width(), std::max(y, 60.0)));
  table->setTableFooterView(tableFooterView);
}

void VXLoginRegisterViewController::setupNavigationBar() {
  auto item = navigationItem();
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  // Wraps an action so that the bar item holds the form weakly. The form's navigation item keeps
  // the bar items, so a strong pointer would keep the form alive for good.
  auto makeItem = [&](const std::string& title, platform::ui::BarButtonItemStyle style,
                      std::function<void(VXLoginRegisterViewController&)> action) {
    return std::make_shared<platform::ui::BarButtonItem>(title, style, [weak, action](auto&) {
      if (auto self = weak.lock())
        action(*self);
    });
  };
  // True when the form is the root of its navigation stack or has no stack at all. Then there is
  // no screen to go back to, and the form needs a left button of its own.
  const bool first = !navigationController() || navigationController()->viewControllers().empty() ||
                     navigationController()->viewControllers().front().get() == this;
  switch (registerMode_) {
    case VXLoginRegisterModeRegistration:
      setTitle(profileText("Let's get started!"));
      item->setRightBarButtonItem(makeItem(profileText("Join"),
                                           platform::ui::BarButtonItemStyle::Done,
                                           [](auto& f) { f.onJoin(); }));
      if (first)
        // The system item's title is not translated; ours is.
        item->setLeftBarButtonItem(makeItem(
            profileText("Cancel"), platform::ui::BarButtonItemStyle::Bordered, [](auto& f) {
              if (auto c = f.loginController())
                c->cancelRegistration();
            }));
      break;
    case VXLoginRegisterModeAdditionalData:
      setTitle(profileText("Additional Info"));
      item->setRightBarButtonItem(makeItem(profileText("Save"),
                                           platform::ui::BarButtonItemStyle::Done,
                                           [](auto& f) { f.onSave(true); }));
      // Without the back button the bar offers only Save, so it gives no way past the required
      // data.
      item->hidesBackButton = true;
      break;
    default:
      setTitle(profileText("My Profile"));
      // Save appears when the coordinator is in mode 0 or no custom left button was supplied.
      // Otherwise its place goes to Log out, and viewWillDisappear saves for a logged-in user when
      // the form is left.
      if (loginControllerMode() == 0 || !customLeftBarButtonItem_) {
        item->setRightBarButtonItem(makeItem(profileText("Save"),
                                             platform::ui::BarButtonItemStyle::Done,
                                             [](auto& f) { f.onSave(true); }));
        item->hidesBackButton = true;
      } else {
        item->setRightBarButtonItem(makeItem(profileText("Log out"),
                                             platform::ui::BarButtonItemStyle::Plain,
                                             [](auto& f) { f.onLogout(); }));
      }
      // A supplied left button wins over Close. Below other screens in a stack neither is set.
      if (first)
        item->setLeftBarButtonItem(customLeftBarButtonItem_
                                       ? customLeftBarButtonItem_
                                       : makeItem(profileText("Close"),
                                                  platform::ui::BarButtonItemStyle::Plain,
                                                  [](auto& f) { f.onClose(); }));
      break;
  }
}

// Turns mode, keys and user into displayedData_, one inner list per section. In mode 1 with no
// valid birthday, keys that map to height (7) and weight (9) plus the activity key give {0}, {5,
// 7, 9, 11}, {12}.
void VXLoginRegisterViewController::setupDataSource() {
  displayedData_.clear();
  if (!transientUser_)
    return;
  displayedData_.push_back(registerMode_ == VXLoginRegisterModeAdditionalData
                               ? std::vector<int>{VXRegisterItemName}
                               : std::vector<int>{VXRegisterItemName, VXRegisterItemGender});
  if (registerMode_ == VXLoginRegisterModeRegistration) {
    displayedData_.push_back({VXRegisterItemEmail, VXRegisterItemPassword,
                              VXRegisterItemPasswordRepeat, VXRegisterItemBirthday});
    // Starts out equal to the copy's password, so the password and its repetition agree until one
    // of them is edited.
    repeatedPassword_ = transientUser_->password();
    // Registration has fixed sections; additional keys and the custom view have no effect in this
    // mode.
    return;
  }
  std::vector<int> second;
  if (registerMode_ == VXLoginRegisterModeEdit && loginControllerMode() != 0) {
    second.push_back(VXRegisterItemEmail);
    second.push_back(VXRegisterItemBirthday);
  }
  // Reached with an empty list unless the profile already added its birthday row above. The
  // default user's birthday replaces the invalid one on the transient copy only, giving the row a
  // starting value. If there is no default user, the birthday stays as it is.
  if (!VXLoginDataValidator::isBirthdayValid(transientUser_->birthday()) && second.empty()) {
    second.push_back(VXRegisterItemBirthday);
    auto module = VXUserModule::sharedModule();
    if (auto fallback = module ? module->defaultUser() : nullptr)
      transientUser_->setBirthday(fallback->birthday());
  }
  // Activity is only noted here, because it gets a section of its own after the others, wherever
  // its key stands in the list.
  bool activity = false;
  for (const auto& key : additionalInfo_) {
    if (key == kVXLoginAdditionalInfoActivityLevel) {
      activity = true;
      continue;
    }
    // A negative result marks a key without a row, and such a key is skipped. The others keep the
    // order in which they were requested.
    if (int item = registerItemForConstant(key); item >= 0)
      second.push_back(item);
  }
  auto has = [&](int item) {
    return std::find(second.begin(), second.end(), item) != second.end();
  };
  // The explanation appears only when height and weight are both asked for, and a custom view
  // takes its place.
  if (!customInfoView_ && has(VXRegisterItemHeight) && has(VXRegisterItemWeight))
    second.push_back(VXRegisterItemCalorieInfo);
  // Keeps the second section from being empty, for example in a profile with coordinator mode 0, a
  // valid birthday and no additional keys.
  if (second.empty())
    second.push_back(VXRegisterItemBirthday);
  displayedData_.push_back(second);
  if (activity)
    displayedData_.push_back({VXRegisterItemActivityLevel});
  if (customInfoView_)
    displayedData_.push_back({VXRegisterItemCustomInfo});
}

void VXLoginRegisterViewController::updateUI() {
  // The formatters come before the reload, so that rows built during it do not meet formatters
  // left from before.
  resetFormatters();
  if (auto table = tableView.lock())
    table->reloadData();
  loadCurrentUserImage();
}

void VXLoginRegisterViewController::resetFormatters() {
  if (!transientUser_)
    return;
  // The user's units are fixed into the formatters here, so a change of unit takes effect only
  // after another call.
  heightFormatter_ = std::make_shared<VXHeightFormatter>(0, transientUser_->usesMetricSystem(),
                                                         platform::Locale::current(), true);
  weightFormatter_ = std::make_shared<VXWeightFormatter>(VXWeightFormatter::withWeightUnit(
      1, transientUser_->weightUnit(), platform::Locale::current(), true));
}

// Creates the picker on first use and keeps it. transientUser_ must exist by then. The unit is set
// only at creation, so later calls return the picker with whatever unit it has by that time.
std::shared_ptr<VXWeightPickerView> VXLoginRegisterViewController::weightPickerView() {
  if (!weightPickerView_) {
    weightPickerView_ =
        std::make_shared<VXWeightPickerView>(Rect(0, 0, view()->bounds().width(), 216));
    weightPickerView_->setWeightUnit(static_cast<unsigned>(transientUser_->weightUnit()));
    weightPickerView_->setWeightUnitSelectable(true);
    weightPickerView_->setDelegate(std::static_pointer_cast<VXBasePickerViewDelegate>(
        sharedAs<VXLoginRegisterViewController>()));
  }
  return weightPickerView_;
}

// --- appearing -----------------------------------------------------------------------------

void VXLoginRegisterViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  if (auto nav = navigationController())
    nav->setNavigationBarHidden(false, animated);
  hideAllPickersIncludingReload(true);
  setNeedsStatusBarAppearanceUpdate();
  // Dropping the old tokens first keeps a second appearance from adding another set of observers
  // beside the first.
  observers_.clear();
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  observers_.push_back(center.addObserver(platform::ui::kUIKeyboardWillShowNotification, nullptr,
                                          [weak](const platform::Notification& n) {
                                            if (auto self = weak.lock())
                                              self->notifyKeyboardWillShow(n);
                                          }));
  observers_.push_back(center.addObserver(platform::ui::kUIKeyboardWillHideNotification, nullptr,
                                          [weak](const platform::Notification& n) {
                                            if (auto self = weak.lock())
                                              self->notifyKeyboardWillHide(n);
                                          }));
  // The user data can change while the form is open. Only the photo is loaded again; the values
  // being edited are left alone.
  observers_.push_back(center.addObserver(kNotifyVXUserModuleUserDataDidChange, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock())
                                              self->loadCurrentUserImage();
                                          }));
}

void VXLoginRegisterViewController::viewDidLayoutSubviews() {
  VXViewController::viewDidLayoutSubviews();
  auto table = tableView.lock();
  const double top = topLayoutGuide()->length();
  // While the keyboard is up, the inset belongs to the keyboard handling and must not be
  // overwritten. The comparison avoids setting an unchanged inset on every layout pass.
  if (table && !keyboardShown_ && table->contentInset().top != top) {
    auto inset = table->contentInset();
    inset.top = top;
    table->setContentInset(inset);
  }
  // A turned screen has new bounds: the photo popover follows its row.
  if (imagePopover_ && imagePopover_->isPopoverVisible() &&
      imagePopover_->backdropView()->frame() != view()->bounds())
    didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation::Unknown);
}

void VXLoginRegisterViewController::viewDidAppear(bool animated) {
  VXViewController::viewDidAppear(animated);
  if (registerMode_ == VXLoginRegisterModeRegistration) {
    VXAnalyticsTracking::trackScreenView("register");
    // Posted only for registration, with the form as the sender.
    platform::NotificationCenter::defaultCenter().post(kNotifyRegisterViewControllerDidAppear,
                                                       sharedAs<platform::Object>());
  } else {
    VXAnalyticsTracking::trackScreenView(registerMode_ == VXLoginRegisterModeAdditionalData
                                             ? "login_additional_data"
                                             : "login_edit_user_data");
  }
}

void VXLoginRegisterViewController::viewWillDisappear(bool animated) {
  VXViewController::viewWillDisappear(animated);
  auto module = VXUserModule::sharedModule();
  // The photo picker covers the form from its navigation controller: that is no leaving.
  if (customLeftBarButtonItem_ && module && module->isCurrentUserLoggedIn() && !presentedScreen())
    onSave(false);
  // Comes after the save, and ends the keyboard and user notifications until the form appears
  // again.
  observers_.clear();
}
