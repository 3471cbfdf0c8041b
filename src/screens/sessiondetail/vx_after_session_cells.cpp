/*
 * Provides the photo row and the picker host for the after-session list. The photo cell keeps one
 * photo collection for its whole life and shows it in a strip made when the parent controller is
 * first set; stored photos are loaded into that collection and new ones join it. The picker cell
 * throws its picker away whenever its type is set and keeps the current one as large as itself.
 */
#include "src/screens/sessiondetail/vx_after_session_cells.h"

#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Rect;
using platform::ui::View;

// Photo cell.

namespace {

// Builds in code what a nib file would hold. The height of 180 matches the layout's size for the
// photo item. The cell's outlet is weak, as the content view owns the container.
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

}  // namespace

void VXAfterSessionGeoImageCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  photos_->clear();
}

// The strip is made on the first call; later calls change just the controller the cell remembers.
void VXAfterSessionGeoImageCell::setParentViewController(
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  parentViewController_ = controller;
  if (picturesView_)
    return;
  // The cell holds the strip and placeholder this callback is made for, so capturing the cell
  // strongly could form a cycle that keeps it alive.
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

// Loading goes into the same collection object, so others that share the pointer, such as the
// screen's editor, keep seeing the current photos. Null is allowed and is what reuse passes.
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
  // While stored photos are still loading, the add button does nothing.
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

// The old picker leaves the view before its pointer is dropped. Any type other than 0 and 2 leaves
// the cell without a picker.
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
  // The check lets this be called again without registering the nib twice.
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXAfterSessionGeoImageCell::kNibName))
    registry.registerNib(VXAfterSessionGeoImageCell::kNibName, buildAfterSessionGeoImageCell);
}
