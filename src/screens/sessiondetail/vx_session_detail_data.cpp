/*
 * Supplies the rows of the session detail lists and the two cells that show them. A page makes
 * rows through the factories, registers the nibs, dequeues a cell and calls fillWithData, which
 * copies the row's text, icon and fonts into the cell. The cells keep no pointer to the row, so a
 * changed row shows up after its item is filled again. The value-and-unit helpers split one string
 * into two fonts for the headline cell.
 */
#include "src/screens/sessiondetail/vx_session_detail_data.h"

#include "platform/ui/nib_registry.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_session_detail_style.h"
#include "src/screens/sessiondetail/vx_visual_option_view.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::AttributedString;
using platform::graphics::Font;
using platform::graphics::TextAttributes;
using platform::ui::LayoutAttribute;
using platform::ui::NibContents;
using platform::ui::View;

// The model.

std::shared_ptr<VXSessionDetailData> VXSessionDetailData::initWithValueString(std::string value) {
  // Fields that a factory does not set stay empty optionals, which the cells show as blank text or
  // no icon.
  auto data = std::make_shared<VXSessionDetailData>();
  data->valueString = std::move(value);
  return data;
}

std::shared_ptr<VXSessionDetailData> VXSessionDetailData::initWithValueImageName(
    std::string valueImage) {
  auto data = std::make_shared<VXSessionDetailData>();
  data->valueImageName = std::move(valueImage);
  return data;
}

// The longer factories build on the shorter ones and add one field each, so a change to a short
// one reaches them all along the chain.
std::shared_ptr<VXSessionDetailData> VXSessionDetailData::initWithValueString(
    std::string value,
    std::string valueImage) {
  auto data = initWithValueString(std::move(value));
  data->valueImageName = std::move(valueImage);
  return data;
}

std::shared_ptr<VXSessionDetailData> VXSessionDetailData::initWithDescriptionString(
    std::string description,
    std::string value) {
  auto data = initWithValueString(std::move(value));
  data->descriptionString = std::move(description);
  return data;
}

// This factory and the next both take three strings, so overloading could not tell them apart; the
// name says which image the last argument is.
std::shared_ptr<VXSessionDetailData> VXSessionDetailData::initWithDescriptionStringValueImageName(
    std::string description,
    std::string value,
    std::string valueImage) {
  auto data = initWithDescriptionString(std::move(description), std::move(value));
  data->valueImageName = std::move(valueImage);
  return data;
}

std::shared_ptr<VXSessionDetailData>
VXSessionDetailData::initWithDescriptionStringDescriptionImageName(std::string description,
                                                                   std::string value,
                                                                   std::string descriptionImage) {
  auto data = initWithDescriptionString(std::move(description), std::move(value));
  data->descriptionImageName = std::move(descriptionImage);
  return data;
}

// Mind the argument order: the description image comes before the value image, and swapped strings
// would still compile.
std::shared_ptr<VXSessionDetailData> VXSessionDetailData::initWithDescriptionString(
    std::string description,
    std::string value,
    std::string descriptionImage,
    std::string valueImage) {
  auto data = initWithDescriptionStringDescriptionImageName(
      std::move(description), std::move(value), std::move(descriptionImage));
  data->valueImageName = std::move(valueImage);
  return data;
}

std::shared_ptr<VXSessionDetailData> VXSessionDetailData::initWithOptionImageNames(
    std::vector<std::array<std::string, 2>> options,
    long selectedOption) {
  auto data = std::make_shared<VXSessionDetailData>();
  data->optionImageNames = std::move(options);
  data->selectedOption = selectedOption;
  return data;
}

// The value text.

AttributedString valueWithUnitAttributedText(const std::string& text,
                                             const Font& valueFont,
                                             const Font& unitFont) {
  AttributedString out(text);
  // For "12.34 km" the space is at index 5, so the value font covers 5 characters from 0 and the
  // unit font covers 3 characters from 5.
  const size_t space = text.find(' ');
  TextAttributes value;
  value.font = valueFont;
  // Without a space, npos is larger than any length, so the minimum becomes the whole text.
  out.addAttributes(0, std::min(space, text.size()), value);
  if (space != std::string::npos) {
    TextAttributes unit;
    unit.font = unitFont;
    out.addAttributes(space, text.size() - space, unit);
  }
  return out;
}

void setValueWithUnitText(platform::ui::Label& label,
                          const std::string& text,
                          const std::optional<VXStyleSheetFont>& valueFont,
                          const std::optional<VXStyleSheetFont>& unitFont) {
  setStyleSheetFont(label, valueFont);
  // Both fonts are dereferenced below, so a missing one leads to plain text, just as a missing
  // space does.
  if (text.find(' ') == std::string::npos || !valueFont || !unitFont) {
    label.setText(text);
    return;
  }
  label.setAttributedText(valueWithUnitAttributedText(text, valueFont->font(), unitFont->font()));
}

