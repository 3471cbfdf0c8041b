/*
 * Builds the watch description cell in code and registers that builder under the cell's nib name,
 * so a table can dequeue it like a cell loaded from a nib. The builder lays out a picture and a
 * text label and hands both out as outlets. Colours and font follow in awakeFromNib, which needs
 * the label outlet to be set by then.
 */
#include "src/screens/settings/vx_settings_smart_watch_cell.h"

#include "platform/ui/nib_registry.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Rect;

namespace {

constexpr double kWatchCellImageSize = 64;

}  // namespace

VXSettingsSmartWatchCell::VXSettingsSmartWatchCell(std::string reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void VXSettingsSmartWatchCell::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  // Each screen that uses the cell may call this again; a name already known is left alone.
  if (registry.hasNib(kNibName))
    return;
  registry.registerNib(kNibName, [](const std::shared_ptr<platform::Object>&) {
    auto cell = std::make_shared<VXSettingsSmartWatchCell>();
    cell->setFrame(Rect(0, 0, 320, VXSettingsSmartWatchCell::kHeight));
    auto content = cell->contentView();
    // Centres the picture vertically: (88 - 64) / 2 leaves 12 above and below.
    const double top = (VXSettingsSmartWatchCell::kHeight - kWatchCellImageSize) / 2;
    auto image = std::make_shared<platform::ui::ImageView>(
        Rect(12, top, kWatchCellImageSize, kWatchCellImageSize));
    image->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    // The label starts at 12 + 64 + 12 = 88 and is 320 - 88 - 12 = 220 wide; the flexible width
    // lets it grow with wider tables.
    const double labelX = 12 + kWatchCellImageSize + 12;
    auto label = std::make_shared<platform::ui::Label>(
        Rect(labelX, 8, 320 - labelX - 12, VXSettingsSmartWatchCell::kHeight - 16));
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::graphics::LineBreakMode::WordWrap);
    label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    content->addSubview(image);
    content->addSubview(label);
    // The cell's outlets are weak, so the views live on through the view tree, not through these
    // members.
    cell->iconImageView = image;
    cell->descriptionLabel = label;
    platform::ui::NibContents contents;
    contents.view = cell;
    contents.outlets["iconImageView"] = image;
    contents.outlets["descriptionLabel"] = label;
    return contents;
  });
}

void VXSettingsSmartWatchCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  initVXSettingsSmartWatchCell();
}

void VXSettingsSmartWatchCell::initVXSettingsSmartWatchCell() {
  // Styling is applied once per cell, however often this is called.
  if (styled_)
    return;
  styled_ = true;
  auto sheet = VXStyleSheet::globalStyleSheet();
  contentView()->setBackgroundColor(platform::graphics::Color::clearColor());
  if (auto color = sheet->tableBgColor())
    setBackgroundColor(*color);
  if (auto label = descriptionLabel.lock())
    setStyleSheetFont(*label, sheet->fontH1());
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}
