#include "src/screens/login/vx_profile_form.h"

#include <algorithm>
#include <set>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/device.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/healthkit/health_store.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/analytics/vx_screen_view_tracking.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/resources/vx_url_image_loader.h"
#include "src/screens/login/vx_login_photo_popover.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_terms_of_service_view_controller.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/vx_login_data_validator.h"
#include "src/user/vx_user_module.h"
#include "src/user/vx_user_module_helper.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;
using platform::ui::TableViewScrollPosition;

namespace {

constexpr const char* kProfileNameCell = "kUserNameCellIdentifier";
constexpr const char* kProfileGenderCell = "kGenderCell";
constexpr const char* kProfileDataCell = "kDataCellIdentifier";
constexpr const char* kProfileCustomCell = "kCustomCellIdentifier";
constexpr const char* kProfileCalorieCell = "kCalorieInfoCellIdentifier";
constexpr const char* kProfileActivityCell = "kActivityIdentifier";

std::string profileText(const std::string& key) {
  return VXLoginTools::localized(key, key);
}

double profileCellHeight() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  return sheet ? sheet->tableCellHeight().value_or(44) : 44;
}

double profileFormPadding() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  return sheet ? sheet->minimumPadding().value_or(12) : 12;
}

platform::ui::NibContents buildProfileFormNib(const std::shared_ptr<platform::Object>& owner) {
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
  std::vector<int> parts;
  size_t at = 0;
  while (at <= version.size()) {
    size_t dot = version.find('.', at);
    parts.push_back(std::atoi(version.substr(at, dot - at).c_str()));
    if (dot == std::string::npos)
      break;
    at = dot + 1;
  }
  parts.resize(std::max(parts.size(), minimum.size()), 0);
  minimum.resize(parts.size(), 0);
  return parts >= minimum;
}

void resignFirstRespondersIn(platform::ui::View& view) {
  if (view.isFirstResponder())
    view.resignFirstResponder();
  for (const auto& sub : view.subviews())
    resignFirstRespondersIn(*sub);
}

}  // namespace

bool VXProfileHealthImportOffered() {
  auto device = platform::Device::currentDevice();
  return device && profileSystemVersionAtLeast(device->systemVersion(), {8, 0, 1}) &&
         platform::HealthStore::isHealthDataAvailable();
}

std::shared_ptr<VXLoginRegisterForm> VXMakeProfileForm() {
  return std::make_shared<VXLoginRegisterViewController>();
}

VXLoginRegisterViewController::VXLoginRegisterViewController() : VXViewController(kNibName) {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildProfileFormNib);
}

VXLoginRegisterViewController::~VXLoginRegisterViewController() {
  if (auto table = tableView.lock()) {
    table->setDelegate({});
    table->setDataSource({});
  }
  observers_.clear();
}

int VXLoginRegisterViewController::loginControllerMode() const {
  auto c = loginController();
  return c ? c->currentMode() : 0;
}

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
  navigationItem()->backBarButtonItem =
      std::make_shared<platform::ui::BarButtonItem>("", platform::ui::BarButtonItemStyle::Plain);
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
  transientUser_ = user_ ? user_->transientCopy() : nullptr;
  errorsArray_.clear();
  auto table = tableView.lock();
  auto self = sharedAs<VXLoginRegisterViewController>();
  if (table) {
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
    std::weak_ptr<platform::ui::TableView> weakTable = table;
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        [weak, weakTable](platform::ui::GestureRecognizer& g) {
          auto form = weak.lock();
          auto t = weakTable.lock();
          if (form && t && g.state() == platform::ui::GestureRecognizerState::Ended)
            form->onTap(g.locationInView(t.get()));
        });
    tap->setCancelsTouchesInView(false);
    table->addGestureRecognizer(tap);
  }
  if (heightPicker) {
    heightPicker->setUp();
    heightPicker->setHeightDelegate(std::static_pointer_cast<VXHeightPickerDelegate>(self));
    heightPicker->setAccessibilityLabel(profileText("Height"));
  }
  if (datePicker) {
    if (transientUser_ && transientUser_->birthday())
      datePicker->setDate(
          VXUserModuleHelper::dateFromTimeZoneIndependentDate(*transientUser_->birthday()));
    datePicker->setMinimumDate(platform::Date(-2208988800.0));  // 1 January 1900
    datePicker->setAccessibilityLabel(VXLoginTools::localized("Birth Date", "Date of birth"));
  }
  currentUserImage_.reset();
  setupFooter();
}

void VXLoginRegisterViewController::setupFooter() {
  auto table = tableView.lock();
  if (!table)
    return;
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
    b->titleLabel()->setNumberOfLines(0);
    b->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
  }
  if (terms && sheet)
    terms->setTitleColor(sheet->fontColorGreyDark(), platform::ui::kControlStateNormal);
  if (health && sheet)
    health->setTitleColor(sheet->tintColor(), platform::ui::kControlStateNormal);
  if (!showTermsOfService_ && !healthShown) {
    table->setTableFooterView(std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0)));
    return;
  }
  if (terms)
    terms->setHidden(!showTermsOfService_);
  if (health)
    health->setHidden(!healthShown);
  // Only the visible buttons take room, from the top.
  double y = 10;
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
  auto makeItem = [&](const std::string& title, platform::ui::BarButtonItemStyle style,
                      std::function<void(VXLoginRegisterViewController&)> action) {
    return std::make_shared<platform::ui::BarButtonItem>(title, style, [weak, action](auto&) {
      if (auto self = weak.lock())
        action(*self);
    });
  };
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
      item->hidesBackButton = true;
      break;
    default:
      setTitle(profileText("My Profile"));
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
      if (first)
        item->setLeftBarButtonItem(customLeftBarButtonItem_
                                       ? customLeftBarButtonItem_
                                       : makeItem(profileText("Close"),
                                                  platform::ui::BarButtonItemStyle::Plain,
                                                  [](auto& f) { f.onClose(); }));
      break;
  }
}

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
    repeatedPassword_ = transientUser_->password();
    return;
  }
  std::vector<int> second;
  if (registerMode_ == VXLoginRegisterModeEdit && loginControllerMode() != 0) {
    second.push_back(VXRegisterItemEmail);
    second.push_back(VXRegisterItemBirthday);
  }
  if (!VXLoginDataValidator::isBirthdayValid(transientUser_->birthday()) && second.empty()) {
    second.push_back(VXRegisterItemBirthday);
    auto module = VXUserModule::sharedModule();
    if (auto fallback = module ? module->defaultUser() : nullptr)
      transientUser_->setBirthday(fallback->birthday());
  }
  bool activity = false;
  for (const auto& key : additionalInfo_) {
    if (key == kVXLoginAdditionalInfoActivityLevel) {
      activity = true;
      continue;
    }
    if (int item = registerItemForConstant(key); item >= 0)
      second.push_back(item);
  }
  auto has = [&](int item) {
    return std::find(second.begin(), second.end(), item) != second.end();
  };
  if (!customInfoView_ && has(VXRegisterItemHeight) && has(VXRegisterItemWeight))
    second.push_back(VXRegisterItemCalorieInfo);
  if (second.empty())
    second.push_back(VXRegisterItemBirthday);
  displayedData_.push_back(second);
  if (activity)
    displayedData_.push_back({VXRegisterItemActivityLevel});
  if (customInfoView_)
    displayedData_.push_back({VXRegisterItemCustomInfo});
}

void VXLoginRegisterViewController::updateUI() {
  resetFormatters();
  if (auto table = tableView.lock())
    table->reloadData();
  loadCurrentUserImage();
}