// The cells.

namespace {

// Turns off the autoresizing translation so that constraints alone place the view, and adds it to
// the parent at once, because constraints between the two need them in one view tree.
template <typename V>
std::shared_ptr<V> detailCellSubview(View& parent, std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(view);
  return view;
}

// Sets the hidden flag in both directions on each fill, since a recycled cell may come from
// another place in its section.
void styleDetailSeparator(VXHairlineView& separator, bool lastInSection) {
  separator.setBackgroundColor(VXStyleSheet::globalStyleSheet()->tableCellSeparatorColor());
  separator.setHidden(lastInSection);
}

NibContents buildSmallDataCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXSmallDataCollectionViewCell>();
  auto& c = *cell->contentView();
  auto value = detailCellSubview(c, std::make_shared<platform::ui::Label>());
  value->setTextAlignment(platform::ui::TextAlignment::Center);
  // The cells of this section share the grid's width, so long values may shrink to half their font
  // size and captions to 0.7 of theirs.
  value->setAdjustsFontSizeToFitWidth(true);
  value->setMinimumScaleFactor(0.5);
  auto unit = detailCellSubview(c, std::make_shared<platform::ui::Label>());
  auto caption = detailCellSubview(c, std::make_shared<platform::ui::Label>());
  caption->setTextAlignment(platform::ui::TextAlignment::Center);
  caption->setAdjustsFontSizeToFitWidth(true);
  caption->setMinimumScaleFactor(0.7);
  auto separator = detailCellSubview(c, std::make_shared<VXHairlineView>());
  // The value's lower edge lies 6 points under the cell's centre and the caption starts 2 points
  // below that: in a 56-point cell these are 34 and 36. Pins for the far edges name the content
  // view first, so their insets are written as positive distances.
  platform::ui::addConstraints(
      c, {vxPin(value.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 6),
          vxPin(&c, LayoutAttribute::Trailing, value.get(), LayoutAttribute::Trailing, 6),
          vxPin(value.get(), LayoutAttribute::Bottom, &c, LayoutAttribute::CenterY, 6),
          vxPin(unit.get(), LayoutAttribute::Leading, value.get(), LayoutAttribute::Trailing),
          vxPin(unit.get(), LayoutAttribute::Bottom, value.get(), LayoutAttribute::Bottom),
          vxPin(caption.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 6),
          vxPin(&c, LayoutAttribute::Trailing, caption.get(), LayoutAttribute::Trailing, 6),
          vxPin(caption.get(), LayoutAttribute::Top, value.get(), LayoutAttribute::Bottom, 2),
          vxPin(&c, LayoutAttribute::Trailing, separator.get(), LayoutAttribute::Trailing),
          vxFixed(separator.get(), LayoutAttribute::Width, 1),
          vxPin(separator.get(), LayoutAttribute::Top, &c, LayoutAttribute::Top, 12),
          vxPin(&c, LayoutAttribute::Bottom, separator.get(), LayoutAttribute::Bottom, 12)});
  // The cell's fields are weak, so they do not keep the labels alive; the view tree does that once
  // the local pointers are gone.
  cell->valueLabel = value;
  cell->unitLabel = unit;
  cell->descriptionLabel = caption;
  cell->separatorView = separator;
  NibContents contents;
  contents.view = cell;
  // The outlet names match the cell's fields, so the same views can be looked up by name in the
  // loaded contents.
  contents.outlets = {{"valueLabel", value},
                      {"unitLabel", unit},
                      {"descriptionLabel", caption},
                      {"separatorView", separator}};
  return contents;
}

NibContents buildDataRowCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXDataRowCollectionViewCell>();
  auto& c = *cell->contentView();
  auto icon = detailCellSubview(c, std::make_shared<platform::ui::ImageView>());
  // Centre mode draws the icon at its own size in the 20-point box instead of stretching it.
  icon->setContentMode(platform::ui::ContentMode::Center);
  auto caption = detailCellSubview(c, std::make_shared<platform::ui::Label>());
  auto value = detailCellSubview(c, std::make_shared<platform::ui::Label>());
  value->setTextAlignment(platform::ui::TextAlignment::Right);
  auto separator = detailCellSubview(c, std::make_shared<VXHairlineView>());
  // The caption starts at 45, the sum of the 15-point margin, the 20-point icon and the 10-point
  // gap. The separator begins at 15 too, in line with the icon, but runs to the right edge.
  platform::ui::addConstraints(
      c, {vxPin(icon.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 15),
          vxPin(icon.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
          vxFixed(icon.get(), LayoutAttribute::Width, 20),
          vxFixed(icon.get(), LayoutAttribute::Height, 20),
          vxPin(caption.get(), LayoutAttribute::Leading, icon.get(), LayoutAttribute::Trailing, 10),
          vxPin(caption.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
          vxPin(&c, LayoutAttribute::Trailing, value.get(), LayoutAttribute::Trailing, 15),
          vxPin(value.get(), LayoutAttribute::CenterY, &c, LayoutAttribute::CenterY),
          vxPin(separator.get(), LayoutAttribute::Leading, &c, LayoutAttribute::Leading, 15),
          vxPin(&c, LayoutAttribute::Trailing, separator.get(), LayoutAttribute::Trailing),
          vxPin(&c, LayoutAttribute::Bottom, separator.get(), LayoutAttribute::Bottom),
          vxFixed(separator.get(), LayoutAttribute::Height, 1)});
  cell->valueLabel = value;
  cell->descriptionLabel = caption;
  cell->separatorView = separator;
  cell->imageView = icon;
  NibContents contents;
  contents.view = cell;
  contents.outlets = {{"valueLabel", value},
                      {"descriptionLabel", caption},
                      {"separatorView", separator},
                      {"imageView", icon}};
  return contents;
}

}  // namespace

