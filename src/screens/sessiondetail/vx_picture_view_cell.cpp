/*
 * Passes the cell's controller on to its picture strip and takes the strip out of the view tree
 * before the cell is used again.
 */
#include "src/screens/sessiondetail/vx_picture_view_cell.h"

VXPictureViewCell::VXPictureViewCell(const platform::graphics::Rect& frame)
    : CollectionViewCell(frame) {
  VXPictureViewCell::prepareForReuse();
}

void VXPictureViewCell::setParentController(
    const std::shared_ptr<platform::ui::ViewController>& controller) {
  parentController_ = controller;
  // Only a strip already set gets the controller here; one assigned to picturesView later has to
  // be given it separately.
  if (picturesView)
    picturesView->parentViewController = controller;
}

void VXPictureViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  if (picturesView && picturesView->superview())
    picturesView->removeFromSuperview();
}
