/*
 * Finds the user's picture and lets the user replace it. load tries the local file, then the
 * stored address, then Facebook, and what it finds arrives through setImage and the imageLoaded
 * callback. A new choice runs from choose to the sheet's answer, then to the picker and its finish
 * or cancel handler. didChange_ links the two paths: once it is set, late downloads are dropped.
 * Library picks on a pad sit in popover_ while other pickers are presented from the host, so both
 * picker handlers test the popover first.
 */
#include "src/screens/login/vx_profile_form_photo.h"

#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/navigation_bar.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/resources/vx_url_image_loader.h"
#include "src/screens/login/vx_login_photo_popover.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_controller.h"

using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::IndexPath;

VXProfileFormPhoto::VXProfileFormPhoto(std::weak_ptr<platform::ui::ViewController> host,
                                       std::weak_ptr<platform::ui::TableView> table)
    : host_(std::move(host)), table_(std::move(table)) {}

VXProfileFormPhoto::~VXProfileFormPhoto() = default;

std::shared_ptr<platform::ui::View> VXProfileFormPhoto::hostView() const {
  auto host = host_.lock();
  return host ? host->view() : nullptr;
}

void VXProfileFormPhoto::load(const std::shared_ptr<VXDatabaseUser>& user,
                              const std::shared_ptr<VXLoginController>& c) {
  if (!c || !user)
    return;
  // The callbacks below hold this object weakly, so a download that ends after the form is gone
  // does nothing.
  std::weak_ptr<VXProfileFormPhoto> weak = sharedAs<VXProfileFormPhoto>();
  // A user without a global id has no photo file of its own.
  auto path = user->isGlobalUser() ? c->localImagePathForUser(user) : std::nullopt;
  // An existing file ends the search: even if it can't be decoded, neither the address nor
  // Facebook is tried.
  if (path && platform::FileManager::defaultManager().fileExistsAtPath(*path)) {
    if (auto image = Image::imageWithContentsOfFile(*path))
      setImage(image);
    auto saved = platform::UserDefaults::standardUserDefaults()->objectForKey(
        kUserDefaultsUserImageSavedToDiskDateKey);
    const double now = platform::Date::now().timeIntervalSince1970();
    // A file stamped 90 seconds ago, or one without a date, marks the picture as changed; one
    // stamped 30 seconds ago leaves the flag alone.
    if (!saved.isDate() || saved.asDate().timeIntervalSince1970() < now - 60)
      didChange_ = true;
    return;
  }
  // Shared by both downloads. The didChange_ test runs on arrival, not at the start, so a photo
  // picked during the download is not overwritten.
  auto deliver = [weak](std::shared_ptr<Image> image) {
    auto self = weak.lock();
    if (self && image && !self->didChange_)
      self->setImage(image);
  };
  if (!user->imageURLString().empty()) {
    auto loader = VXURLImageLoader::withRelativeCachePath("userImage");
    if (loader)
      loader->loadImageWithURLString(user->imageURLString(), deliver);
    // The member keeps a reference to the loader beyond this call; a later load replaces it.
    imageLoad_ = loader;
    return;
  }
  // Reached only without a stored address. It takes two asynchronous steps, first the address and
  // then the picture, and each checks that the form still exists.
  if (user->isFacebookUser()) {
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

// Leaves didChange_ alone, so showing a loaded picture does not by itself mark it for sending.
// Picked photos bypass this method and set image_ directly.
void VXProfileFormPhoto::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  if (imageLoaded)
    imageLoaded();
}

std::shared_ptr<const Image> VXProfileFormPhoto::imageOrDefault(bool male) const {
  if (image_)
    return image_;
  return Image::imageNamed(male ? "img_default_user_male" : "img_default_user_female");
}

std::shared_ptr<platform::ui::ViewController> VXProfileFormPhoto::presentedScreen() const {
  auto host = host_.lock();
  // Climbs from the host through its parents and returns the first screen found, because a
  // container may be the one presenting. The locked host keeps the starting pointer valid during
  // the walk.
  for (const platform::ui::ViewController* c = host.get(); c; c = c->parentViewController())
    if (auto presented = c->presentedViewController())
      return presented;
  return nullptr;
}

void VXProfileFormPhoto::choose(const std::shared_ptr<platform::ui::View>& anchor) {
  // A second tap is ignored while a screen, the popover or the sheet is still up, so two pickers
  // can't be stacked.
  if (presentedScreen() || (popover_ && popover_->isPopoverVisible()) ||
      (sheet_ && sheet_->isVisible()))
    return;
  if (willChoose)
    willChoose();
  auto text = [](const char* key) { return VXLoginTools::localized(key, key); };
  // The order of the two titles matters: the dismiss handler tells them apart by their position
  // after the first other button.
  sheet_ = platform::ui::ActionSheet::create(
      "",
      std::static_pointer_cast<platform::ui::ActionSheetDelegate>(sharedAs<VXProfileFormPhoto>()),
      text("Cancel"), std::nullopt, {text("Take Photo"), text("Select Photo")});
  // The sheet of our stand-in always rises from the bottom; the anchor is kept for the pad's
  // popover that follows.
  sheetAnchor_ = anchor;
  sheet_->showInView(hostView().get());
}

namespace {

// The frame of a view in the screen's view.
Rect profilePhotoFrameInView(const platform::ui::View& v, const platform::ui::View& screen) {
  auto super = v.superview();
  return super ? super->convertRectToView(v.frame(), &screen) : v.frame();
}

}  // namespace

// The name row's photo (or the whole row), else the sheet's anchor, in the host's view.
Rect VXProfileFormPhoto::nameRowFrame(bool photoOnly) const {
  // With photoOnly, a row that gives no name cell falls back to the sheet's anchor; without it, a
  // missing cell gives an empty rectangle.
  auto screen = hostView();
  auto table = table_.lock();
  auto cell = table ? table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)) : nullptr;
  if (!screen)
    return Rect(0, 0, 0, 0);
  if (!photoOnly)
    return cell ? profilePhotoFrameInView(*cell->contentView(), *screen) : Rect(0, 0, 0, 0);
  if (auto names = std::dynamic_pointer_cast<VXLoginUserNameTableViewCell>(cell))
    return profilePhotoFrameInView(*names->userImageView, *screen);
  if (auto v = sheetAnchor_.lock())
    return profilePhotoFrameInView(*v, *screen);
  return Rect(0, 0, 0, 0);
}

