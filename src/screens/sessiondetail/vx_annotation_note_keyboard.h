#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/geometry.h"

namespace platform::ui {
class CollectionView;
class TapGestureRecognizer;
class View;
}  // namespace platform::ui
class VXAdditionalInfoNoteCell;

// The note's row on an annotation page and the keyboard it brings: the row's height follows
// the note's text, a tap anywhere else ends the typing, and the list scrolls just far enough
// to keep the note above the keyboard and back where it was when the keyboard goes.
class VXAnnotationNoteKeyboard {
 public:
  static constexpr double kMinNoteHeight = 35;

  VXAnnotationNoteKeyboard();
  ~VXAnnotationNoteKeyboard();
  // What a tap outside the note does while it is typed.
  void setDismiss(std::function<void()> dismiss);

  void setNoteCell(const std::shared_ptr<VXAdditionalInfoNoteCell>& cell) { cell_ = cell; }
  bool hasNoteCell() const { return !cell_.expired(); }
  platform::graphics::Size noteSize() const { return noteSize_; }
  // The row before its text is measured: the screen's width, the least height.
  void resetNoteSize(double width);
  // Fits the note's text view to its text and the row to both, `width` wide; true when the
  // row's size changed.
  bool updateNoteSize(double width);

  void attachDismissTap(platform::ui::View& view);
  void detachDismissTap(platform::ui::View& view);
  bool dismissTapAttached() const { return tapAttached_; }

  // The keyboard rose `keyboardHeight` over the list: the note's bottom (in the list's
  // content) is scrolled just above it.
  void keyboardShown(const std::shared_ptr<platform::ui::CollectionView>& view,
                     double keyboardHeight,
                     double noteBottom,
                     double duration);
  // The keyboard went: the list takes its own insets and offset back.
  void keyboardHidden(const std::shared_ptr<platform::ui::CollectionView>& view,
                      platform::graphics::EdgeInsets insets,
                      double duration);
  platform::graphics::Point offsetBeforeKeyboard() const { return offsetBeforeKb_; }

 private:
  std::weak_ptr<VXAdditionalInfoNoteCell> cell_;
  platform::graphics::Size noteSize_;
  platform::graphics::Point offsetBeforeKb_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tap_;
  bool tapAttached_ = false;
};