void VXLoginRegisterViewController::resetFormatters() {
  if (!transientUser_)
    return;
  heightFormatter_ = std::make_shared<VXHeightFormatter>(0, transientUser_->usesMetricSystem(),
                                                         platform::Locale::current(), true);
  weightFormatter_ = std::make_shared<VXWeightFormatter>(VXWeightFormatter::withWeightUnit(
      1, transientUser_->weightUnit(), platform::Locale::current(), true));
}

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
    VXGoogleAnalyticsTracker::trackScreenView("register");
    platform::NotificationCenter::defaultCenter().post(kNotifyRegisterViewControllerDidAppear,
                                                       sharedAs<platform::Object>());
  } else {
    VXGoogleAnalyticsTracker::trackScreenView(registerMode_ == VXLoginRegisterModeAdditionalData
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
  observers_.clear();
}

// --- items ---------------------------------------------------------------------------------

int VXLoginRegisterViewController::registerItemForConstant(const std::string& key) {
  if (key == kVXLoginAdditionalInfoHeight)
    return VXRegisterItemHeight;
  if (key == kVXLoginAdditionalInfoActivityLevel)
    return VXRegisterItemActivityLevel;
  if (key == kVXLoginAdditionalInfoWeight)
    return VXRegisterItemWeight;
  return -1;
}

bool VXLoginRegisterViewController::isItemEditable(int item) {
  switch (item) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 9:
      return true;
    default:
      return false;
  }
}

std::optional<IndexPath> VXLoginRegisterViewController::indexPathForRegisterItem(int item) const {
  for (size_t s = 0; s < displayedData_.size(); ++s)
    for (size_t r = 0; r < displayedData_[s].size(); ++r)
      if (displayedData_[s][r] == item)
        return IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
  return std::nullopt;
}

int VXLoginRegisterViewController::itemAt(const IndexPath& path) const {
  if (path.section < 0 || path.section >= static_cast<int>(displayedData_.size()))
    return -1;
  const auto& rows = displayedData_[path.section];
  return path.row >= 0 && path.row < static_cast<int>(rows.size()) ? rows[path.row] : -1;
}

void VXLoginRegisterViewController::reloadPathForRegisterItem(int item) {
  updateLeftNavigationBarButtonItem();
  auto table = tableView.lock();
  auto path = indexPathForRegisterItem(item);
  if (!table || !path)
    return;
  table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
  table->selectRowAtIndexPath(*path, false, TableViewScrollPosition::None);
  table->reloadData();  // keeps the separator lines whole
}

void VXLoginRegisterViewController::reloadItem(int item) {
  if (!indexPathForRegisterItem(item))
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  platform::DispatchQueue::main()->async([weak, item] {
    auto self = weak.lock();
    if (!self)
      return;
    auto table = self->tableView.lock();
    if (auto path = self->indexPathForRegisterItem(item); table && path)
      table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
  });
}

void VXLoginRegisterViewController::setCurrentUserImage(std::shared_ptr<const Image> image) {
  currentUserImage_ = std::move(image);
  if (auto table = tableView.lock(); table && !displayedData_.empty())
    table->reloadRowsAtIndexPaths({IndexPath::forRow(0, 0)}, TableViewRowAnimation::None);
}

std::shared_ptr<const Image> VXLoginRegisterViewController::currentUserImageOrDefault() const {
  if (currentUserImage_)
    return currentUserImage_;
  const bool male = transientUser_ && transientUser_->genderIsMale();
  return Image::imageNamed(male ? "img_default_user_male" : "img_default_user_female");
}

double VXLoginRegisterViewController::customHeightForPickerItem(int item) {
  switch (item) {
    case VXRegisterItemBirthdayPicker:
      return datePicker ? datePicker->bounds().height() : 0;
    case VXRegisterItemHeightPicker:
      return heightPicker ? heightPicker->bounds().height() : 0;
    case VXRegisterItemWeightPicker:
      return weightPickerView()->bounds().height();
    default:
      return 0;
  }
}

std::string VXLoginRegisterViewController::heightText() const {
  if (!heightFormatter_)
    return {};
  return heightFormatter_
      ->stringForObjectValue(platform::Value(double(transientUser_->heightInCmOrDefault())))
      .value_or("");
}

std::string VXLoginRegisterViewController::weightText() const {
  if (!weightFormatter_)
    return {};
  return weightFormatter_
      ->stringForObjectValue(platform::Value(double(transientUser_->weightInKgOrDefault())))
      .value_or("");
}

std::string VXLoginRegisterViewController::birthdayText() const {
  auto birthday = transientUser_->birthday();
  if (!birthday)
    return {};
  platform::DateFormatter formatter;
  formatter.setDateStyle(platform::DateFormatter::Style::Medium);
  formatter.setTimeStyle(platform::DateFormatter::Style::None);
  formatter.setLocale(platform::Locale::current());
  return formatter.stringFromDate(VXUserModuleHelper::dateFromTimeZoneIndependentDate(*birthday));
}

// --- table ---------------------------------------------------------------------------------

int VXLoginRegisterViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(displayedData_.size());
}

int VXLoginRegisterViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                  int section) {
  return section < static_cast<int>(displayedData_.size())
             ? static_cast<int>(displayedData_[section].size())
             : 0;
}

std::shared_ptr<platform::ui::TableViewCell> VXLoginRegisterViewController::newCellWithCustomView(
    platform::ui::TableView& table,
    const std::shared_ptr<platform::ui::View>& custom) {
  auto cell = table.dequeueReusableCellWithIdentifier(kProfileCustomCell);
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    cell->setBackgroundColor(sheet->cardBgColor());
  auto content = cell->contentView();
  for (auto sub : std::vector<std::shared_ptr<platform::ui::View>>(content->subviews()))
    sub->removeFromSuperview();
  if (!custom)
    return cell;
  content->setBounds(custom->bounds());
  custom->removeFromSuperview();
  content->addSubview(custom);
  custom->setTranslatesAutoresizingMaskIntoConstraints(false);
  for (const char* format : {"H:|[customView]|", "V:|[customView]|"})
    if (auto made = platform::ui::LayoutConstraint::constraintsWithVisualFormat(
            format, 0, {}, {{"customView", custom}}))
      platform::ui::addConstraints(*content, *made);
  return cell;
}

void VXLoginRegisterViewController::addErrorButtonIfNecessaryToCell(
    VXLoginUserDataTableViewCell& cell,
    int item,
    bool forced) {
  if (!hasError(item))
    return;
  auto button = errorButtonForErrorItem(item);
  cell.showErrorButton(button);
  if (forced || !displayedErrorMessage_)
    showErrorMessageOnButton(button);
}