void VXProfileFormPhoto::actionSheetDidDismissWithButtonIndex(platform::ui::ActionSheet& sheet,
                                                              int buttonIndex) {
  using Source = platform::imagepicker::ImagePickerControllerSourceType;
  // Read before sheet_ is released, since that may destroy the sheet. If the first index is 1,
  // button 1 takes a photo and button 2 selects one; another index, such as Cancel's, matches
  // neither and ends here.
  const int first = sheet.firstOtherButtonIndex();
  const bool take = buttonIndex == first, select = buttonIndex == first + 1;
  if (sheet_.get() == &sheet)
    sheet_.reset();
  auto host = host_.lock();
  if ((!take && !select) || !host)
    return;
  // The system picker shows the standard back arrow.
  platform::ui::NavigationBar::appearance().backIndicatorImage.reset();
  auto picker = std::make_shared<platform::imagepicker::ImagePickerController>();
  picker->setDelegate(
      std::static_pointer_cast<platform::imagepicker::ImagePickerControllerDelegate>(
          sharedAs<VXProfileFormPhoto>()));
  if (select) {
    picker->setSourceType(Source::PhotoLibrary);
    picker->setAllowsEditing(true);
    if (VXLoginTools::isPadIdiom()) {
      // The member lets the popover's dismiss callback hand the picker to the cancel handler.
      picker_ = picker;
      popover_ = std::make_shared<VXLoginPhotoPopover>(picker);
      // popover_ is owned by this object and stores the callback, so a strong reference here would
      // form a cycle and keep both alive.
      std::weak_ptr<VXProfileFormPhoto> weak = sharedAs<VXProfileFormPhoto>();
      // A tap beside the popover closes it as a cancel would.
      popover_->popoverDidDismiss = [weak] {
        auto me = weak.lock();
        if (me && me->picker_)
          me->imagePickerControllerDidCancel(*me->picker_);
      };
      popover_->presentFromRect(nameRowFrame(true), host, true);
    } else {
      host->presentViewController(picker, true);
    }
    return;
  }
  // Without a camera nothing is presented and the picker is released on return.
  if (!platform::imagepicker::ImagePickerController::isSourceTypeAvailable(Source::Camera))
    return;
  picker->setSourceType(Source::Camera);
  picker->setAllowsEditing(true);
  host->presentViewController(picker, true);
}

void VXProfileFormPhoto::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::imagepicker::ImagePickerController& picker,
    const platform::Value& info) {
  namespace ip = platform::imagepicker;
  // Counterpart to the back arrow cleared before the picker opened: finishing and cancelling both
  // run the app's styling again.
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    sheet->styleUIAppearances();
  // The original picture is a fallback only for a picker without editing. Both sources above turn
  // editing on, so for their pickers the edited picture alone counts.
  auto edited = info[ip::kImagePickerControllerEditedImage].asObjectOf<Image>();
  if (!edited && !picker.allowsEditing())
    edited = info[ip::kImagePickerControllerOriginalImage].asObjectOf<Image>();
  // An answer without a picture keeps the photo the form has, rather than sending none with the
  // next save.
  if (edited) {
    // Picture and flag are set before the callback, so imagePicked already sees the new state.
    image_ = edited;
    didChange_ = true;
    if (imagePicked)
      imagePicked();
  }
  // The popover is closed on its own and the method ends here; dismissing through the host is for
  // a picker that was presented from it.
  if (popover_ && popover_->isPopoverVisible()) {
    popover_->dismissPopoverAnimated(true);
    picker_.reset();
    return;
  }
  auto host = host_.lock();
  if (!host)
    return;
  std::weak_ptr<VXProfileFormPhoto> weak = sharedAs<VXProfileFormPhoto>();
  const bool picked = edited != nullptr;
  // The closure carries only whether a picture was picked, so pickerDismissedAfterPick stays
  // silent after an answer without one.
  host->dismissViewControllerAnimated(true, [weak, picked] {
    auto self = weak.lock();
    if (self && picked && self->pickerDismissedAfterPick)
      self->pickerDismissedAfterPick();
  });
}

void VXProfileFormPhoto::imagePickerControllerDidCancel(
    platform::imagepicker::ImagePickerController&) {
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    sheet->styleUIAppearances();
  if (popover_ && popover_->isPopoverVisible())
    popover_->dismissPopoverAnimated(true);
  else if (auto host = host_.lock(); host && presentedScreen())
    host->dismissViewControllerAnimated(true);
  // Once this is empty, the popover's dismiss callback finds no picker and does not cancel again.
  picker_.reset();
}

void VXProfileFormPhoto::followRotation() {
  if (!popover_ || !popover_->isPopoverVisible())
    return;
  // Presents the same popover again with freshly computed coordinates, now pointing at the whole
  // name row instead of the photo alone.
  if (auto host = host_.lock())
    popover_->presentFromRect(nameRowFrame(false), host, true);
}
