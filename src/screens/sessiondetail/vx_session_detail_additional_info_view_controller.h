/*
 * Declares a session detail page that hands its four sections to the base page through overrides.
 * buildSections supplies the rows, configureOwnCell and ownItemSize receive a section identifier
 * to tell the rows apart, and the inline overrides answer fixed questions on height, keyboard
 * room, pickers and change reports.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/screens/sessiondetail/vx_session_annotation_page.h"

// The pictures tab of a recorded session: the photo strip, the weather tiles, the
// feeling and surface choosers with the note, and the live-tracking tiles; with
// change notifications, the take-photo hint and a banner.
class VXSessionDetailAdditionalInfoViewController final : public VXSessionAnnotationPage {
 public:
  static constexpr const char* kNibName = "VXSessionDetailAdditionalInfoViewController";
  // opensPicker compares the identifier it is given with kWeatherSection, so these four values
  // must stay distinct from one another.
  static constexpr std::int64_t kWeatherSection = 0;
  static constexpr std::int64_t kPickerSection = 1;
  static constexpr std::int64_t kAnnotationSection = 2;
  static constexpr std::int64_t kLiveTrackingSection = 3;

  VXSessionDetailAdditionalInfoViewController();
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
  double chooserHeight() const override { return 75; }
  double keyboardInsetExtra() const override { return 0; }
  platform::graphics::EdgeInsets contentInsets() const override;
  std::vector<std::shared_ptr<VXSessionDetailData>> rowsGivingWayTo(
      const std::shared_ptr<VXSessionDetailData>& chooser) override;
  // Answers true for identifier 0 and false for 1, 2 and 3, whatever the row holds; the row
  // parameter is unnamed because it plays no part.
  bool opensPicker(std::int64_t identifier,
                   const std::shared_ptr<VXSessionDetailData>&) const override {
    return identifier == kWeatherSection;
  }
  bool reportsChanges() const override { return true; }
};

void VXRegisterSessionDetailAdditionalInfoPage();
