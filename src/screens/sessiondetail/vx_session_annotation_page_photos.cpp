/*
 * Ties the page to the photo handling that editor_ does. The strip draws from editor_->photos(),
 * and its add button leads through addPictureViewPressed back to the editor. The annotation...
 * methods are the other direction: they report an added or stored photo and say where to present
 * things.
 */
#include "src/screens/sessiondetail/vx_session_annotation_page.h"

// The photo strip over the pages: the session's pictures, and photos taken or chosen, from the
// annotation editor.

#include "platform/foundation/notification_center.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_annotation_strip.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::graphics::Rect;

void VXSessionAnnotationPage::initializePicturesView() {
  // The page holds the strip and the strip holds this closure, so a strong pointer here would form
  // a cycle and keep the page alive.
  std::weak_ptr<VXSessionAnnotationPage> weak = sharedAs<VXSessionAnnotationPage>();
  auto strip = VXMakeAnnotationStrip(
      Rect(0, 0, annotationScreenWidth(), kAnnotationStripHeight), editor_->photos(),
      [weak] {
        if (auto page = weak.lock())
          page->addPictureViewPressed();
      },
      22);
  picturesView_ = strip.view;
  addPictureView_ = strip.placeholder;
  picturesView_->doneButtonTitle = sessionDetailLocalized("Done", "picture viewer done");
  double tabHeight = 0;
  if (auto tabs = slidingTabViewController.lock())
    tabHeight = tabs->tabViewHeight();
  // Half the tab bar's height: tabs 44 high give 22, and a page without tabs gives 0.
  picturesView_->loadingIndicatorCenterYAdjustment = static_cast<float>(tabHeight / 2);
  picturesView_->parentViewController = sharedAs<platform::ui::ViewController>();
  picturesView_->reloadData();
}

void VXSessionAnnotationPage::loadSessionImages() {
  editor_->photos()->load(session_, true);
}

void VXSessionAnnotationPage::addPictureViewPressed() {
  editor_->addPhotoPressed();
}

void VXSessionAnnotationPage::annotationPhotoAdded() {
  if (reportsChanges())
    platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailAddedPicture);
}

void VXSessionAnnotationPage::annotationPhotoStored(bool stored) {
  // A photo that failed to store leaves the flag as it was, since earlier edits may have set it.
  if (stored)
    markedForUpload_ = true;
}

std::shared_ptr<platform::ui::ViewController> VXSessionAnnotationPage::annotationPresenter() {
  return sharedAs<platform::ui::ViewController>();
}

platform::ui::View* VXSessionAnnotationPage::annotationSheetView() {
  auto tabs = slidingTabViewController.lock();
  // The tabs' view is used only once it is loaded; otherwise the page's own view takes the sheet.
  return tabs && tabs->isViewLoaded() ? tabs->view().get() : view().get();
}
