/*
 * Runs the profile form as one table screen for registration, additional data and editing. The
 * constructor makes the parts that need no view, so the coordinator can configure the form early;
 * viewDidLoad then resets the user, builds the view-bound parts, wires their callbacks and fills
 * the table. Edits travel from a field or picker through a callback to a row reload and a fresh
 * choice of the left bar button, and leave through submission_. Mode, user, custom views and the
 * terms flag are read while loading, so they should be set before the view loads.
 */
#include "src/screens/login/vx_login_register_view_controller.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/screens/login/vx_login_photo_popover.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_cells.h"
#include "src/screens/login/vx_profile_form_data_source.h"
#include "src/screens/login/vx_profile_form_error_bubbles.h"
#include "src/screens/login/vx_profile_form_footer.h"
#include "src/screens/login/vx_profile_form_keyboard_insets.h"
#include "src/screens/login/vx_profile_form_nib.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/screens/login/vx_profile_form_photo.h"
#include "src/screens/login/vx_profile_form_pickers.h"
#include "src/screens/login/vx_profile_form_submission.h"
#include "src/screens/login/vx_profile_health_import.h"
#include "src/screens/login/vx_terms_of_service_view_controller.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/vx_user_module.h"
#include "src/user/vx_user_module_helper.h"

using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableViewRowAnimation;
using platform::ui::TableViewScrollPosition;

namespace {

// Walks the whole view tree below the given view, because the field holding the keyboard sits at
// an unknown depth inside some cell.
void resignProfileFirstRespondersIn(platform::ui::View& view) {
  if (view.isFirstResponder())
    view.resignFirstResponder();
  for (const auto& sub : view.subviews())
    resignProfileFirstRespondersIn(*sub);
}

}  // namespace

std::shared_ptr<VXLoginRegisterForm> VXMakeProfileForm() {
  return std::make_shared<VXLoginRegisterViewController>();
}

// Members are built in the order of their declaration, not of this list. submission_ takes
// pickers_, and health_, pickers_ and submission_ take model_, so the declarations in the header
// must keep those first.
VXLoginRegisterViewController::VXLoginRegisterViewController()
    : VXViewController(kNibName),
      model_(std::make_shared<VXProfileFormModel>()),
      health_(std::make_shared<VXProfileHealthImport>(model_)),
      pickers_(std::make_shared<VXProfileFormPickers>(model_)),
      footer_(std::make_unique<VXProfileFormFooter>()),
      submission_(std::make_shared<VXProfileFormSubmission>(model_, pickers_)) {
  auto& registry = platform::ui::NibRegistry::shared();
  // The nib registry is shared by all instances, so only the first form registers the builder. It
  // has to be there before the view is loaded under this name.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, VXBuildProfileFormNib);
}

VXLoginRegisterViewController::~VXLoginRegisterViewController() {
  // The table is held weakly and may outlive the screen or be gone already. While it lives, it is
  // cut off from its delegate and data source here.
  if (auto table = tableView.lock()) {
    table->setDelegate({});
    table->setDataSource({});
  }
  observers_.clear();
}

void VXLoginRegisterViewController::setLoginController(std::weak_ptr<VXLoginController> c) {
  // The screen keeps no reference of its own: submission_ holds the coordinator, and
  // loginController() reads it back from there. submission_ exists from construction on, so this
  // works before the view loads.
  submission_->setLoginController(std::move(c));
}

std::shared_ptr<VXLoginController> VXLoginRegisterViewController::loginController() const {
  return submission_->loginController();
}

int VXLoginRegisterViewController::loginControllerMode() const {
  auto c = loginController();
  // Without a coordinator the result is 0, the same as a coordinator whose current mode is 0, so
  // callers treat both cases alike.
  return c ? c->currentMode() : 0;
}

platform::ui::StatusBarStyle VXLoginRegisterViewController::preferredStatusBarStyle() const {
  // The coordinator, its strategy and the strategy's style may each be absent; the first gap leads
  // to the light default.
  if (auto c = loginController())
    if (auto s = c->strategy())
      if (auto style = s->loginPreferredStatusBarStyle())
        return *style;
  return platform::ui::StatusBarStyle::LightContent;
}

// --- building ------------------------------------------------------------------------------

void VXLoginRegisterViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  if (model_->registerMode() == VXLoginRegisterModeEdit)
    setLocalyticsScreenName(std::string("My Profile"));
  navigationItem()->backBarButtonItem =
      std::make_shared<platform::ui::BarButtonItem>("", platform::ui::BarButtonItemStyle::Plain);
  // This must come first: it creates photo_ and the data source, which the lines below and the
  // table reload rely on, and it resets the user whose photo is loaded.
  initializeUI();
  setupNavigationBar();
  // The rows depend on the coordinator's mode and on whether a custom info view was given. They
  // are laid down before the reload, so the table's first pass already sees them.
  model_->setUpRows(loginControllerMode() != 0, customInfoView_ != nullptr);
  model_->resetFormatters();
  if (auto table = tableView.lock())
    table->reloadData();
  photo_->load(model_->transientUser(), loginController());
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (sheet)
    view()->setBackgroundColor(sheet->loginMainBackgroundColor());
  if (auto table = tableView.lock())
    table->setSeparatorInset(platform::graphics::EdgeInsets{0, profileFormPadding(), 0, 0});
}

void VXLoginRegisterViewController::makeCollaborators() {
  // The view and the outlets must be loaded by now, since they are handed to the new objects. The
  // screen owns those objects, so their callbacks hold it weakly; a strong capture would form a
  // cycle and keep the form alive.
  auto self = sharedAs<VXLoginRegisterViewController>();
  std::weak_ptr<VXLoginRegisterViewController> weak = self;
  bubbles_ = std::make_shared<VXProfileFormErrorBubbles>(tableView, view());
  photo_ = std::make_shared<VXProfileFormPhoto>(self, tableView);
  dataSource_ =
      std::make_shared<VXProfileFormDataSource>(model_, bubbles_, pickers_, photo_, view());
  dataSource_->setCustomInfoView(customInfoView_);
  keyboard_ = std::make_unique<VXProfileFormKeyboardInsets>(tableView, view());
  submission_->setUp(tableView, loadingViewContainer, navigationItem(), photo_);
  // Before sending, the pickers and the keyboard close and the table is reloaded, through
  // resetView.
  submission_->willSend = [weak] {
    if (auto me = weak.lock())
      me->resetView();
  };
  pickers_->willShow = [weak] {
    if (auto me = weak.lock())
      me->resignFirstResponders();
  };
  pickers_->valueChanged = [weak](int item) {
    auto me = weak.lock();
    if (!me)
      return;
    // The bubble goes only once the chosen birthday passes the model's check; with the error still
    // standing it stays. The row is reloaded in both cases.
    if (item == VXRegisterItemBirthday && !me->model_->hasError(VXRegisterErrorBirthday))
      me->bubbles_->dismiss();
    me->reloadPathForRegisterItem(item);
  };
  dataSource_->offersPhoto = [weak] {
    auto me = weak.lock();
    // When the screen is gone, the mode becomes -1, which matches neither case, and no photo is
    // offered. Registration offers one, editing only while the coordinator's mode is not 0, and
    // additional data does not.
    const int mode = me ? me->model_->registerMode() : -1;
    return mode == VXLoginRegisterModeRegistration ||
           (mode == VXLoginRegisterModeEdit && me->loginControllerMode() != 0);
  };
  dataSource_->returnedFromField = [weak](int item) {
    if (auto me = weak.lock())
      me->selectNextFieldFromCurrent(item);
  };
  photo_->willChoose = [weak] {
    if (auto me = weak.lock()) {
      me->pickers_->hideAll();
      me->resignFirstResponders();
    }
  };
  photo_->imageLoaded = [weak] {
    auto me = weak.lock();
    auto table = me ? me->tableView.lock() : nullptr;
    // The first row is addressed directly, so an empty row list has to be ruled out before the
    // reload.
    if (table && !me->model_->rows().empty())
      table->reloadRowsAtIndexPaths({IndexPath::forRow(0, 0)}, TableViewRowAnimation::None);
  };
  // A new picture counts as an edit: the left button is chosen again, and the name row is reloaded
  // on a later turn of the main queue.
  photo_->imagePicked = [weak] {
    if (auto me = weak.lock()) {
      me->updateLeftNavigationBarButtonItem();
      me->reloadItem(VXRegisterItemName);
    }
  };
  // viewWillDisappear skips its save while the photo screen is presented. With a custom left
  // button, a picked photo is therefore saved from here, once the picker has gone.
  photo_->pickerDismissedAfterPick = [weak] {
    if (auto me = weak.lock(); me && me->customLeftBarButtonItem_)
      me->submission_->onSave(false);
  };
  health_->valueImported = [weak](int item) {
    if (auto me = weak.lock())
      me->healthValueImported(item);
  };
}