std::shared_ptr<platform::ui::TableViewCell>
VXLoginRegisterViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                              const IndexPath& path) {
  const int item = itemAt(path);
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  switch (item) {
    case VXRegisterItemName: {
      auto cell = std::static_pointer_cast<VXLoginUserNameTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileNameCell));
      cell->setFirstName(transientUser_->firstName());
      cell->setLastName(transientUser_->lastName());
      cell->setUserImage(currentUserImageOrDefault());
      for (int error : {VXRegisterErrorFirstName, VXRegisterErrorLastName})
        if (hasError(error)) {
          auto button = errorButtonForErrorItem(error);
          if (error == VXRegisterErrorFirstName)
            cell->showErrorButtonForFirstName(button);
          else
            cell->showErrorButtonForLastName(button);
          if (!displayedErrorMessage_)
            showErrorMessageOnButton(button);
        }
      cell->valueChangedAction = [weak](const std::string& f, const std::string& l, bool rf,
                                        bool rl) {
        if (auto self = weak.lock())
          self->nameChanged(f, l, rf, rl);
      };
      const bool photo = registerMode_ == VXLoginRegisterModeRegistration ||
                         (registerMode_ == VXLoginRegisterModeEdit && loginControllerMode() != 0);
      std::weak_ptr<platform::ui::ImageView> photoView = cell->userImageView;
      cell->imageButtonTouchAction = photo ? std::function<void()>([weak, photoView] {
        if (auto self = weak.lock())
          self->onImageButton(photoView.lock());
      })
                                           : nullptr;
      return cell;
    }
    case VXRegisterItemGender: {
      auto cell = std::static_pointer_cast<VXLoginUserGenderTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileGenderCell));
      cell->setIsUserMale(transientUser_->genderIsMale());
      cell->valueChangedAction = [weak](bool male) {
        auto self = weak.lock();
        if (!self)
          return;
        self->transientUser_->setGenderIsMale(male);
        if (auto t = self->tableView.lock();
            t && self->indexPathForRegisterItem(VXRegisterItemName))
          t->reloadRowsAtIndexPaths({*self->indexPathForRegisterItem(VXRegisterItemName)},
                                    TableViewRowAnimation::None);
      };
      return cell;
    }
    case VXRegisterItemEmail:
    case VXRegisterItemPassword:
    case VXRegisterItemPasswordRepeat:
    case VXRegisterItemBirthday:
    case VXRegisterItemHeight:
    case VXRegisterItemWeight: {
      auto cell = std::static_pointer_cast<VXLoginUserDataTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileDataCell));
      const std::string passwordPlaceholder =
          VXLoginTools::localized("Password", "Password, placeholder for password input field");
      switch (item) {
        case VXRegisterItemEmail:
          cell->setDescriptionText(profileText("E-Mail"));
          cell->setPlaceholderText(VXLoginTools::localized(
              "name@example.com", "name@example.com, placeholder for email adress input field"));
          cell->setValueText(transientUser_->email());
          cell->setKeyboardType(platform::ui::KeyboardType::EmailAddress);
          cell->setEditable(registerMode_ == VXLoginRegisterModeRegistration);
          break;
        case VXRegisterItemPassword:
          cell->setSecureTextEntry(true);
          cell->setDescriptionText(profileText("Password"));
          cell->setPlaceholderText(passwordPlaceholder);
          cell->setValueText(transientUser_->password());
          break;
        case VXRegisterItemPasswordRepeat:
          cell->setSecureTextEntry(true);
          cell->setDescriptionText(VXLoginTools::localized(
              "Enter Again",
              "Enter Again - title to enter the password again. please keep this as short as "
              "possible (information that this is about the password is clear from the context "
              "around this label)"));
          cell->setPlaceholderText(passwordPlaceholder);
          cell->setValueText(repeatedPassword_.value_or(""));
          break;
        case VXRegisterItemBirthday:
          cell->setDescriptionText(VXLoginTools::localized("Birth Date", "Date of birth"));
          cell->setValueText(birthdayText());
          cell->setEditable(false);
          break;
        case VXRegisterItemHeight:
          cell->setDescriptionText(profileText("Height"));
          cell->setValueText(heightText());
          cell->setEditable(false);
          break;
        default:
          cell->setDescriptionText(profileText("Weight"));
          cell->setValueText(weightText());
          cell->setEditable(false);
          break;
      }
      if (item >= VXRegisterItemEmail && item <= VXRegisterItemBirthday)
        addErrorButtonIfNecessaryToCell(*cell, item, false);
      if (item >= VXRegisterItemEmail && item <= VXRegisterItemPasswordRepeat)
        cell->valueChangedAction = [weak, item](const std::string& text, bool finished, bool ret) {
          if (auto self = weak.lock())
            self->dataCellChanged(item, text, finished, ret);
        };
      return cell;
    }
    case VXRegisterItemBirthdayPicker:
      currentlyShownPicker_ = datePicker;
      return newCellWithCustomView(table, datePicker);
    case VXRegisterItemHeightPicker:
      currentlyShownPicker_ = heightPicker;
      return newCellWithCustomView(table, heightPicker);
    case VXRegisterItemWeightPicker:
      currentlyShownPicker_ = weightPickerView();
      return newCellWithCustomView(table, weightPickerView_);
    case VXRegisterItemCalorieInfo:
      return table.dequeueReusableCellWithIdentifier(kProfileCalorieCell);
    case VXRegisterItemActivityLevel: {
      auto cell = std::static_pointer_cast<VXLoginUserActivityLevelTableViewCell>(
          table.dequeueReusableCellWithIdentifier(kProfileActivityCell));
      cell->valueChangedAction = nullptr;
      cell->setActivityLevel(transientUser_->activityLevelOrDefault());
      cell->valueChangedAction = [weak](std::int64_t level) {
        if (auto self = weak.lock())
          self->transientUser_->setActivityLevel(level);
      };
      return cell;
    }
    default: {
      auto cell = newCellWithCustomView(table, customInfoView_);
      cell->setSeparatorInset({0, 0, 0, 0});
      return cell;
    }
  }
}

std::optional<double> VXLoginRegisterViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& path) {
  const int item = itemAt(path);
  switch (item) {
    case VXRegisterItemName:
      return 90;
    case VXRegisterItemBirthdayPicker:
    case VXRegisterItemHeightPicker:
    case VXRegisterItemWeightPicker: {
      const double h = customHeightForPickerItem(item);
      return h > 0 ? h : profileCellHeight();
    }
    case VXRegisterItemCalorieInfo:
      return 80;
    case VXRegisterItemActivityLevel:
      return 200;
    case VXRegisterItemCustomInfo:
      return customInfoView_ ? customInfoView_->bounds().height() : 0;
    default:
      return profileCellHeight();
  }
}

std::optional<double> VXLoginRegisterViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  const bool activity = section < static_cast<int>(displayedData_.size()) &&
                        !displayedData_[section].empty() &&
                        displayedData_[section].front() == VXRegisterItemActivityLevel;
  return activity ? profileCellHeight() : profileFormPadding();
}

std::shared_ptr<platform::ui::View> VXLoginRegisterViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  const bool activity = section < static_cast<int>(displayedData_.size()) &&
                        !displayedData_[section].empty() &&
                        displayedData_[section].front() == VXRegisterItemActivityLevel;
  if (!activity)
    return std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0));
  const double padding = profileFormPadding();
  auto container = std::make_shared<platform::ui::View>(
      Rect(0, 0, view()->bounds().width(), profileCellHeight()));
  auto label = std::make_shared<platform::ui::Label>(
      Rect(padding, 5, view()->bounds().width() - 2 * padding, profileCellHeight() - 5));
  label->setBackgroundColor(Color::clearColor());
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    setStyleSheetFont(*label, sheet->fontH1());
  // Upper case by the Unicode rules ("ß" becomes "SS"), not byte by byte.
  label->setText(platform::text::uppercased(profileText("Activity Level")));
  container->addSubview(label);
  return container;
}

// --- errors --------------------------------------------------------------------------------

