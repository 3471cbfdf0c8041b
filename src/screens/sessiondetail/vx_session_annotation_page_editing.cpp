/*
 * Turns what the user does on the page into changes of the session's additional info. A tap is
 * resolved from index path to section identifier to row, and then starts the note, opens or closes
 * the picker, or widens a chooser. A choice is written to the info and to its row, the session is
 * marked and saved, and a notification goes out if reportsChanges() is true. The picker state in
 * rows_ and the widened state in choosers_ decide what a tap means. Steps that depend on where
 * rows lie wait for the picker to close.
 */
#include "src/screens/sessiondetail/vx_session_annotation_page.h"

// Editing on the pages: taps, the choosers, the weather and temperature picker, the note and
// the keyboard it brings.

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/metrics/hydration/vx_hydration_module.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_keyboard_scrolling.h"
#include "src/screens/sessiondetail/vx_session_annotation_page_parts.h"
#include "src/screens/sessiondetail/vx_session_detail_data.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"

// GCC 12 reports moves of Value's variant as possibly uninitialized (a known false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using platform::Value;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;

// Taps ------------------------------------------------------------------------------------

void VXSessionAnnotationPage::hideWeatherPickerIfVisible(std::function<void()> completion) {
  // Callers pass their next step as the completion without first checking that a picker is open,
  // so it has to run in that case too.
  rows_.closePicker(std::move(completion));
}

void VXSessionAnnotationPage::collectionViewDidSelectItemAtIndexPath(CollectionView&,
                                                                     const IndexPath& path) {
  auto identifier = dataSource_->identifierForIndexPathSection(path.section);
  if (!identifier)
    return;
  auto row = rows_.rowAt(*identifier, path.item());
  // The callbacks below may run after an animation, when the page can be gone; the weak pointer
  // lets them find out instead of keeping the page alive.
  std::weak_ptr<VXSessionAnnotationPage> weak = sharedAs<VXSessionAnnotationPage>();
  // A tap on the note edits it: an open picker closes first. The picker's closing moves the
  // note under the finger before the tap ends, so the note is started here, not by the tap.
  if (row && row == rows_.note && !choosers_.isWidened()) {
    hideWeatherPickerIfVisible([weak] {
      if (auto page = weak.lock())
        page->editor_->startNote();
    });
    return;
  }
  // A page without tiles of its own closes an open picker with any other tap, and that is all.
  if (rows_.pickerOpen() && (!reportsChanges() || opensPicker(*identifier, row))) {
    // Where reportsChanges() is true, a tap on a chooser does not stop here: it goes on to the end
    // of the method, which closes the picker and then widens the chooser.
    hideWeatherPickerIfVisible(nullptr);
    return;
  }
  // While a chooser is wide, a choice comes in through collectionViewCellDidSelectPosition, which
  // folds it again; a tap on a row does nothing.
  if (choosers_.isWidened())
    return;
  if (opensPicker(*identifier, row)) {
    rows_.openPicker([weak](std::size_t section) {
      if (auto page = weak.lock(); page && page->collectionView_)
        page->collectionView_->scrollToItemAtIndexPath(
            IndexPath::forItem(0, static_cast<int>(section)),
            platform::ui::kCollectionViewScrollPositionCenteredVertically, true);
    });
    return;
  }
  if (!rows_.isChooser(row))
    return;
  // The row is captured itself, not its index path, because closing the picker can shift the
  // sections in between.
  hideWeatherPickerIfVisible([weak, row] {
    if (auto page = weak.lock())
      page->widenChooser(row);
  });
}

void VXSessionAnnotationPage::widenChooser(const std::shared_ptr<VXSessionDetailData>& row) {
  // Checked again although the tap handler has done so: this runs from the picker's completion,
  // and another chooser may have widened by then.
  if (choosers_.isWidened() || !rows_.isChooser(row))
    return;
  auto rows = rowsGivingWayTo(row);
  // The first row giving way marks where the widening starts, so rowsGivingWayTo has to name it
  // first. With no such row, or one that is not in the choosers' section, nothing widens.
  auto first = rows.empty() ? std::nullopt : rows_.positionOf(sections_.choosers, rows.front());
  if (first)
    choosers_.widen(std::move(rows), *first, *dataSource_, sections_.choosers, collectionView_);
}

void VXSessionAnnotationPage::collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& cell,
                                                                  long position) {
  // The cell reports a bare position, which means a feeling in one chooser and a surface in the
  // other; the row behind the cell tells which.
  auto row = choosers_.rowOfCell(&cell);
  auto info = session_ ? session_->additionInfo() : nullptr;
  auto& center = platform::NotificationCenter::defaultCenter();
  if (info && row && row == rows_.feeling) {
    // The info stores the feeling the helper maps the position to, while the row keeps the
    // position itself as its selected option.
    info->setFeeling(VXAdditionalInfoIconHelper::feelingForIndex(position));
    row->selectedOption = position;
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedMood);
  } else if (info && row && row == rows_.surface) {
    info->setSurface(VXAdditionalInfoIconHelper::surfaceForIndex(position));
    row->selectedOption = position;
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedTerrain);
  }
  markSessionForUpload();
  choosers_.fold(*dataSource_, sections_.choosers, collectionView_);
}