void VXLoginRegisterViewController::initializeUI() {
  // The user is reset before anything else reads it: setupFooter below looks at transientUser() to
  // decide on the health button.
  model_->resetUser();
  makeCollaborators();
  auto table = tableView.lock();
  auto self = sharedAs<VXLoginRegisterViewController>();
  if (table) {
    dataSource_->attach(table);
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
    // The form keeps the table's top inset itself (below the bars), also around the keyboard.
    setAutomaticallyAdjustsScrollViewInsets(false);
    table->setContentInset({topLayoutGuide()->length(), 0, 0, 0});
    table->setSectionFooterHeight(10);
    std::weak_ptr<VXLoginRegisterViewController> weak = self;
    std::weak_ptr<platform::ui::TableView> weakTable = table;
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        [weak, weakTable](platform::ui::GestureRecognizer& g) {
          // The recognizer belongs to the table and this handler would outlive a released form, so
          // both are locked for each tap. The point is converted to table coordinates, which onTap
          // needs for its row lookup.
          auto form = weak.lock();
          auto t = weakTable.lock();
          if (form && t && g.state() == platform::ui::GestureRecognizerState::Ended)
            form->onTap(g.locationInView(t.get()));
        });
    // Touches still go on to the table and its cells; otherwise recognizing the tap would cancel
    // them and rows could not be selected.
    tap->setCancelsTouchesInView(false);
    table->addGestureRecognizer(tap);
  }
  pickers_->setUp(tableView, view());
  setupFooter();
}

void VXLoginRegisterViewController::setupFooter() {
  auto table = tableView.lock();
  if (!table)
    return;
  const int mode = model_->registerMode();
  const auto& user = model_->transientUser();
  // The health button needs an available import, a user and a mode other than editing. In
  // registration each user gets it, but for additional data only a Facebook user does: mode 1 with
  // any other user gives false.
  const bool healthShown = VXProfileHealthImportOffered() && mode != VXLoginRegisterModeEdit &&
                           user &&
                           (user->isFacebookUser() || mode != VXLoginRegisterModeAdditionalData);
  footer_->style();
  footer_->layOut(*table, showTermsOfService_, healthShown);
}

void VXLoginRegisterViewController::setupNavigationBar() {
  auto item = navigationItem();
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  // Wraps each action so that a bar button holds the form weakly; the form's navigation item keeps
  // the button, so a strong capture would be a cycle. A tap after the form has gone does nothing.
  auto makeItem = [&](const std::string& title, platform::ui::BarButtonItemStyle style,
                      std::function<void(VXLoginRegisterViewController&)> action) {
    return std::make_shared<platform::ui::BarButtonItem>(title, style, [weak, action](auto&) {
      if (auto self = weak.lock())
        action(*self);
    });
  };
  // True when the form has no navigation stack or is its root. A pushed form is not given a left
  // button here, which leaves that place to the back button unless it is hidden below.
  const bool first = !navigationController() || navigationController()->viewControllers().empty() ||
                     navigationController()->viewControllers().front().get() == this;
  switch (model_->registerMode()) {
    case VXLoginRegisterModeRegistration:
      setTitle(profileText("Let's get started!"));
      item->setRightBarButtonItem(makeItem(profileText("Join"),
                                           platform::ui::BarButtonItemStyle::Done,
                                           [](auto& f) { f.submission_->onJoin(); }));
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
      // No left button is set in this mode and the back button is hidden, so this method offers
      // Save as the only way on.
      item->setRightBarButtonItem(makeItem(profileText("Save"),
                                           platform::ui::BarButtonItemStyle::Done,
                                           [](auto& f) { f.submission_->onSave(true); }));
      item->hidesBackButton = true;
      break;
    default:
      setTitle(profileText("My Profile"));
      // With a custom left button and a coordinator mode other than 0, Log out takes the place of
      // Save. The edits of a logged-in user are then saved on leaving, in viewWillDisappear.
      if (loginControllerMode() == 0 || !customLeftBarButtonItem_) {
        item->setRightBarButtonItem(makeItem(profileText("Save"),
                                             platform::ui::BarButtonItemStyle::Done,
                                             [](auto& f) { f.submission_->onSave(true); }));
        item->hidesBackButton = true;
      } else {
        item->setRightBarButtonItem(makeItem(profileText("Log out"),
                                             platform::ui::BarButtonItemStyle::Plain,
                                             [](auto& f) { f.submission_->onLogout(); }));
      }
      if (first)
        item->setLeftBarButtonItem(customLeftBarButtonItem_
                                       ? customLeftBarButtonItem_
                                       : makeItem(profileText("Close"),
                                                  platform::ui::BarButtonItemStyle::Plain,
                                                  [](auto& f) { f.submission_->onClose(); }));
      break;
  }
}