std::optional<std::string> VXLoginRegisterViewController::errorMessageForErrorItem(int item) {
  static const char* const kMessages[] = {
      "Please provide your first name!",
      "Please provide your last name!",
      "Uh-oh! We don't recognize that e-mail. Please enter your e-mail address again.",
      "Oops! That password is too short. Please create a longer password!",
      "Uh oh, the passwords entered don't match.",
      "Sorry, it seems you're too young to use Kestravon! Please return later!",
  };
  if (item < 0 || item > 5)
    return std::nullopt;
  return profileText(kMessages[item]);
}

bool VXLoginRegisterViewController::hasError(int item) const {
  return std::find(errorsArray_.begin(), errorsArray_.end(), item) != errorsArray_.end();
}

void VXLoginRegisterViewController::addError(int item) {
  if (!hasError(item))
    errorsArray_.push_back(item);
}

void VXLoginRegisterViewController::dismissBubble() {
  if (displayedErrorMessage_)
    displayedErrorMessage_->dismissAnimated(true);
  displayedErrorMessage_.reset();
}

void VXLoginRegisterViewController::removeError(int item) {
  dismissBubble();
  errorsArray_.erase(std::remove(errorsArray_.begin(), errorsArray_.end(), item),
                     errorsArray_.end());
}

std::shared_ptr<platform::ui::Button> VXLoginRegisterViewController::errorButtonForErrorItem(
    int item) {
  auto button = std::make_shared<platform::ui::Button>(Rect(0, 0, 44, 44));
  button->setImage(Image::imageNamed("ic_exclamation_mark_multi"),
                   platform::ui::kControlStateNormal);
  button->setTag(item);
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  button->addTarget(
      [weak](platform::ui::Control& sender, auto) {
        if (auto self = weak.lock())
          self->onErrorButtonTapped(static_cast<platform::ui::Button&>(sender));
      },
      platform::ui::kControlEventTouchUpInside);
  return button;
}

void VXLoginRegisterViewController::showErrorMessageOnButton(
    const std::shared_ptr<platform::ui::Button>& button) {
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  std::weak_ptr<platform::ui::Button> weakButton = button;
  platform::DispatchQueue::main()->after(0.2, [weak, weakButton] {
    auto self = weak.lock();
    auto b = weakButton.lock();
    if (self && b && !self->displayedErrorMessage_ && b->window())
      b->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  });
}

void VXLoginRegisterViewController::onErrorButtonTapped(platform::ui::Button& button) {
  dismissBubble();
  auto message = errorMessageForErrorItem(button.tag());
  auto table = tableView.lock();
  if (!message || !table)
    return;
  auto bubble = std::make_shared<VXPopTipView>(*message);
  bubble->setBackgroundColor(Color::white(0, static_cast<float>(0.8)));
  bubble->setTextColor(Color::whiteColor());
  bubble->setHas3DStyle(false);
  bubble->setDelegate(
      std::static_pointer_cast<VXPopTipViewDelegate>(sharedAs<VXLoginRegisterViewController>()));
  auto centre = button.convertPointToView(
      {button.bounds().width() / 2, button.bounds().height() / 2}, view().get());
  if (centre.y > 80)
    bubble->setPreferredPointDirection(VXPopTipView::PointDirection::Down);
  bubble->presentPointingAtView(button, *table, true);
  displayedErrorMessage_ = bubble;
}

void VXLoginRegisterViewController::popTipViewWasDismissedByUser(VXPopTipView&) {
  displayedErrorMessage_.reset();
}

bool VXLoginRegisterViewController::checkInput() {
  auto& u = *transientUser_;
  if (!VXLoginDataValidator::isFirstNameValid(u.firstName()))
    addError(VXRegisterErrorFirstName);
  if (!VXLoginDataValidator::isLastNameValid(u.lastName()))
    addError(VXRegisterErrorLastName);
  // The address and the password can be typed only while registering; elsewhere a stored value
  // the checks reject would block every save without a row to explain it.
  if (registerMode_ == VXLoginRegisterModeRegistration) {
    if (!VXLoginDataValidator::isEmailValid(u.email()))
      addError(VXRegisterErrorEmail);
    if (u.isEmailUser() && !VXLoginDataValidator::isPasswordValid(u.password()))
      addError(VXRegisterErrorPassword);
  }
  auto c = loginController();
  if (repeatedPassword_) {
    const bool same = VXLoginDataValidator::isPasswordValid(*repeatedPassword_) &&
                      *repeatedPassword_ == u.password();
    if (!same)
      addError(VXRegisterErrorPasswordRepeat);
    if (c)
      c->setPasswordPolicyFailed(!same);
  } else if (c) {
    c->setPasswordPolicyFailed(false);
  }
  if (!VXLoginDataValidator::isBirthdayValid(u.birthday()))
    addError(VXRegisterErrorBirthday);
  if (!errorsArray_.empty())
    if (auto table = tableView.lock())
      table->reloadData();
  return errorsArray_.empty();
}

void VXLoginRegisterViewController::resetView() {
  hideAllPickersIncludingReload(true);
  if (auto table = tableView.lock())
    table->reloadData();
  resignFirstResponders();
}

bool VXLoginRegisterViewController::isLoadingViewVisible() const {
  auto v = loadingViewContainer.lock();
  return v && !v->isHidden();
}

void VXLoginRegisterViewController::showLoadingView() {
  if (auto v = loadingViewContainer.lock())
    v->setHidden(false);
  navigationItem()->hidesBackButton = true;
}

void VXLoginRegisterViewController::hideLoadingView() {
  if (auto v = loadingViewContainer.lock())
    v->setHidden(true);
  navigationItem()->hidesBackButton = false;
}

void VXLoginRegisterViewController::onJoin() {
  if (isLoadingViewVisible())
    return;
  resetView();
  // The preset birthday only says where the wheels start: a user who has not seen them yet is
  // asked for the date before the age is judged.
  if (auto row = indexPathForRegisterItem(VXRegisterItemBirthday);
      row && !birthdayAsked_ &&
      !VXLoginDataValidator::isBirthdayValid(transientUser_->birthday())) {
    if (auto table = tableView.lock())
      table->selectRowAtIndexPath(*row, true, TableViewScrollPosition::None);
    showDatePickerAnimated(true);
    return;
  }
  if (!checkInput())
    return;
  showLoadingView();
  auto c = loginController();
  if (!c)
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  std::shared_ptr<Image> image;
  if (currentUserImage_)
    image = std::const_pointer_cast<Image>(currentUserImage_);
  c->registerWithUserInfo(transientUser_, image, [weak](const std::optional<std::string>& message) {
    auto self = weak.lock();
    if (!self)
      return;
    if (message)
      VXLoginTools::showAlertWithTitle(*message);
    self->hideLoadingView();
  });
}

void VXLoginRegisterViewController::onSave(bool withSender) {
  if (isLoadingViewVisible())
    return;
  resetView();
  auto sent = transientUser_;
  if (!checkInput()) {
    // The Save button stays on the form, whose rows now show what is wrong.
    if (withSender)
      return;
    // Leaving the form: what passes its check is sent, a field that fails keeps its stored
    // value, and the user learns which of the changes was dropped.
    sent = userWithFailedFieldsRestored();
    if (!sent)
      return;
    std::string message;
    for (int item : errorsArray_)
      if (failedFieldWasChanged(item))
        if (auto text = errorMessageForErrorItem(item))
          message += (message.empty() ? "" : "\n") + *text;
    if (!message.empty())
      platform::ui::AlertView::create(profileText("Some changes were not saved"), message, {},
                                      VXLoginTools::localized("OK", "OK"))
          ->show();
  }
  if (withSender)
    showLoadingView();
  for (const auto& key : additionalInfo_) {
    if (key == kVXLoginAdditionalInfoHeight)
      sent->setHeightInCm(sent->heightInCmOrDefault());
    else if (key == kVXLoginAdditionalInfoWeight)
      sent->setWeightInKg(sent->weightInKgOrDefault());
    else if (key == kVXLoginAdditionalInfoActivityLevel)
      sent->setActivityLevel(sent->activityLevelOrDefault());
  }
  auto c = loginController();
  if (!c)
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  if (userImageDidChange_) {
    userImageDidChange_ = false;
    c->updateUserData(sent, std::const_pointer_cast<Image>(currentUserImage_), [weak] {
      if (auto self = weak.lock()) {
        self->hideLoadingView();
        self->userImageDidChange_ = true;
      }
    });
  } else {
    c->updateUserData(sent, nullptr, [weak] {
      if (auto self = weak.lock())
        self->hideLoadingView();
    });
  }
}

