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
using Page = VXSessionAnnotationPage;

// Taps ------------------------------------------------------------------------------------

void Page::hideWeatherPickerIfVisible(std::function<void()> completion) {
  if (!dataSource_->sectionForIdentifier(sections_.picker)) {
    if (completion)
      completion();
    return;
  }
  const bool started =
      dataSource_->removeSectionWithIdentifer(sections_.picker, true, [completion](bool) {
        if (completion)
          completion();
      });
  if (!started && completion)
    completion();
}

void Page::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& path) {
  auto identifier = dataSource_->identifierForIndexPathSection(path.section);
  if (!identifier)
    return;
  auto row = annotationRowOf(
      dataSource_->itemForSectionIdentifier(*identifier, path.item()).value_or(Value()));
  std::weak_ptr<Page> weak = sharedAs<Page>();
  // A tap on the note edits it: an open picker closes first. The picker's closing moves the
  // note under the finger before the tap ends, so the note is started here, not by the tap.
  if (row && row == noteRow_ && !visualOptionViewIsVisible_) {
    hideWeatherPickerIfVisible([weak] {
      if (auto page = weak.lock())
        page->editor_->startNote();
    });
    return;
  }
  const bool pickerOpen = dataSource_->sectionForIdentifier(sections_.picker) != nullptr;
  // A page without tiles of its own closes an open picker with any other tap, and that is all.
  if (pickerOpen && (!reportsChanges() || opensPicker(*identifier, row))) {
    hideWeatherPickerIfVisible(nullptr);
    return;
  }
  if (visualOptionViewIsVisible_)
    return;
  if (opensPicker(*identifier, row)) {
    dataSource_->insertSection(
        std::make_shared<VXReuseableCollectionViewDataSource::Items>(
            VXReuseableCollectionViewDataSource::Items{Value::dictionary({})}),
        sections_.picker, sections_.pickerIndex, true, [weak](bool) {
          auto page = weak.lock();
          if (!page || !page->collectionView_)
            return;
          if (auto section =
                  page->dataSource_->indexPathSectionForIdentifer(page->sections_.picker))
            page->collectionView_->scrollToItemAtIndexPath(
                IndexPath::forItem(0, static_cast<int>(*section)),
                platform::ui::kCollectionViewScrollPositionCenteredVertically, true);
        });
    return;
  }
  if (!row || (row != feelingRow_ && row != surfaceRow_))
    return;
  hideWeatherPickerIfVisible([weak, row] {
    if (auto page = weak.lock())
      page->widenChooser(row);
  });
}

void Page::widenChooser(const std::shared_ptr<VXSessionDetailData>& row) {
  if (visualOptionViewIsVisible_ || !row || (row != feelingRow_ && row != surfaceRow_))
    return;
  auto rows = rowsGivingWayTo(row);
  if (rows.empty())
    return;
  auto first = positionOf(sections_.choosers, rows.front());
  auto items = dataSource_->sectionForIdentifier(sections_.choosers);
  if (!first || !items)
    return;
  visualOptionViewIsVisible_ = true;
  hiddenFirstIndex_ = *first;
  hidden_ = rows;
  platform::ui::View::setAnimationsEnabled(false);
  collectionView_->setUserInteractionEnabled(false);
  const int section =
      static_cast<int>(dataSource_->indexPathSectionForIdentifer(sections_.choosers).value_or(0));
  std::vector<IndexPath> paths;
  for (std::size_t i = 0; i < rows.size(); ++i)
    paths.push_back(IndexPath::forItem(*first + static_cast<int>(i), section));
  std::weak_ptr<Page> weak = sharedAs<Page>();
  // One batch: the rows leave the model and the view together.
  const auto status = collectionView_->performBatchUpdates(
      [&] {
        items->erase(items->begin() + *first,
                     items->begin() + *first + static_cast<std::ptrdiff_t>(rows.size()));
        (void)collectionView_->deleteItemsAtIndexPaths(paths);
      },
      [weak](bool) {
        platform::ui::View::setAnimationsEnabled(true);
        if (auto page = weak.lock())
          page->collectionView_->setUserInteractionEnabled(true);
      });
  if (!status) {
    platform::ui::View::setAnimationsEnabled(true);
    collectionView_->setUserInteractionEnabled(true);
  }
}

void Page::collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& cell, long position) {
  auto it = chooserRows_.find(&cell);
  auto row = it == chooserRows_.end() ? nullptr : it->second.lock();
  auto info = session_ ? session_->additionInfo() : nullptr;
  auto& center = platform::NotificationCenter::defaultCenter();
  if (info && row && row == feelingRow_) {
    info->setFeeling(VXAdditionalInfoIconHelper::feelingForIndex(position));
    row->selectedOption = position;
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedMood);
  } else if (info && row && row == surfaceRow_) {
    info->setSurface(VXAdditionalInfoIconHelper::surfaceForIndex(position));
    row->selectedOption = position;
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedTerrain);
  }
  markSessionForUpload();
  visualOptionViewIsVisible_ = false;
  if (hidden_.empty())
    return;
  auto rows = std::move(hidden_);
  hidden_.clear();
  platform::ui::View::setAnimationsEnabled(false);
  collectionView_->setUserInteractionEnabled(false);
  std::weak_ptr<Page> weak = sharedAs<Page>();
  auto remaining = std::make_shared<std::size_t>(rows.size());
  auto restore = [weak, remaining](bool) {
    if (*remaining == 0 || --*remaining > 0)
      return;
    platform::ui::View::setAnimationsEnabled(true);
    if (auto page = weak.lock())
      page->collectionView_->setUserInteractionEnabled(true);
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!dataSource_->insertItem(Value(rows[i]), sections_.choosers,
                                 hiddenFirstIndex_ + static_cast<std::int32_t>(i), true, restore))
      restore(false);
}

