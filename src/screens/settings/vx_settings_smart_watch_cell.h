#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view_cell.h"

// A watch's picture and what it does for the app, at the top of its section.
class VXSettingsSmartWatchCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "VXSettingsSmartWatchCell";
  static constexpr double kHeight = 88;
  explicit VXSettingsSmartWatchCell(std::string reuseIdentifier = kNibName);
  std::string className() const override { return "VXSettingsSmartWatchCell"; }
  static void registerNib();

  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> descriptionLabel;

  void awakeFromNib() override;
  void initVXSettingsSmartWatchCell();

 private:
  bool styled_ = false;
};