bool VXLoginRegisterViewController::failedFieldWasChanged(int item) const {
  if (!transientUser_ || !user_)
    return false;
  switch (item) {
    case VXRegisterErrorFirstName:
      return transientUser_->firstName() != user_->firstName();
    case VXRegisterErrorLastName:
      return transientUser_->lastName() != user_->lastName();
    case VXRegisterErrorEmail:
      return transientUser_->email() != user_->email();
    case VXRegisterErrorBirthday:
      return transientUser_->birthday() != user_->birthday();
    default:
      return true;
  }
}

// A copy of the edited user whose fields that fail their checks hold the stored values again.
std::shared_ptr<VXDatabaseUser> VXLoginRegisterViewController::userWithFailedFieldsRestored()
    const {
  if (!transientUser_ || !user_)
    return nullptr;
  auto copy = transientUser_->transientCopy();
  for (int item : errorsArray_) {
    if (item == VXRegisterErrorFirstName)
      copy->setFirstName(user_->firstName());
    else if (item == VXRegisterErrorLastName)
      copy->setLastName(user_->lastName());
    else if (item == VXRegisterErrorEmail)
      copy->setEmail(user_->email());
    else if (item == VXRegisterErrorBirthday)
      copy->setBirthday(user_->birthday());
  }
  return copy;
}

void VXLoginRegisterViewController::onClose() {
  if (auto c = loginController())
    c->saveLoggedInUserAndInformStrategy();
}

void VXLoginRegisterViewController::onLogout() {
  if (auto c = loginController()) {
    c->logout();
    c->loginAnonymous();
  }
}

void VXLoginRegisterViewController::updateLeftNavigationBarButtonItem() {
  if (registerMode_ != VXLoginRegisterModeEdit || loginControllerMode() != 0 ||
      customLeftBarButtonItem_)
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  if (checkInput())
    navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::SystemBarButtonItem>(
        platform::ui::BarButtonSystemItem::Save, [weak](auto&) {
          if (auto self = weak.lock())
            self->onSave(true);
        }));
  else
    navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
        profileText("Close"), platform::ui::BarButtonItemStyle::Plain, [weak](auto&) {
          if (auto self = weak.lock())
            self->onClose();
        }));
}

void VXLoginRegisterViewController::onTermsOfServiceButton() {
  hideAllPickersIncludingReload(true);
  resignFirstResponders();
  presentViewController(std::make_shared<platform::ui::NavigationController>(
                            std::make_shared<VXTermsOfServiceViewController>()),
                        true);
}

// --- editing -------------------------------------------------------------------------------

void VXLoginRegisterViewController::nameChanged(const std::string& first,
                                                const std::string& last,
                                                bool returnFirst,
                                                bool returnLast) {
  transientUser_->setFirstName(first);
  transientUser_->setLastName(last);
  removeError(VXRegisterErrorFirstName);
  auto table = tableView.lock();
  auto cell = table ? std::dynamic_pointer_cast<VXLoginUserNameTableViewCell>(
                          table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)))
                    : nullptr;
  if (returnFirst && cell) {
    if (VXLoginDataValidator::isFirstNameValid(first)) {
      cell->showErrorButtonForFirstName(nullptr);
      cell->setAsFirstResponder();
    } else {
      auto button = errorButtonForErrorItem(VXRegisterErrorFirstName);
      cell->showErrorButtonForFirstName(button);
      showErrorMessageOnButton(button);
    }
  }
  removeError(VXRegisterErrorLastName);
  if (returnLast && cell) {
    if (VXLoginDataValidator::isLastNameValid(last)) {
      cell->showErrorButtonForLastName(nullptr);
      selectNextFieldFromCurrent(VXRegisterItemName);
    } else {
      auto button = errorButtonForErrorItem(VXRegisterErrorLastName);
      cell->showErrorButtonForLastName(button);
      showErrorMessageOnButton(button);
    }
  }
}

void VXLoginRegisterViewController::dataCellChanged(int item,
                                                    const std::string& text,
                                                    bool finished,
                                                    bool returned) {
  const int error = item;  // error items 2 to 4 share their rows' numbers
  if (item == VXRegisterItemEmail)
    transientUser_->setEmail(text);
  else if (item == VXRegisterItemPassword)
    transientUser_->setPassword(text);
  else
    repeatedPassword_ = text;
  removeError(error);
  if (!finished)
    return;
  bool failed = false;
  if (item == VXRegisterItemEmail)
    failed = !VXLoginDataValidator::isEmailValid(text);
  else if (item == VXRegisterItemPassword)
    failed = !VXLoginDataValidator::isPasswordValid(text);
  else
    failed = !VXLoginDataValidator::isPasswordValid(text) || text != transientUser_->password();
  auto table = tableView.lock();
  auto path = indexPathForRegisterItem(item);
  if (failed) {
    addError(error);
    if (table && path)
      if (auto cell = std::dynamic_pointer_cast<VXLoginUserDataTableViewCell>(
              table->cellForRowAtIndexPath(*path)))
        addErrorButtonIfNecessaryToCell(*cell, error, true);
  } else if (returned) {
    selectNextFieldFromCurrent(item);
    return;
  }
  if (table && path)
    table->deselectRowAtIndexPath(*path, false);
}

void VXLoginRegisterViewController::showPickerWithRegisterItem(int item) {
  resignFirstResponders();
  auto table = tableView.lock();
  if (!table)
    return;
  table->beginUpdates();
  hideAllPickersIncludingReload(false);
  std::optional<IndexPath> inserted;
  if (auto path = indexPathForRegisterItem(item)) {
    auto& rows = displayedData_[path->section];
    rows.insert(rows.begin() + path->row + 1, item + 1);
    inserted = IndexPath::forRow(path->row + 1, path->section);
    table->insertRowsAtIndexPaths({*inserted}, TableViewRowAnimation::Fade);
  }
  table->endUpdates();
  if (inserted)
    table->scrollToRowAtIndexPath(*inserted, TableViewScrollPosition::Middle, true);
}

void VXLoginRegisterViewController::showDatePickerAnimated(bool) {
  birthdayAsked_ = true;
  if (datePicker && transientUser_->birthday())
    datePicker->setDate(
        VXUserModuleHelper::dateFromTimeZoneIndependentDate(*transientUser_->birthday()));
  showPickerWithRegisterItem(VXRegisterItemBirthday);
}

void VXLoginRegisterViewController::showHeightPickerAnimated(bool) {
  heightPicker->setHeightInCm(transientUser_->heightInCmOrDefault());
  heightPicker->setIsMetric(transientUser_->usesMetricSystem());
  heightPicker->reload();
  showPickerWithRegisterItem(VXRegisterItemHeight);
}

