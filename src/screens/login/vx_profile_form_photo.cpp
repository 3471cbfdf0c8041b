// The profile form's photo: the user's image, the photo sheet and the image picker.

#include "src/screens/login/vx_profile_form.h"

#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_bar.h"
#include "src/framework/resources/vx_url_image_loader.h"
#include "src/screens/login/vx_login_photo_popover.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"

using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::IndexPath;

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
