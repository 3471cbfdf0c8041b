/*
 * Sizes the note's row from its measured text, puts a dismiss tap on a view while one is wanted,
 * and moves the list when the keyboard comes and goes. Measuring needs a live note cell, held
 * weakly, so it does nothing once that cell is gone. The offset saved as the keyboard rises is the
 * one given back when it leaves, so the two keyboard calls belong in pairs.
 */
#include "src/screens/sessiondetail/vx_annotation_note_keyboard.h"

#include <algorithm>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/collection_view.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_keyboard_scrolling.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

VXAnnotationNoteKeyboard::VXAnnotationNoteKeyboard() : VXAnnotationNoteKeyboard(NoteRow{}) {}

// No text is measured yet, so a row with a short form starts out with its short inset.
VXAnnotationNoteKeyboard::VXAnnotationNoteKeyboard(NoteRow row)
    : row_(row), inset_(row.shortUpTo ? row.shortInset : EdgeInsets{}) {}
VXAnnotationNoteKeyboard::~VXAnnotationNoteKeyboard() = default;

void VXAnnotationNoteKeyboard::setDismiss(std::function<void()> dismiss) {
  tap_ = std::make_shared<platform::ui::TapGestureRecognizer>(
      [dismiss = std::move(dismiss)](platform::ui::GestureRecognizer&) {
        if (dismiss)
          dismiss();
      });
  // The tap that ends the typing does not also reach what lies under it, such as a row it would
  // select.
  tap_->setCancelsTouchesInView(true);
}

void VXAnnotationNoteKeyboard::resetNoteSize(double width) {
  noteSize_ = Size{width, row_.minHeight};
}

bool VXAnnotationNoteKeyboard::updateNoteSize(double width) {
  auto cell = cell_.lock();
  auto text = cell ? cell->textView.lock() : nullptr;
  if (!text)
    return false;
  // Layout comes first because the widths and frame read below depend on it.
  cell->layoutIfNeeded();
  const double textWidth = cell->initialTextViewWidth;
  // The height is practically unbounded, so the answer is the full height of the text at this
  // width.
  const Size fitted = text->sizeThatFits(Size{textWidth, 1e6});
  const Rect frame = text->frame();
  const Rect wanted(frame.origin.x, frame.origin.y, textWidth, fitted.height);
  if (frame != wanted)
    text->setFrame(wanted);
  const Size before = noteSize_;
  if (row_.shortUpTo) {
    const bool tall = fitted.height > *row_.shortUpTo;
    noteSize_ = Size{width, tall ? fitted.height : row_.minHeight};
    inset_ = tall ? EdgeInsets{} : row_.shortInset;
    applyNoteInset(*cell);
  } else {
    // With the least height 35 and the text view 10 down, a text 20 high gives max(30, 35) = 35,
    // and one 60 high gives 70.
    noteSize_ = Size{width, std::max(fitted.height + frame.origin.y, row_.minHeight)};
  }
  return before.width != noteSize_.width || before.height != noteSize_.height;
}

void VXAnnotationNoteKeyboard::applyNoteInset(VXAdditionalInfoNoteCell& cell) const {
  // The text view does not scroll: the inset moves its text as the offset would.
  if (auto text = row_.shortUpTo ? cell.textView.lock() : nullptr)
    text->setTextContainerInset(inset_);
}

// The flag keeps repeated calls from adding the recognizer twice; without setDismiss there is
// nothing to attach.
void VXAnnotationNoteKeyboard::attachDismissTap(platform::ui::View& view) {
  if (tapAttached_ || !tap_)
    return;
  view.addGestureRecognizer(tap_);
  tapAttached_ = true;
}

void VXAnnotationNoteKeyboard::detachDismissTap(platform::ui::View& view) {
  if (!tapAttached_)
    return;
  view.removeGestureRecognizer(tap_.get());
  tapAttached_ = false;
}

void VXAnnotationNoteKeyboard::keyboardShown(
    const std::shared_ptr<platform::ui::CollectionView>& view,
    double keyboardHeight,
    std::optional<platform::ui::IndexPath> note,
    double duration) {
  if (!view)
    return;
  double noteBottom = view->contentSize().height;
  // A note without layout attributes keeps the content's end as its bottom.
  if (note)
    if (auto attributes = view->layoutAttributesForItemAtIndexPath(*note))
      noteBottom = attributes->frame.maxY();
  // Taken before the scroll below, which would otherwise overwrite the position to return to.
  offsetBeforeKb_ = view->contentOffset();
  const Point offset{
      0, VXAnnotationEditor::offsetShowingNote(noteBottom, view->bounds().height(), keyboardHeight,
                                               offsetBeforeKb_.y, view->contentSize().height)};
  VXAnimateContentForKeyboard(view, EdgeInsets{0, 0, keyboardHeight, 0}, offset, duration);
}

void VXAnnotationNoteKeyboard::keyboardHidden(
    const std::shared_ptr<platform::ui::CollectionView>& view,
    EdgeInsets insets,
    double duration) {
  if (view)
    VXAnimateContentForKeyboard(view, insets, offsetBeforeKb_, duration);
}