// --- appearing -----------------------------------------------------------------------------

void VXLoginRegisterViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  if (auto nav = navigationController())
    nav->setNavigationBarHidden(false, animated);
  pickers_->hideAll();
  setNeedsStatusBarAppearanceUpdate();
  // The list is emptied before the three observers are added, so that appearing twice without
  // disappearing in between does not leave old tokens beside the new ones.
  observers_.clear();
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  observers_.push_back(center.addObserver(platform::ui::kUIKeyboardWillShowNotification, nullptr,
                                          [weak](const platform::Notification& n) {
                                            if (auto self = weak.lock())
                                              self->keyboard_->keyboardWillShow(n);
                                          }));
  observers_.push_back(center.addObserver(platform::ui::kUIKeyboardWillHideNotification, nullptr,
                                          [weak](const platform::Notification& n) {
                                            if (auto self = weak.lock())
                                              self->keyboard_->keyboardWillHide(n);
                                          }));
  // The user's data can change elsewhere while the form is shown; only the photo is loaded again
  // then, and the values being edited are left alone.
  observers_.push_back(center.addObserver(
      kNotifyVXUserModuleUserDataDidChange, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->photo_->load(self->model_->transientUser(), self->loginController());
      }));
}

void VXLoginRegisterViewController::viewDidLayoutSubviews() {
  VXViewController::viewDidLayoutSubviews();
  auto table = tableView.lock();
  const double top = topLayoutGuide()->length();
  // While the keyboard is shown, the insets are left to keyboard_. Otherwise only the top is
  // replaced, and only when it differs, so the other three sides keep their values.
  if (table && !keyboard_->isKeyboardShown() && table->contentInset().top != top) {
    auto inset = table->contentInset();
    inset.top = top;
    table->setContentInset(inset);
  }
  // A turned screen has new bounds: the photo popover follows its row.
  const auto& popover = photo_ ? photo_->popover() : nullptr;
  // The popover's backdrop was given the bounds it was shown in. A frame that differs from the
  // view's bounds therefore means the size has changed since, and an equal one spares a needless
  // move on each layout pass.
  if (popover && popover->isPopoverVisible() &&
      popover->backdropView()->frame() != view()->bounds())
    photo_->followRotation();
}

void VXLoginRegisterViewController::viewDidAppear(bool animated) {
  VXViewController::viewDidAppear(animated);
  // Only registration announces itself with a notification, carrying this screen as its object;
  // the other two modes are merely tracked under their own names.
  if (model_->registerMode() == VXLoginRegisterModeRegistration) {
    VXAnalyticsTracking::trackScreenView("register");
    platform::NotificationCenter::defaultCenter().post(kNotifyRegisterViewControllerDidAppear,
                                                       sharedAs<platform::Object>());
  } else {
    VXAnalyticsTracking::trackScreenView(model_->registerMode() == VXLoginRegisterModeAdditionalData
                                             ? "login_additional_data"
                                             : "login_edit_user_data");
  }
}

void VXLoginRegisterViewController::viewWillDisappear(bool animated) {
  VXViewController::viewWillDisappear(animated);
  auto module = VXUserModule::sharedModule();
  // The photo picker covers the form from its navigation controller: that is no leaving.
  if (customLeftBarButtonItem_ && module && module->isCurrentUserLoggedIn() &&
      !photo_->presentedScreen())
    submission_->onSave(false);
  // The observers go even when only the photo picker covers the form; viewWillAppear registers
  // them again on return.
  observers_.clear();
}

// --- checks and flows ----------------------------------------------------------------------

void VXLoginRegisterViewController::resetView() {
  // The pickers close before the reload, so the table is rebuilt without an open wheel.
  pickers_->hideAll();
  if (auto table = tableView.lock())
    table->reloadData();
  resignFirstResponders();
}

