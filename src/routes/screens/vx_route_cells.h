#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/uikit/views/vx_small_views.h"

class VXStarRatingView;

// One route of a route list: its static map with a letter or check bubble, name, distance from
// the user, length, elevation gain and community rating.
class VXRouteCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "VXRouteCell";
  static void registerNib();

  using TableViewCell::TableViewCell;
  std::string className() const override { return "VXRouteCell"; }

  std::weak_ptr<platform::ui::ImageView> traceImageView;
  std::weak_ptr<platform::ui::Label> nameLabel;
  std::weak_ptr<platform::ui::Label> locationLabel;
  std::weak_ptr<platform::ui::Label> elevationLabel;
  std::weak_ptr<platform::ui::Label> elevationSeparator;
  std::weak_ptr<platform::ui::Label> distanceLabel;
  std::weak_ptr<platform::ui::ImageView> sportTypeImageView;
  std::weak_ptr<platform::ui::ImageView> elevationImageView;
  std::weak_ptr<VXStarRatingView> ratingView;
  std::weak_ptr<platform::ui::Label> bubbleLabel;
  std::weak_ptr<platform::ui::ImageView> bubbleImageView;

  void awakeFromNib() override;
  void styleUI();
  void layoutSubviews() override;
};

// The "Don't follow a route" row of the route chooser.
class VXNoRouteCell : public platform::ui::TableViewCell {
 public:
  VXNoRouteCell(platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
                std::string reuseIdentifier = {});
  std::string className() const override { return "VXNoRouteCell"; }
};

// The hairline of the route layouts, in the card border colour.
class VXRoutesHairline : public VXHairlineView {
 public:
  explicit VXRoutesHairline(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXRoutesHairline"; }
};