void VXLoginRegisterViewController::showWeightPickerAnimated(bool) {
  auto picker = weightPickerView();
  picker->setWeightUnit(static_cast<unsigned>(transientUser_->weightUnit()));
  picker->setCurrentValue(static_cast<float>(transientUser_->weightInKgOrDefault()));
  showPickerWithRegisterItem(VXRegisterItemWeight);
}

void VXLoginRegisterViewController::hideAllPickersIncludingReload(bool) {
  std::vector<IndexPath> paths;
  for (size_t s = 0; s < displayedData_.size(); ++s)
    for (size_t r = 0; r < displayedData_[s].size(); ++r) {
      const int item = displayedData_[s][r];
      if (item == 6 || item == 8 || item == 10)
        paths.push_back(IndexPath::forRow(static_cast<int>(r), static_cast<int>(s)));
    }
  for (auto it = paths.rbegin(); it != paths.rend(); ++it)
    displayedData_[it->section].erase(displayedData_[it->section].begin() + it->row);
  if (!paths.empty())
    if (auto table = tableView.lock())
      table->deleteRowsAtIndexPaths(paths, TableViewRowAnimation::Fade);
  if (currentlyShownPicker_)
    currentlyShownPicker_->removeFromSuperview();
  currentlyShownPicker_.reset();
}

void VXLoginRegisterViewController::birthdayPickerChanged() {
  transientUser_->setBirthday(
      VXUserModuleHelper::timeZoneIndependentDateFromDate(datePicker->date()));
  if (VXLoginDataValidator::isBirthdayValid(transientUser_->birthday()))
    removeError(VXRegisterErrorBirthday);
  else
    addError(VXRegisterErrorBirthday);
  reloadPathForRegisterItem(VXRegisterItemBirthday);
}

void VXLoginRegisterViewController::heightPickerDidSelectHeightInCm(VXHeightPicker&,
                                                                    double cm,
                                                                    bool metric) {
  transientUser_->setHeightInCm(static_cast<float>(cm));
  if (metric != transientUser_->usesMetricSystem()) {
    transientUser_->setUsesMetricSystem(metric);
    resetFormatters();
  }
  reloadPathForRegisterItem(VXRegisterItemHeight);
}

void VXLoginRegisterViewController::pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                                                    double value,
                                                                    int) {
  transientUser_->setWeightInKg(static_cast<float>(value));
  auto weight = std::dynamic_pointer_cast<VXWeightPickerView>(picker.sharedView());
  if (weight && weight->weightUnit() != transientUser_->weightUnit()) {
    transientUser_->setWeightUnit(weight->weightUnit());
    resetFormatters();
  }
  reloadPathForRegisterItem(VXRegisterItemWeight);
}

std::optional<IndexPath> VXLoginRegisterViewController::tableViewWillSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& path) {
  auto selected = table.indexPathForSelectedRow();
  if (selected && isItemWithPicker(itemAt(*selected)) && !isItemWithPicker(itemAt(path))) {
    hideAllPickersIncludingReload(true);
    if (path.row >= table.numberOfRowsInSection(path.section)) {
      table.deselectRowAtIndexPath(*selected, true);
      return std::nullopt;
    }
  }
  if (selected && *selected == path) {
    table.deselectRowAtIndexPath(path, true);
    resignFirstResponders();
    hideAllPickersIncludingReload(true);
    return std::nullopt;
  }
  return path;
}

void VXLoginRegisterViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                     const IndexPath& path) {
  const int item = itemAt(path);
  if (item == VXRegisterItemEmail && registerMode_ != VXLoginRegisterModeRegistration) {
    table.deselectRowAtIndexPath(path, true);
  } else if (item == VXRegisterItemBirthday && currentlyShownPicker_ != datePicker) {
    showDatePickerAnimated(true);
    return;
  } else if (item == VXRegisterItemHeight && currentlyShownPicker_ != heightPicker) {
    showHeightPickerAnimated(true);
    return;
  } else if (item == VXRegisterItemWeight &&
             (!weightPickerView_ || currentlyShownPicker_ != weightPickerView_)) {
    showWeightPickerAnimated(true);
    return;
  }
  table.scrollToRowAtIndexPath(path, TableViewScrollPosition::Middle, true);
  hideAllPickersIncludingReload(true);
}

void VXLoginRegisterViewController::selectNextFieldFromCurrent(int item) {
  updateLeftNavigationBarButtonItem();
  auto table = tableView.lock();
  auto from = indexPathForRegisterItem(item);
  if (!table || !from)
    return;
  for (size_t s = from->section; s < displayedData_.size(); ++s) {
    const size_t start = static_cast<int>(s) == from->section ? from->row + 1 : 0;
    for (size_t r = start; r < displayedData_[s].size(); ++r)
      if (isItemEditable(displayedData_[s][r])) {
        auto next = IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
        table->selectRowAtIndexPath(next, true, TableViewScrollPosition::Bottom);
        tableViewDidSelectRowAtIndexPath(*table, next);
        return;
      }
  }
}

void VXLoginRegisterViewController::resignFirstResponders() {
  if (auto table = tableView.lock())
    resignFirstRespondersIn(*table);
}

void VXLoginRegisterViewController::onTap(platform::graphics::Point inTable) {
  dismissBubble();
  auto table = tableView.lock();
  if (!table || table->indexPathForRowAtPoint(inTable))
    return;
  if (auto selected = table->indexPathForSelectedRow())
    table->deselectRowAtIndexPath(*selected, true);
  hideAllPickersIncludingReload(true);
  resignFirstResponders();
}

void VXLoginRegisterViewController::notifyKeyboardWillShow(const platform::Notification& n) {
  if (keyboardShown_)
    return;
  keyboardShown_ = true;
  auto table = tableView.lock();
  if (!table)
    return;
  const auto& info = n.userInfo;
  Rect keyboard = platform::ui::rectFromString(
      info[platform::ui::kUIKeyboardFrameEndUserInfoKey].isString()
          ? info[platform::ui::kUIKeyboardFrameEndUserInfoKey].asString()
          : std::string());
  keyboard = view()->convertRectFromView(keyboard, nullptr);
  const double h = keyboard.height();
  const auto& durationValue = info[platform::ui::kUIKeyboardAnimationDurationUserInfoKey];
  const double t = durationValue.isNumber() ? durationValue.doubleValue() : 0;
  const double overlap = table->frame().maxY() - keyboard.minY();
  keyboardOverlap_ = overlap > 0 ? overlap : 0;
  if (keyboardOverlap_ == 0)
    return;
  const double delay = h > 0 ? t * (1 - keyboardOverlap_ / h) : 0;
  const double duration = h > 0 ? t * keyboardOverlap_ / h : t;
  // The top stays as the bars left it.
  const double top = table->contentInset().top;
  const double bottom = keyboardOverlap_;
  std::weak_ptr<platform::ui::TableView> weak = table;
  platform::ui::View::animateWithDuration(
      duration, delay, platform::ui::kAnimationOptionBeginFromCurrentState, [weak, top, bottom] {
        if (auto t = weak.lock())
          t->setContentInset({top, 0, bottom, 0});
      });
}