void VXLoginRegisterViewController::updateLeftNavigationBarButtonItem() {
  // Only the plain edit form switches its left button. In the other modes, under a coordinator
  // mode other than 0 or with a custom button, the choice made by setupNavigationBar stands.
  if (model_->registerMode() != VXLoginRegisterModeEdit || loginControllerMode() != 0 ||
      customLeftBarButtonItem_)
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  // Input that passes the check turns the button into Save; anything else leaves Close, so the
  // user can still get out. Since this runs after each change, the button can switch back and
  // forth while a form is being filled in.
  if (submission_->checkInput())
    navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::SystemBarButtonItem>(
        platform::ui::BarButtonSystemItem::Save, [weak](auto&) {
          if (auto self = weak.lock())
            self->submission_->onSave(true);
        }));
  else
    navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
        profileText("Close"), platform::ui::BarButtonItemStyle::Plain, [weak](auto&) {
          if (auto self = weak.lock())
            self->submission_->onClose();
        }));
}

void VXLoginRegisterViewController::onTermsOfServiceButton() {
  // Wheels and keyboard are closed first, so that neither stays open behind the terms.
  pickers_->hideAll();
  resignFirstResponders();
  presentViewController(std::make_shared<platform::ui::NavigationController>(
                            std::make_shared<VXTermsOfServiceViewController>()),
                        true);
}

void VXLoginRegisterViewController::healthKitButtonTapped() {
  // Nothing is returned here: each imported value comes back through the valueImported callback
  // and is shown by healthValueImported.
  health_->start();
}

void VXLoginRegisterViewController::healthValueImported(int item) {
  auto table = tableView.lock();
  if (item == VXRegisterItemGender) {
    // The default photo follows the gender.
    for (int row : {VXRegisterItemGender, VXRegisterItemName})
      if (auto path = model_->indexPathForItem(row); table && path) {
        table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
        table->reloadData();
      }
    return;
  }
  if (item == VXRegisterItemBirthday) {
    if (!model_->hasError(VXRegisterErrorBirthday))
      bubbles_->dismiss();
    // The wheel is set to the imported date so that it agrees with the row. The birthday is stored
    // independently of the time zone and has to be converted first. This relies on the import
    // having put a birthday into the user before reporting it.
    if (pickers_->datePicker)
      pickers_->datePicker->setDate(VXUserModuleHelper::dateFromTimeZoneIndependentDate(
          *model_->transientUser()->birthday()));
  }
  // reloadPathForRegisterItem updates the left button even for an item without a row, so this
  // check skips the whole call for items the form does not show.
  if (model_->indexPathForItem(item))
    reloadPathForRegisterItem(item);
}

// --- editing -------------------------------------------------------------------------------

void VXLoginRegisterViewController::reloadPathForRegisterItem(int item) {
  // Done before the early return, because the changed value affects the button even if its row is
  // not in the table.
  updateLeftNavigationBarButtonItem();
  auto table = tableView.lock();
  auto path = model_->indexPathForItem(item);
  if (!table || !path)
    return;
  table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
  // The row is selected again without animation or scrolling, so the user's place in the form
  // stays marked after a picker changed its value.
  table->selectRowAtIndexPath(*path, false, TableViewScrollPosition::None);
  table->reloadData();  // keeps the separator lines whole
}

void VXLoginRegisterViewController::reloadItem(int item) {
  if (!model_->indexPathForItem(item))
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  // The reload waits for a later turn of the main queue. By then the form may be gone or the rows
  // rearranged, so the path is looked up afresh instead of being captured. Unlike
  // reloadPathForRegisterItem, this selects nothing.
  platform::DispatchQueue::main()->async([weak, item] {
    auto self = weak.lock();
    if (!self)
      return;
    auto table = self->tableView.lock();
    if (auto path = self->model_->indexPathForItem(item); table && path)
      table->reloadRowsAtIndexPaths({*path}, TableViewRowAnimation::None);
  });
}

// --- table ---------------------------------------------------------------------------------

std::optional<double> VXLoginRegisterViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& path) {
  // The table asks its delegate for heights and headers, and that is this screen; the data source
  // knows the rows, so these three methods pass the question on.
  return dataSource_->heightForRowAtIndexPath(path);
}

std::optional<double> VXLoginRegisterViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return dataSource_->heightForHeaderInSection(section);
}

std::shared_ptr<platform::ui::View> VXLoginRegisterViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return dataSource_->viewForHeaderInSection(section);
}

