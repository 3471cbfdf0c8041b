/*
 * Declares what the manual page adds to the shared annotation page: its section identifiers, its
 * own rows and cells, and the sizes and choices in which it differs. The base class does the
 * common work and reaches this page through the protected overrides. One registration function
 * makes the page available to the detail screen.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/screens/sessiondetail/vx_session_annotation_page.h"

// The single page of a session entered by hand: its values, the four annotation
// items in one row, further values with icons and the note, under the photo strip.
class VXSessionDetailManualViewController final : public VXSessionAnnotationPage {
 public:
  static constexpr const char* kNibName = "VXSessionDetailManualViewController";
  // These identifiers tie the rows added in buildSections to the cells and sizes chosen for them,
  // so each must stay distinct.
  static constexpr std::int64_t kValuesSection = 0;
  static constexpr std::int64_t kAnnotationSection = 1;
  static constexpr std::int64_t kPickerSection = 2;
  static constexpr std::int64_t kDetailsSection = 3;
  static constexpr std::int64_t kNoteSection = 4;
  static constexpr const char* kNotePlaceholder = "note-placeholder";

  VXSessionDetailManualViewController();
  std::string className() const override { return kNibName; }
  void loadView() override;

 protected:
  void buildSections() override;
  std::shared_ptr<platform::ui::CollectionViewCell> configureOwnCell(
      platform::ui::CollectionView& view,
      const std::shared_ptr<VXSessionDetailData>& row,
      std::int64_t identifier,
      const platform::ui::IndexPath& path) override;
  platform::graphics::Size ownItemSize(std::int64_t identifier,
                                       std::int32_t item,
                                       double width) override;
  // Equal to the height of the page's item rows.
  double chooserHeight() const override { return 56; }
  double keyboardInsetExtra() const override { return 10; }
  platform::graphics::EdgeInsets contentInsets() const override;
  std::vector<std::shared_ptr<VXSessionDetailData>> rowsGivingWayTo(
      const std::shared_ptr<VXSessionDetailData>& chooser) override;
  // Rows are matched by pointer, not by text. The null test comes first so that a null row cannot
  // match an annotation row that is itself unset.
  bool opensPicker(std::int64_t, const std::shared_ptr<VXSessionDetailData>& row) const override {
    return row && (row == rows_.weather || row == rows_.temperature);
  }
  bool reportsChanges() const override { return false; }
};

void VXRegisterSessionDetailManualPage();
