/*
 * Declares the two kinds of row that the music picker screens show. Each kind has its own reuse
 * identifier, under which a controller registers a factory and later asks the table for a cell.
 * The controllers then write straight into the public labels and the cover view.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view_cell.h"

// A playlist or album row of the music picker: cover, name, song count and minutes. 80 points
// high.
class VXMusicPickerTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXMusicPickerTableViewCell";
  // The picker returns this as the height of each row, so a cell layout that needs more room has
  // to raise it here.
  static constexpr double kRowHeight = 80;

  explicit VXMusicPickerTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXMusicPickerTableViewCell"; }
  void awakeFromNib();
  void layoutSubviews() override;
  void prepareForReuse() override;

  std::shared_ptr<platform::ui::ImageView> coverImageView;
  std::shared_ptr<platform::ui::Label> nameLabel;
  std::shared_ptr<platform::ui::Label> songsCountLabel;
  std::shared_ptr<platform::ui::Label> durationLabel;
  std::shared_ptr<platform::ui::Label> songsDescriptionLabel;
  std::shared_ptr<platform::ui::Label> durationDescriptionLabel;
};

// A song row of the picker's song list: number, title and duration.
class VXMusicPickerDetailTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXMusicPickerDetailTableViewCell";

  explicit VXMusicPickerDetailTableViewCell(const std::string& reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXMusicPickerDetailTableViewCell"; }
  void awakeFromNib();
  void layoutSubviews() override;
  // The song list calls this for each row it fills, with false as well, so that a reused cell
  // drops an earlier selection.
  void setSelected(bool selected, bool animated) override;

  std::shared_ptr<platform::ui::Label> songTitleLabel;
  std::shared_ptr<platform::ui::Label> songDurationLabel;
  std::shared_ptr<platform::ui::Label> songNumberLabel;
};