void VXSessionAnnotationPage::annotationTemperatureChosen(double temperature) {
  auto info = session_ ? session_->additionInfo() : nullptr;
  if (!info)
    return;
  // Set before the hydration update, which works on the session and so can read the new
  // temperature. The save follows in weatherRowChanged, so whatever the update changes on the
  // session is saved with it.
  info->setTemperature(Value(temperature));
  if (auto hydration = VXHydrationModule::sharedModule())
    hydration->updateDehydrationForSession(session_);
  rows_.showTemperature(temperature);
  weatherRowChanged(rows_.temperature, kNotifySessionDetailInfoChangedTemperature);
}

void VXSessionAnnotationPage::annotationWeatherChosen(std::int64_t weather) {
  auto info = session_ ? session_->additionInfo() : nullptr;
  if (!info)
    return;
  info->setWeather(weather);
  // The row has to hold the new weather before weatherRowChanged reloads its item, as the cell is
  // configured from the row.
  rows_.showWeather(weather);
  weatherRowChanged(rows_.weather, kNotifySessionDetailInfoChangedWeather);
}

void VXSessionAnnotationPage::weatherRowChanged(const std::shared_ptr<VXSessionDetailData>& row,
                                                const char* notification) {
  // The save comes before the notification, so a listener that reads the session finds the change
  // in place. A row missing from the weather section skips the reload but not the notification.
  markSessionForUpload();
  if (auto position = rows_.positionOf(sections_.weather, row))
    reloadItem(sections_.weather, *position);
  if (reportsChanges())
    platform::NotificationCenter::defaultCenter().post(notification);
}

void VXSessionAnnotationPage::markSessionForUpload() {
  // Set even without a session. Photos that were stored set the same flag, so it covers both kinds
  // of change.
  markedForUpload_ = true;
  if (!session_)
    return;
  // Marked before the save, so a kill after it still leaves the change to upload.
  session_->markForUpload();
  // A failed save is logged and nothing is rolled back: the change stays in memory and
  // markedForUpload_ stays true.
  if (auto st = session_->save(); !st)
    annotationPageLog("the session could not be saved: " + st.error().localizedDescription());
}

// Note ------------------------------------------------------------------------------------

void VXSessionAnnotationPage::annotationNoteBegan() {
  noteKeyboard_.attachDismissTap(*view());
}

// Called with ended false while typing and with ended true at the end. Typing three letters
// updates the note three times, but the save and the notification come once, with the last call.
void VXSessionAnnotationPage::annotationNoteChanged(const std::string& note, bool ended) {
  // The note follows every key, so whatever ends the editing finds the text as shown.
  if (auto info = session_ ? session_->additionInfo() : nullptr)
    info->setNote(note);
  rows_.note->valueString = note;
  if (ended) {
    markSessionForUpload();
    if (reportsChanges())
      platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailInfoAddedNote);
    return;
  }
  // A keystroke that keeps the note's height leaves every row where it is: no new layout.
  updateAdditionalInfoNoteCellSize();
}

void VXSessionAnnotationPage::dismissKeyboard() {
  editor_->endNote();
  // Without a loaded view there is nothing to take the tap recognizer off.
  if (isViewLoaded())
    noteKeyboard_.detachDismissTap(*view());
}

void VXSessionAnnotationPage::updateAdditionalInfoNoteCellSize() {
  // updateNoteSize stands first in the condition so that the size is brought up to date even when
  // there is no collection view to lay out again.
  if (noteKeyboard_.updateNoteSize(annotationScreenWidth()) && collectionView_)
    collectionView_->collectionViewLayout()->invalidateLayout();
}

// Keyboard --------------------------------------------------------------------------------

void VXSessionAnnotationPage::keyboardWasShown(const Value& userInfo) {
  const VXKeyboardChange keyboard = VXKeyboardChangeFromUserInfo(userInfo);
  std::weak_ptr<VXSessionAnnotationPage> weak = sharedAs<VXSessionAnnotationPage>();
  // The note's index path is worked out inside the completion, because closing the picker can
  // change its section's index. The keyboard data is copied into the closure, as userInfo is only
  // a reference.
  hideWeatherPickerIfVisible([weak, keyboard] {
    auto page = weak.lock();
    if (!page || !page->collectionView_)
      return;
    // The inset is the keyboard's height plus the page's extra: 260 and an extra of 50 would give
    // 310.
    page->noteKeyboard_.keyboardShown(
        page->collectionView_, keyboard.frame.size.height + page->keyboardInsetExtra(),
        page->rows_.indexPathOf(page->sections_.note, page->rows_.note), keyboard.duration);
  });
}

void VXSessionAnnotationPage::keyboardWillBeHidden(const Value& userInfo) {
  // The page's resting insets replace the keyboard's, over the duration the keyboard itself
  // reports.
  noteKeyboard_.keyboardHidden(collectionView_, contentInsets(),
                               VXKeyboardChangeFromUserInfo(userInfo).duration);
}