// Clears what the last row left behind, so nothing of it can show before fillWithData runs; each
// weak outlet is checked because it may have expired.
void VXSmallDataCollectionViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  if (auto s = separatorView.lock())
    s->setHidden(false);
  for (auto& label : {valueLabel.lock(), descriptionLabel.lock(), unitLabel.lock()})
    if (label)
      label->setText("");
}

void VXSmallDataCollectionViewCell::fillWithData(const VXSessionDetailData& data,
                                                 bool lastInSection) {
  // This sheet can be null. The fonts then become empty optionals, and setValueWithUnitText falls
  // back to plain text.
  auto sheet = sessionDetailStyleSheet();
  if (auto s = separatorView.lock())
    styleDetailSeparator(*s, lastInSection);
  if (auto value = valueLabel.lock())
    setValueWithUnitText(*value, data.valueString.value_or(""),
                         sheet ? sheet->sessionDetailTopValueFont() : std::nullopt,
                         sheet ? sheet->sessionDetailTopUnitFont() : std::nullopt);
  if (auto caption = descriptionLabel.lock()) {
    setStyleSheetFont(*caption, VXStyleSheet::globalStyleSheet()->fontSubline());
    caption->setText(data.descriptionString.value_or(""));
  }
}

void VXDataRowCollectionViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  if (auto s = separatorView.lock())
    s->setHidden(false);
  for (auto& label : {valueLabel.lock(), descriptionLabel.lock()})
    if (label)
      label->setText("");
  if (auto icon = imageView.lock())
    icon->setImage(nullptr);
}

void VXDataRowCollectionViewCell::fillWithData(const VXSessionDetailData& data,
                                               bool lastInSection) {
  auto common = VXStyleSheet::globalStyleSheet();
  auto sheet = sessionDetailStyleSheet();
  if (auto s = separatorView.lock())
    styleDetailSeparator(*s, lastInSection);
  if (auto icon = imageView.lock()) {
    // A row without an icon name must clear the image, or a cell filled twice would keep the
    // earlier row's icon.
    if (data.descriptionImageName)
      setImageNamed(*icon, *data.descriptionImageName,
                    common->colorGreyDark().value_or(platform::graphics::Color::grayColor()));
    else
      icon->setImage(nullptr);
  }
  if (auto caption = descriptionLabel.lock()) {
    setStyleSheetFont(*caption, common->tableValueFont());
    caption->setText(data.descriptionString.value_or(""));
  }
  if (auto value = valueLabel.lock()) {
    // Takes the whole value in a single font: unlike the headline cell, a list row does not set
    // its unit apart.
    setStyleSheetFont(*value, sheet ? sheet->sessionDetailListValueFont() : std::nullopt);
    value->setText(data.valueString.value_or(""));
  }
}

// The constraints hang on the content view, so it has to match the cell's current bounds for the
// right-aligned value and the separator to reach the edge. The comparison avoids setting an equal
// frame again during layout.
void VXDataRowCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  if (contentView()->frame() != bounds())
    contentView()->setFrame(bounds());
}

// Pages can call this on each load, because hasNib skips the two cells registered here when their
// names are already known. It has to run before a collection view dequeues these cells by nib
// name.
void VXRegisterSessionDetailNibs() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXSmallDataCollectionViewCell::kNibName))
    registry.registerNib(VXSmallDataCollectionViewCell::kNibName, buildSmallDataCell);
  if (!registry.hasNib(VXDataRowCollectionViewCell::kNibName))
    registry.registerNib(VXDataRowCollectionViewCell::kNibName, buildDataRowCell);
  VXRegisterAnnotationCellNibs();
  VXRegisterAfterSessionCellNibs();
  VXRegisterVisualOptionNibs();
}