std::optional<IndexPath> VXLoginRegisterViewController::tableViewWillSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& path) {
  auto selected = table.indexPathForSelectedRow();
  const auto& m = *model_;
  // Moving from a picker row to a plain one closes the wheel before the new row is selected.
  if (selected && m.isItemWithPicker(m.itemAt(*selected)) && !m.isItemWithPicker(m.itemAt(path))) {
    pickers_->hideAll();
    // Hiding the picker can leave the section with fewer rows than when it was tapped. If 5 remain
    // and row 5 was tapped, 5 >= 5 holds: the path no longer exists, so the old row is deselected
    // and the selection refused.
    if (path.row >= table.numberOfRowsInSection(path.section)) {
      table.deselectRowAtIndexPath(*selected, true);
      return std::nullopt;
    }
  }
  // A second tap on the selected row works as a toggle: it closes keyboard and wheels, and nullopt
  // keeps the table from selecting the row again.
  if (selected && *selected == path) {
    table.deselectRowAtIndexPath(path, true);
    resignFirstResponders();
    pickers_->hideAll();
    return std::nullopt;
  }
  return path;
}

void VXLoginRegisterViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                     const IndexPath& path) {
  const int item = model_->itemAt(path);
  // Outside registration the email row does not stay selected, but the code still goes on to
  // scroll to it and close the wheels.
  if (item == VXRegisterItemEmail && model_->registerMode() != VXLoginRegisterModeRegistration) {
    table.deselectRowAtIndexPath(path, true);
  } else if (VXProfileFormModel::isItemWithPicker(item) && !pickers_->isShownFor(item)) {
    // Returning here matters: the hideAll at the end would close the wheel just opened. If the
    // item's wheel is shown already, this branch is skipped and that same hideAll closes it.
    pickers_->showForItem(item);
    return;
  }
  table.scrollToRowAtIndexPath(path, TableViewScrollPosition::Middle, true);
  pickers_->hideAll();
}

// The rows' fields take input only once their row is selected, so the desktop's Tab, which visits
// the fields that take input, would never reach the next row by itself.
bool VXLoginRegisterViewController::focusNextField() {
  auto table = tableView.lock();
  auto* field = dynamic_cast<platform::ui::View*>(platform::ui::Responder::currentFirstResponder());
  if (!table || !field)
    return false;
  // Climbs from the focused field to the nearest enclosing cell. A field outside the table's cells
  // finds none, and the method returns false without changing anything.
  const platform::ui::TableViewCell* cell = nullptr;
  for (auto* v = field->superview(); v && !cell; v = v->superview())
    cell = dynamic_cast<const platform::ui::TableViewCell*>(v);
  auto path = cell ? table->indexPathForCell(cell) : std::nullopt;
  if (!path)
    return false;
  const int item = model_->itemAt(*path);
  // From the first name Tab goes on to the last name as it stands, the next field taking input.
  if (auto names = dynamic_cast<const VXLoginUserNameTableViewCell*>(cell);
      names && field != names->lastNameTextField.get())
    return false;
  // selectNextFieldFromCurrent reports nothing back, so the next row is checked for here.
  // Otherwise Tab on the last editable row would count as handled although no row was selected.
  if (!VXProfileFormModel::isItemEditable(item) || !model_->nextEditablePath(item))
    return false;
  selectNextFieldFromCurrent(item);
  return true;
}

void VXLoginRegisterViewController::selectNextFieldFromCurrent(int item) {
  // Comes before the lookup, so that finishing the last field, which has no next one, still
  // updates Save or Close.
  updateLeftNavigationBarButtonItem();
  auto table = tableView.lock();
  auto next = model_->nextEditablePath(item);
  if (!table || !next)
    return;
  table->selectRowAtIndexPath(*next, true, TableViewScrollPosition::Bottom);
  // Calling the handler directly gives the new row the same treatment as a tapped one: a picker
  // item opens its wheel, others are scrolled to the middle. The will-select step, with its
  // toggle, is not called here.
  tableViewDidSelectRowAtIndexPath(*table, *next);
}

void VXLoginRegisterViewController::resignFirstResponders() {
  if (auto table = tableView.lock())
    resignProfileFirstRespondersIn(*table);
}

void VXLoginRegisterViewController::onTap(platform::graphics::Point inTable) {
  // A tap anywhere in the table closes the error bubble, even one on a row. The rest is for taps
  // on empty space only, since row taps are dealt with by the table's selection methods.
  bubbles_->dismiss();
  auto table = tableView.lock();
  if (!table || table->indexPathForRowAtPoint(inTable))
    return;
  if (auto selected = table->indexPathForSelectedRow())
    table->deselectRowAtIndexPath(*selected, true);
  pickers_->hideAll();
  resignFirstResponders();
}