void VXLoginRegisterViewController::notifyKeyboardWillHide(const platform::Notification& n) {
  if (!keyboardShown_)
    return;
  keyboardShown_ = false;
  auto table = tableView.lock();
  if (!table || keyboardOverlap_ == 0)
    return;
  const auto& info = n.userInfo;
  Rect keyboard = platform::ui::rectFromString(
      info[platform::ui::kUIKeyboardFrameEndUserInfoKey].isString()
          ? info[platform::ui::kUIKeyboardFrameEndUserInfoKey].asString()
          : std::string());
  const double h = keyboard.height();
  const auto& durationValue = info[platform::ui::kUIKeyboardAnimationDurationUserInfoKey];
  const double t = durationValue.isNumber() ? durationValue.doubleValue() : 0;
  const double duration = h > 0 ? t * keyboardOverlap_ / h : t;
  const double top = table->contentInset().top;
  std::weak_ptr<platform::ui::TableView> weak = table;
  platform::ui::View::animateWithDuration(
      duration, 0, platform::ui::kAnimationOptionBeginFromCurrentState, [weak, top] {
        if (auto t = weak.lock())
          t->setContentInset({top, 0, 0, 0});
      });
}

// --- photo ---------------------------------------------------------------------------------

void VXLoginRegisterViewController::loadCurrentUserImage() {
  auto c = loginController();
  if (!c || !transientUser_)
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  // A user without a global id has no photo file of its own.
  auto path =
      transientUser_->isGlobalUser() ? c->localImagePathForUser(transientUser_) : std::nullopt;
  if (path && platform::FileManager::defaultManager().fileExistsAtPath(*path)) {
    if (auto image = Image::imageWithContentsOfFile(*path))
      setCurrentUserImage(image);
    auto saved = platform::UserDefaults::standardUserDefaults()->objectForKey(
        kUserDefaultsUserImageSavedToDiskDateKey);
    const double now = platform::Date::now().timeIntervalSince1970();
    if (!saved.isDate() || saved.asDate().timeIntervalSince1970() < now - 60)
      userImageDidChange_ = true;
    return;
  }
  auto deliver = [weak](std::shared_ptr<Image> image) {
    auto self = weak.lock();
    if (self && image && !self->userImageDidChange_)
      self->setCurrentUserImage(image);
  };
  if (!transientUser_->imageURLString().empty()) {
    auto loader = VXURLImageLoader::withRelativeCachePath("userImage");
    if (loader)
      loader->loadImageWithURLString(transientUser_->imageURLString(), deliver);
    imageLoad_ = loader;
    return;
  }
  if (transientUser_->isFacebookUser()) {
    c->requestFacebookImageWithCompletionHandler([weak, deliver](const std::string& url) {
      auto self = weak.lock();
      if (!self)
        return;
      auto loader = VXURLImageLoader::withRelativeCachePath("userImage");
      if (loader)
        loader->loadImageWithURLString(url, deliver);
      self->imageLoad_ = loader;
    });
  }
}

namespace {

// The frame of a view in the screen's view.
Rect frameInView(const platform::ui::View& v, const platform::ui::View& screen) {
  auto super = v.superview();
  return super ? super->convertRectToView(v.frame(), &screen) : v.frame();
}

}  // namespace

std::shared_ptr<platform::ui::ViewController> VXLoginRegisterViewController::presentedScreen()
    const {
  for (const platform::ui::ViewController* c = this; c; c = c->parentViewController())
    if (auto presented = c->presentedViewController())
      return presented;
  return nullptr;
}

void VXLoginRegisterViewController::onImageButton(
    const std::shared_ptr<platform::ui::View>& anchor) {
  if (presentedScreen() || (imagePopover_ && imagePopover_->isPopoverVisible()) ||
      (photoSheet_ && photoSheet_->isVisible()))
    return;
  hideAllPickersIncludingReload(true);
  resignFirstResponders();
  photoSheet_ = platform::ui::ActionSheet::create(
      "", std::static_pointer_cast<platform::ui::ActionSheetDelegate>(weakSelf().lock()),
      profileText("Cancel"), std::nullopt,
      {profileText("Take Photo"), profileText("Select Photo")});
  // The sheet of our stand-in always rises from the bottom; the anchor is kept for the pad's
  // popover that follows.
  photoSheetAnchor_ = anchor;
  photoSheet_->showInView(view().get());
}

void VXLoginRegisterViewController::actionSheetDidDismissWithButtonIndex(
    platform::ui::ActionSheet& sheet,
    int buttonIndex) {
  using Source = platform::imagepicker::ImagePickerControllerSourceType;
  namespace ui = platform::ui;
  const int first = sheet.firstOtherButtonIndex();
  const bool take = buttonIndex == first, select = buttonIndex == first + 1;
  if (photoSheet_.get() == &sheet)
    photoSheet_.reset();
  if (!take && !select)
    return;
  // The system picker shows the standard back arrow.
  ui::NavigationBar::appearance().backIndicatorImage.reset();
  auto picker = std::make_shared<platform::imagepicker::ImagePickerController>();
  picker->setDelegate(
      std::static_pointer_cast<platform::imagepicker::ImagePickerControllerDelegate>(
          weakSelf().lock()));
  auto self = sharedController();
  if (select) {
    picker->setSourceType(Source::PhotoLibrary);
    picker->setAllowsEditing(true);
    if (VXLoginTools::isPadIdiom()) {
      imagePicker_ = picker;
      imagePopover_ = std::make_shared<VXLoginPhotoPopover>(picker);
      std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
      // A tap beside the popover closes it as a cancel would.
      imagePopover_->popoverDidDismiss = [weak] {
        auto me = weak.lock();
        if (me && me->imagePicker_)
          me->imagePickerControllerDidCancel(*me->imagePicker_);
      };
      Rect anchor(0, 0, 0, 0);
      if (auto cell = std::dynamic_pointer_cast<VXLoginUserNameTableViewCell>(
              tableView.lock() ? tableView.lock()->cellForRowAtIndexPath(IndexPath::forRow(0, 0))
                               : nullptr))
        anchor = frameInView(*cell->userImageView, *view());
      else if (auto v = photoSheetAnchor_.lock())
        anchor = frameInView(*v, *view());
      imagePopover_->presentFromRect(anchor, self, true);
    } else {
      presentViewController(picker, true);
    }
    return;
  }
  if (!platform::imagepicker::ImagePickerController::isSourceTypeAvailable(Source::Camera))
    return;
  picker->setSourceType(Source::Camera);
  picker->setAllowsEditing(true);
  presentViewController(picker, true);
}

void VXLoginRegisterViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::imagepicker::ImagePickerController& picker,
    const platform::Value& info) {
  namespace ip = platform::imagepicker;
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    sheet->styleUIAppearances();
  auto edited = info[ip::kImagePickerControllerEditedImage].asObjectOf<Image>();
  if (!edited && !picker.allowsEditing())
    edited = info[ip::kImagePickerControllerOriginalImage].asObjectOf<Image>();
  // An answer without a picture keeps the photo the form has, rather than sending none with the
  // next save.
  if (edited) {
    currentUserImage_ = edited;
    userImageDidChange_ = true;
    updateLeftNavigationBarButtonItem();
    reloadItem(VXRegisterItemName);
  }
  if (imagePopover_ && imagePopover_->isPopoverVisible()) {
    imagePopover_->dismissPopoverAnimated(true);
    imagePicker_.reset();
    return;
  }
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  const bool save = edited != nullptr;
  dismissViewControllerAnimated(true, [weak, save] {
    auto self = weak.lock();
    if (self && save && self->customLeftBarButtonItem_)
      self->onSave(false);
  });
}

void VXLoginRegisterViewController::imagePickerControllerDidCancel(
    platform::imagepicker::ImagePickerController&) {
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    sheet->styleUIAppearances();
  if (imagePopover_ && imagePopover_->isPopoverVisible())
    imagePopover_->dismissPopoverAnimated(true);
  else if (presentedScreen())
    dismissViewControllerAnimated(true);
  imagePicker_.reset();
}