void Page::pickerViewDidChangeCurrentValue(VXBasePickerView& picker, double value, int) {
  auto info = session_ ? session_->additionInfo() : nullptr;
  if (!info)
    return;
  auto& center = platform::NotificationCenter::defaultCenter();
  if (picker.tag() == 1) {
    info->setTemperature(Value(value));
    if (auto hydration = VXHydrationModule::sharedModule())
      hydration->updateDehydrationForSession(session_);
    markSessionForUpload();
    temperatureRow_->valueString =
        temperatureFormatter_->stringForObjectValue(Value(value)).value_or("-");
    if (auto position = positionOf(sections_.weather, temperatureRow_))
      reloadItem(sections_.weather, *position);
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedTemperature);
  } else if (picker.tag() == 0) {
    const auto weather = static_cast<std::int64_t>(VXPickerInteger(value));
    info->setWeather(weather);
    markSessionForUpload();
    weatherRow_->valueImageName =
        VXAdditionalInfoIconHelper::weatherImageNameForWeather(weather, true);
    if (auto position = positionOf(sections_.weather, weatherRow_))
      reloadItem(sections_.weather, *position);
    if (reportsChanges())
      center.post(kNotifySessionDetailInfoChangedWeather);
  }
}

void Page::markSessionForUpload() {
  markedForUpload_ = true;
  if (!session_)
    return;
  // Marked before the save, so a kill after it still leaves the change to upload.
  session_->markForUpload();
  if (auto st = session_->save(); !st)
    annotationPageLog("the session could not be saved: " + st.error().localizedDescription());
}

// Note ------------------------------------------------------------------------------------

void Page::annotationNoteBegan() {
  if (!tapAttached_) {
    view()->addGestureRecognizer(keyboardDismissTapRecognizer_);
    tapAttached_ = true;
  }
}

void Page::annotationNoteChanged(const std::string& note, bool ended) {
  // The note follows every key, so whatever ends the editing finds the text as shown.
  if (auto info = session_ ? session_->additionInfo() : nullptr)
    info->setNote(note);
  noteRow_->valueString = note;
  if (ended) {
    markSessionForUpload();
    if (reportsChanges())
      platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailInfoAddedNote);
    return;
  }
  const Size before = noteSize_;
  updateAdditionalInfoNoteCellSize();
  // A keystroke that keeps the note's height leaves every row where it is: no new layout.
  if (collectionView_ && (before.width != noteSize_.width || before.height != noteSize_.height))
    collectionView_->collectionViewLayout()->invalidateLayout();
}

void Page::dismissKeyboard() {
  editor_->endNote();
  if (tapAttached_) {
    view()->removeGestureRecognizer(keyboardDismissTapRecognizer_.get());
    tapAttached_ = false;
  }
}

void Page::updateAdditionalInfoNoteCellSize() {
  auto cell = addNoteCell_.lock();
  auto text = cell ? cell->textView.lock() : nullptr;
  if (!text)
    return;
  cell->layoutIfNeeded();
  const double width = cell->initialTextViewWidth;
  const Size fitted = text->sizeThatFits(Size{width, 1e6});
  Rect frame = text->frame();
  const Rect wanted(frame.origin.x, frame.origin.y, width, fitted.height);
  if (frame != wanted)
    text->setFrame(wanted);
  noteSize_ = Size{annotationScreenWidth(),
                   std::max(fitted.height + frame.origin.y, kAnnotationMinNoteHeight)};
}

// Keyboard --------------------------------------------------------------------------------

void Page::keyboardWasShown(const Value& userInfo) {
  const VXKeyboardChange keyboard = VXKeyboardChangeFromUserInfo(userInfo);
  std::weak_ptr<Page> weak = sharedAs<Page>();
  hideWeatherPickerIfVisible([weak, keyboard] {
    auto page = weak.lock();
    if (!page || !page->collectionView_)
      return;
    auto view = page->collectionView_;
    page->offsetBeforeKb_ = view->contentOffset();
    const double height = keyboard.frame.size.height + page->keyboardInsetExtra();
    double noteBottom = view->contentSize().height;
    auto section = page->dataSource_->indexPathSectionForIdentifer(page->sections_.note);
    auto item = page->positionOf(page->sections_.note, page->noteRow_);
    if (section && item)
      if (auto note = view->layoutAttributesForItemAtIndexPath(
              IndexPath::forItem(*item, static_cast<int>(*section))))
        noteBottom = note->frame.maxY();
    const Point offset{0, VXAnnotationEditor::offsetShowingNote(noteBottom, view->bounds().height(),
                                                                height, page->offsetBeforeKb_.y,
                                                                view->contentSize().height)};
    VXAnimateContentForKeyboard(view, EdgeInsets{0, 0, height, 0}, offset, keyboard.duration);
  });
}

void Page::keyboardWillBeHidden(const Value& userInfo) {
  if (!collectionView_)
    return;
  VXAnimateContentForKeyboard(collectionView_, contentInsets(), offsetBeforeKb_,
                              VXKeyboardChangeFromUserInfo(userInfo).duration);
}
