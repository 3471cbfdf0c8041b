#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/geometry.h"
#include "platform/ui/lists/index_path.h"

namespace platform::ui {
class CollectionView;
class TapGestureRecognizer;
class View;
}  // namespace platform::ui
class VXAdditionalInfoNoteCell;

// The note's row in an annotation editor and the keyboard it brings: the row's height follows
// the note's text, a tap anywhere else ends the typing (where the screen asks for it), and the
// list scrolls just far enough to keep the note above the keyboard and back where it was when
// the keyboard goes.
class VXAnnotationNoteKeyboard {
 public:
  static constexpr double kMinNoteHeight = 35;

  // How the note's row grows with its text.
  struct NoteRow {
    double minHeight = kMinNoteHeight;
    // Where set, a text no taller than this keeps the row at its least height and sits
    // `shortInset` into its text view (which does not scroll); a taller one is the row's height
    // with no inset. Unset: the row is the text's bottom in the cell.
    std::optional<double> shortUpTo;
    platform::graphics::EdgeInsets shortInset;
  };

  VXAnnotationNoteKeyboard();
  explicit VXAnnotationNoteKeyboard(NoteRow row);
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
  // The inset the note's text sits at now; a fresh cell's text view gets it too.
  platform::graphics::EdgeInsets noteInset() const { return inset_; }
  void applyNoteInset(VXAdditionalInfoNoteCell& cell) const;

  void attachDismissTap(platform::ui::View& view);
  void detachDismissTap(platform::ui::View& view);
  bool dismissTapAttached() const { return tapAttached_; }

  // The keyboard rose `keyboardHeight` over the list: the bottom of the note at `note` (the
  // content's end where it has no place) is scrolled just above it.
  void keyboardShown(const std::shared_ptr<platform::ui::CollectionView>& view,
                     double keyboardHeight,
                     std::optional<platform::ui::IndexPath> note,
                     double duration);
  // The keyboard went: the list takes its own insets and offset back.
  void keyboardHidden(const std::shared_ptr<platform::ui::CollectionView>& view,
                      platform::graphics::EdgeInsets insets,
                      double duration);
  platform::graphics::Point offsetBeforeKeyboard() const { return offsetBeforeKb_; }

 private:
  NoteRow row_;
  platform::graphics::EdgeInsets inset_;
  std::weak_ptr<VXAdditionalInfoNoteCell> cell_;
  platform::graphics::Size noteSize_;
  platform::graphics::Point offsetBeforeKb_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tap_;
  bool tapAttached_ = false;
};