void VXLoginRegisterViewController::didRotateFromInterfaceOrientation(
    platform::ui::InterfaceOrientation) {
  if (!imagePopover_ || !imagePopover_->isPopoverVisible())
    return;
  auto table = tableView.lock();
  auto cell = table ? table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)) : nullptr;
  const Rect anchor = cell ? frameInView(*cell->contentView(), *view()) : Rect(0, 0, 0, 0);
  imagePopover_->presentFromRect(anchor, sharedController(), true);
}

// --- health import -------------------------------------------------------------------------

double VXLoginRegisterViewController::limitedHeightInCm(double cm) {
  return std::clamp(cm, 120.0, 220.0);
}

double VXLoginRegisterViewController::limitedWeightInKg(double kg) {
  return std::clamp(kg, 15.0, 350.0);
}

std::shared_ptr<platform::HealthStore> VXLoginRegisterViewController::healthStore() {
  if (!healthStore_)
    healthStore_ = std::make_shared<platform::HealthStore>();
  return healthStore_;
}

namespace {
void showProfileHealthAlert(const std::string& title, const std::string& message) {
  platform::ui::AlertView::create(profileText(title), profileText(message), {}, profileText("Okay"))
      ->show();
}
}  // namespace

void VXLoginRegisterViewController::healthKitButtonTapped() {
  if (!platform::HealthStore::isHealthDataAvailable())
    return;
  std::set<platform::HealthObjectType> types;
  for (const char* id : {platform::kHKCharacteristicTypeIdentifierBiologicalSex,
                         platform::kHKCharacteristicTypeIdentifierDateOfBirth})
    if (auto type = platform::HealthObjectType::characteristicTypeForIdentifier(id))
      types.insert(*type);
  auto wants = [&](const char* key) {
    return std::find(additionalInfo_.begin(), additionalInfo_.end(), key) != additionalInfo_.end();
  };
  if (wants(kVXLoginAdditionalInfoWeight))
    if (auto type = platform::HealthObjectType::quantityTypeForIdentifier(
            platform::kHKQuantityTypeIdentifierBodyMass))
      types.insert(*type);
  if (wants(kVXLoginAdditionalInfoHeight))
    if (auto type = platform::HealthObjectType::quantityTypeForIdentifier(
            platform::kHKQuantityTypeIdentifierHeight))
      types.insert(*type);
  requestedHealthValues_ = static_cast<unsigned>(types.size());
  deniedHealthValues_ = 0;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  healthStore()->requestAuthorizationToShareTypes(
      {}, types, [weak](bool success, const std::optional<platform::Error>&) {
        platform::DispatchQueue::main()->async([weak, success] {
          auto self = weak.lock();
          if (!self)
            return;
          if (!success) {
            showProfileHealthAlert("Permission required",
                                   "To enable updating data from Apple Health in this app, set "
                                   "the according permissions within your Health App first.");
            return;
          }
          self->updateUsersAge();
          self->updateUserGender();
          for (const auto& key : self->additionalInfo_) {
            if (key == kVXLoginAdditionalInfoWeight)
              self->updateUsersWeight();
            else if (key == kVXLoginAdditionalInfoHeight)
              self->updateUsersHeight();
          }
        });
      });
}

void VXLoginRegisterViewController::updateUsersAge() {
  auto birth = healthStore()->dateOfBirthWithError();
  if (!birth) {
    increaseNumberOfDeniedHealthKitValues();
    return;
  }
  transientUser_->setBirthday(VXUserModuleHelper::timeZoneIndependentDateFromDate(*birth));
  if (datePicker)
    datePicker->setDate(
        VXUserModuleHelper::dateFromTimeZoneIndependentDate(*transientUser_->birthday()));
  if (VXLoginDataValidator::isBirthdayValid(transientUser_->birthday()))
    removeError(VXRegisterErrorBirthday);
  else
    addError(VXRegisterErrorBirthday);
  if (indexPathForRegisterItem(VXRegisterItemBirthday))
    reloadPathForRegisterItem(VXRegisterItemBirthday);
}

void VXLoginRegisterViewController::updateUserGender() {
  auto sex = healthStore()->biologicalSexWithError();
  if (!sex || *sex == platform::HealthBiologicalSex::NotSet) {
    increaseNumberOfDeniedHealthKitValues();
    return;
  }
  transientUser_->setGenderIsMale(*sex == platform::HealthBiologicalSex::Male);
  auto table = tableView.lock();
  for (int item : {VXRegisterItemGender, VXRegisterItemName})
    if (auto path = indexPathForRegisterItem(item); table && path) {
      table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
      table->reloadData();
    }
}

namespace {
void fetchMostRecentProfileSample(
    platform::HealthStore& store,
    const char* identifier,
    std::function<void(std::optional<platform::HealthQuantity>)> done) {
  auto type = platform::HealthObjectType::quantityTypeForIdentifier(identifier);
  if (!type) {
    done(std::nullopt);
    return;
  }
  platform::HealthStore::SampleQuery query{*type, 1, true, nullptr};
  query.resultsHandler = [done](std::vector<platform::HealthQuantitySample> samples,
                                std::optional<platform::Error>) {
    std::optional<platform::HealthQuantity> quantity;
    if (!samples.empty())
      quantity = samples.front().quantity;
    platform::DispatchQueue::main()->async([done, quantity] { done(quantity); });
  };
  store.executeQuery(std::move(query));
}
}  // namespace

void VXLoginRegisterViewController::updateUsersHeight() {
  updateFromHealthSample(
      platform::kHKQuantityTypeIdentifierHeight,
      platform::HealthUnit::meterUnitWithMetricPrefix(platform::HealthMetricPrefix::Centi),
      VXRegisterItemHeight, [](VXDatabaseUser& user, double cm) {
        user.setHeightInCm(static_cast<float>(limitedHeightInCm(cm)));
      });
}

void VXLoginRegisterViewController::updateUsersWeight() {
  updateFromHealthSample(
      platform::kHKQuantityTypeIdentifierBodyMass,
      platform::HealthUnit::gramUnitWithMetricPrefix(platform::HealthMetricPrefix::Kilo),
      VXRegisterItemWeight, [](VXDatabaseUser& user, double kg) {
        user.setWeightInKg(static_cast<float>(limitedWeightInKg(kg)));
      });
}

void VXLoginRegisterViewController::updateFromHealthSample(
    const char* type,
    const platform::HealthUnit& unit,
    VXRegisterItem item,
    std::function<void(VXDatabaseUser&, double)> apply) {
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  fetchMostRecentProfileSample(*healthStore(), type, [weak, unit, item, apply](auto quantity) {
    auto self = weak.lock();
    if (!self)
      return;
    if (!quantity) {
      self->increaseNumberOfDeniedHealthKitValues();
      return;
    }
    apply(*self->transientUser_, quantity->doubleValueForUnit(unit));
    if (self->indexPathForRegisterItem(item))
      self->reloadPathForRegisterItem(item);
  });
}

void VXLoginRegisterViewController::increaseNumberOfDeniedHealthKitValues() {
  ++deniedHealthValues_;
  if (deniedHealthValues_ == requestedHealthValues_)
    platform::DispatchQueue::main()->async([] {
      showProfileHealthAlert("Data not available",
                             "To enable updating data from Apple Health in this app, set the "
                             "according permissions or set the data within your Health App "
                             "first.");
    });
}
