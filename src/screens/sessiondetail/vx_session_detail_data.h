#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/text.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/collection_view.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_small_views.h"

// One row of a session detail list. Pages change the value and the selection in
// place and reload the item.
class VXSessionDetailData : public platform::Object {
 public:
  std::string className() const override { return "VXSessionDetailData"; }

  std::optional<std::string> descriptionImageName;
  std::optional<std::string> descriptionString;
  std::optional<std::string> valueString;
  std::optional<std::string> valueImageName;
  // -1: no option selected.
  long selectedOption = -1;
  // Per option: the unselected image name, then the selected one.
  std::vector<std::array<std::string, 2>> optionImageNames;

  static std::shared_ptr<VXSessionDetailData> initWithValueString(std::string value);
  static std::shared_ptr<VXSessionDetailData> initWithValueImageName(std::string valueImage);
  static std::shared_ptr<VXSessionDetailData> initWithValueString(std::string value,
                                                                  std::string valueImage);
  static std::shared_ptr<VXSessionDetailData> initWithDescriptionString(std::string description,
                                                                        std::string value);
  static std::shared_ptr<VXSessionDetailData> initWithDescriptionStringValueImageName(
      std::string description,
      std::string value,
      std::string valueImage);
  static std::shared_ptr<VXSessionDetailData> initWithDescriptionStringDescriptionImageName(
      std::string description,
      std::string value,
      std::string descriptionImage);
  static std::shared_ptr<VXSessionDetailData> initWithDescriptionString(
      std::string description,
      std::string value,
      std::string descriptionImage,
      std::string valueImage);
  static std::shared_ptr<VXSessionDetailData> initWithOptionImageNames(
      std::vector<std::array<std::string, 2>> options,
      long selectedOption);
};

// A value with its unit ("12.34 km"): the part before the first space in the
// value font, the space and everything after it in the unit font. Without a space
// the whole text is the value.
platform::graphics::AttributedString valueWithUnitAttributedText(
    const std::string& text,
    const platform::graphics::Font& valueFont,
    const platform::graphics::Font& unitFont);
// Shows the text in the label that way: plain text in the value font (and its
// colour) without a space, else the split attributed text.
void setValueWithUnitText(platform::ui::Label& label,
                          const std::string& text,
                          const std::optional<VXStyleSheetFont>& valueFont,
                          const std::optional<VXStyleSheetFont>& unitFont);

// A headline value with its caption; the separator runs along the right edge.
class VXSmallDataCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXSmallDataCollectionViewCell";
  VXSmallDataCollectionViewCell() = default;
  std::string className() const override { return kNibName; }

  std::weak_ptr<platform::ui::Label> valueLabel;
  std::weak_ptr<platform::ui::Label> unitLabel;
  std::weak_ptr<platform::ui::Label> descriptionLabel;
  std::weak_ptr<VXHairlineView> separatorView;

  void prepareForReuse() override;
  // The row's value and caption in the detail fonts; no separator after the
  // last item of a section.
  void fillWithData(const VXSessionDetailData& data, bool lastInSection);
};

// A list row: icon, caption, and the value at the right; separator at the bottom.
class VXDataRowCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXDataRowCollectionViewCell";
  VXDataRowCollectionViewCell() = default;
  std::string className() const override { return kNibName; }

  std::weak_ptr<platform::ui::Label> valueLabel;
  std::weak_ptr<platform::ui::Label> descriptionLabel;
  std::weak_ptr<VXHairlineView> separatorView;
  std::weak_ptr<platform::ui::ImageView> imageView;

  void prepareForReuse() override;
  void fillWithData(const VXSessionDetailData& data, bool lastInSection);
  void layoutSubviews() override;
};

// Registers the nibs of this library's cells (once).
void VXRegisterSessionDetailNibs();
