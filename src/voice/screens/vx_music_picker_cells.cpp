/*
 * Builds the two kinds of table row for picking music: one with a cover, a name and a line of
 * counts, the other with a number, a title and a duration. Each constructor creates its labels and
 * then calls awakeFromNib itself, which needs them to exist before it applies the style sheet's
 * fonts. Frames are computed by hand in layoutSubviews from the content view's bounds.
 */
#include "src/voice/screens/vx_music_picker_cells.h"

#include "src/uikit/stylesheet/vx_style_sheet.h"

namespace {

std::shared_ptr<platform::ui::Label> addLabel(platform::ui::View& parent) {
  auto label = std::make_shared<platform::ui::Label>();
  parent.addSubview(label);
  return label;
}

}  // namespace

VXMusicPickerTableViewCell::VXMusicPickerTableViewCell(const std::string& reuseIdentifier)
    : platform::ui::TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  auto& content = *contentView();
  coverImageView = std::make_shared<platform::ui::ImageView>();
  content.addSubview(coverImageView);
  nameLabel = addLabel(content);
  songsCountLabel = addLabel(content);
  songsDescriptionLabel = addLabel(content);
  durationLabel = addLabel(content);
  durationDescriptionLabel = addLabel(content);
  awakeFromNib();
}

void VXMusicPickerTableViewCell::awakeFromNib() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  setStyleSheetFont(*nameLabel, sheet->tableCellLabelFont());
  for (const auto& label :
       {songsCountLabel, durationLabel, songsDescriptionLabel, durationDescriptionLabel})
    setStyleSheetFont(*label, sheet->tableCellSublineFont());
}

void VXMusicPickerTableViewCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const auto bounds = contentView()->bounds();
  coverImageView->setFrame({12, 8, 64, 64});
  const double x = 88;
  // Clamped so that a very narrow row gives width 0, not a negative one. A content width of 320
  // leaves 320 - 88 - 12 = 220.
  const double width = std::max(0.0, bounds.size.width - x - 12);
  nameLabel->setFrame({x, 14, width, 22});
  songsCountLabel->sizeToFit();
  songsDescriptionLabel->sizeToFit();
  durationLabel->sizeToFit();
  durationDescriptionLabel->sizeToFit();
  double left = x;
  // Places the labels one after another by their fitted widths, with a gap of 16 after the songs
  // description and 4 elsewhere. Widths of 20, 40 and 30 put the four labels at 88, 112, 168 and
  // 202.
  for (const auto& label :
       {songsCountLabel, songsDescriptionLabel, durationLabel, durationDescriptionLabel}) {
    auto frame = label->frame();
    label->setFrame({left, 44, frame.size.width, 18});
    left += frame.size.width + (label == songsDescriptionLabel ? 16 : 4);
  }
}

void VXMusicPickerTableViewCell::prepareForReuse() {
  platform::ui::TableViewCell::prepareForReuse();
  // Counts of another row must not show while this row's are worked out.
  nameLabel->setText("");
  songsCountLabel->setText("");
  durationLabel->setText("");
  coverImageView->setImage(nullptr);
}

VXMusicPickerDetailTableViewCell::VXMusicPickerDetailTableViewCell(
    const std::string& reuseIdentifier)
    : platform::ui::TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  auto& content = *contentView();
  songNumberLabel = addLabel(content);
  songTitleLabel = addLabel(content);
  songDurationLabel = addLabel(content);
  awakeFromNib();
}

void VXMusicPickerDetailTableViewCell::awakeFromNib() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  setStyleSheetFont(*songNumberLabel, sheet->fontH2());
  setStyleSheetFont(*songTitleLabel, sheet->fontH2());
  setStyleSheetFont(*songDurationLabel, sheet->fontBodyText());
  songDurationLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
}

// The number and duration columns have fixed widths and the title takes the rest. At width 320 the
// title spans 44 to 240 and the duration 248 to 308, leaving a gap of 8.
void VXMusicPickerDetailTableViewCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const auto bounds = contentView()->bounds();
  const double h = bounds.size.height;
  songNumberLabel->setFrame({12, 0, 28, h});
  songDurationLabel->setFrame({bounds.size.width - 72, 0, 60, h});
  songTitleLabel->setFrame({44, 0, std::max(0.0, bounds.size.width - 44 - 80), h});
}

void VXMusicPickerDetailTableViewCell::setSelected(bool selected, bool animated) {
  platform::ui::TableViewCell::setSelected(selected, animated);
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (selected) {
    if (auto tint = sheet->tintColor())
      songTitleLabel->setTextColor(*tint);
  } else {
    // Deselecting applies the title's style again to undo the tint. Without a tint colour in the
    // sheet, selecting leaves the title as it was.
    setStyleSheetFont(*songTitleLabel, sheet->fontH2());
  }
}
