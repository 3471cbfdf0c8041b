#include "src/screens/sessiondetail/vx_after_session_cells.h"

#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;

// Placeholder.

VXAddPictureView::VXAddPictureView(const Rect& frame)
    : View(frame),
      backgroundImageView_(std::make_shared<platform::ui::ImageView>(
          Rect(0, 0, frame.size.width, frame.size.height))),
      imageView_(std::make_shared<platform::ui::ImageView>()) {
  backgroundImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  backgroundImageView_->setClipsToBounds(true);
  backgroundImageView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                            platform::ui::kAutoresizingFlexibleHeight);
  addSubview(backgroundImageView_);
  imageView_->setContentMode(platform::ui::ContentMode::Center);
  addSubview(imageView_);
  // The placeholder shows only a camera; a tap on it adds a photo.
  setAccessibilityLabel(VXAccessibilityText("Add Photo"));
}

void VXAddPictureView::setImageViewCenterYAdjustment(double adjustment) {
  if (centerYAdjustment_ == adjustment)
    return;
  centerYAdjustment_ = adjustment;
  setNeedsLayout();
}

void VXAddPictureView::addTarget(std::function<void()> action) {
  action_ = std::move(action);
  if (gestureRecognizers().empty()) {
    addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
        [this](platform::ui::GestureRecognizer&) {
          if (action_)
            action_();
        }));
  }
}

void VXAddPictureView::layoutSubviews() {
  View::layoutSubviews();
  const Size s = bounds().size;
  const Size icon = imageView_->intrinsicContentSize();
  const Rect frame((s.width - std::max(0.0, icon.width)) / 2,
                   (s.height - std::max(0.0, icon.height)) / 2 + centerYAdjustment_,
                   std::max(0.0, icon.width), std::max(0.0, icon.height));
  if (imageView_->frame() != frame)
    imageView_->setFrame(frame);
}

// Photo cell.

namespace {

platform::ui::NibContents buildAfterSessionGeoImageCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXAfterSessionGeoImageCell>();
  cell->setFrame(Rect(0, 0, 375, 180));
  auto container = std::make_shared<View>(cell->contentView()->bounds());
  container->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  cell->contentView()->addSubview(container);
  cell->picturesViewContainerView = container;
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.outlets = {{"picturesViewContainerView", container}};
  return contents;
}

std::shared_ptr<Image> afterSessionIcon(const std::string& name, Size size) {
  auto icon = Image::imageNamed(name);
  return icon ? resizedImageWithSize(*icon, size) : nullptr;
}

}  // namespace

VXAnnotationStrip VXMakeAnnotationStrip(const Rect& frame,
                                        const std::shared_ptr<VXAnnotationPhotos>& photos,
                                        std::function<void()> addPhoto,
                                        double placeholderShift) {
  auto strip = VXPicturesView::make(frame);
  strip->loadingImage = Image::imageNamed("img_valley_blurred");
  const Color white = VXStyleSheet::globalStyleSheet()->colorWhite().value_or(Color::whiteColor());
  if (auto close = Image::imageNamed("ic_close_x"))
    strip->closeIcon = colorWith(*close, white);
  strip->addTargetToAddButton([addPhoto](auto&, auto) { addPhoto(); },
                              afterSessionIcon("ic_add_photo_multi", Size{40, 40}));
  auto placeholder = std::make_shared<VXAddPictureView>(strip->bounds());
  placeholder->backgroundImageView()->setImage(Image::imageNamed("img_valley_blurred"));
  placeholder->imageView()->setImage(afterSessionIcon("ic_add_photo_multi", Size{68, 68}));
  placeholder->setImageViewCenterYAdjustment(placeholderShift);
  placeholder->addTarget(addPhoto);
  placeholder->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                   platform::ui::kAutoresizingFlexibleHeight);
  strip->placeHolderView = placeholder;
  strip->delegate = std::static_pointer_cast<VXPicturesViewDelegate>(photos);
  std::weak_ptr<VXPicturesView> weak = strip;
  photos->onChange = [weak] {
    if (auto shown = weak.lock())
      shown->reloadData();
  };
  strip->reloadData();
  return {strip, placeholder};
}

void VXAfterSessionGeoImageCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  photos_->clear();
}

void VXAfterSessionGeoImageCell::setParentViewController(
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  parentViewController_ = controller;
  if (picturesView_)
    return;
  std::weak_ptr<VXAfterSessionGeoImageCell> weak = sharedAs<VXAfterSessionGeoImageCell>();
  auto made = VXMakeAnnotationStrip(
      bounds(), photos_,
      [weak] {
        if (auto cell = weak.lock())
          cell->takeGeoImagePressed();
      },
      0);
  auto strip = made.view;
  placeholder_ = made.placeholder;
  strip->parentViewController = controller;
  strip->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(strip);
  for (const char* format : {"H:|-(0)-[_picturesView]-(0)-|", "V:|-(0)-[_picturesView]-(0)-|"})
    if (auto pins = platform::ui::LayoutConstraint::constraintsWithVisualFormat(
            format, 0, {}, {{"_picturesView", strip}}))
      platform::ui::addConstraints(*this, *pins);
  picturesView_ = strip;
  strip->reloadData();
}

void VXAfterSessionGeoImageCell::setSession(std::shared_ptr<VXDatabaseSession> session) {
  session_ = std::move(session);
  // The after-session screen shows the session's own photos; a story's picture is the detail's.
  photos_->load(session_, false);
  updateGeoImageComponent();
}

void VXAfterSessionGeoImageCell::addNewImageToPicturesView(VXPictureImage image) {
  photos_->add(std::move(image));
}

void VXAfterSessionGeoImageCell::takeGeoImagePressed() {
  if (photos_->isLoading())
    return;
  if (auto d = delegate.lock())
    (void)d->afterSessionGeoImageCellWantsToAddGeoImage(*this);
}

void VXAfterSessionGeoImageCell::updateGeoImageComponent() {
  if (picturesView_)
    picturesView_->reloadData();
}

void VXAfterSessionGeoImageCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  setSession(nullptr);
}

// Picker cell.

VXPickerCollectionViewCell::VXPickerCollectionViewCell(const Rect& frame)
    : CollectionViewCell(frame) {
  initVXPickerCollectionViewCell();
}

void VXPickerCollectionViewCell::initVXPickerCollectionViewCell() {
  setBackgroundColor(VXStyleSheet::globalStyleSheet()->cardBgColor());
}

void VXPickerCollectionViewCell::setType(unsigned type) {
  type_ = type;
  if (pickerView_)
    pickerView_->removeFromSuperview();
  pickerView_.reset();
  if (type == 0)
    pickerView_ = std::make_shared<VXWeatherAndTemperaturePickerView>(bounds());
  else if (type == 2)
    pickerView_ = std::make_shared<VXHeartRatePickerView>(bounds());
  if (pickerView_)
    contentView()->addSubview(pickerView_);
}

void VXPickerCollectionViewCell::setFrame(const Rect& frame) {
  CollectionViewCell::setFrame(frame);
  if (pickerView_ && pickerView_->frame() != bounds())
    pickerView_->setFrame(bounds());
}

void VXPickerCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // Collection views size their cells through layout attributes, not setFrame.
  if (pickerView_ && pickerView_->frame() != bounds())
    pickerView_->setFrame(bounds());
}

void VXRegisterAfterSessionCellNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXAfterSessionGeoImageCell::kNibName))
    registry.registerNib(VXAfterSessionGeoImageCell::kNibName, buildAfterSessionGeoImageCell);
}
