#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/uikit/views/vx_small_views.h"

class VXDatabaseSession;

// What a history row needs of a session, read once.
class VXHistoryCellDataModel : public platform::Object {
 public:
  // nullptr for no session.
  static std::shared_ptr<VXHistoryCellDataModel> initWithDatabaseSession(
      const std::shared_ptr<VXDatabaseSession>& session);

  std::int64_t duration = 0;  // ms
  float distance = 0;
  std::int64_t startUnixTimestamp = 0;
  std::int64_t endUnixTimestamp = 0;
  std::int32_t calories = 0;
  std::int64_t sportType = 0;
  bool manuallyEntered = false;
  bool hasRoute = false;
  bool hasGeoImages = false;
  std::int64_t feeling = 0;
  std::int64_t surface = 0;
  std::int64_t weather = 0;
  std::int64_t workoutType = -1;
  bool hasTrainingPlanWorkout = false;
};

// The icons of a row, in strip order (first rightmost), by image name.
std::vector<std::string> VXHistoryRowIconNames(const VXHistoryCellDataModel& model);

// One history row: sport image, date, duration and distance (or calories), icon strip.
class VXHistoryTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "VXHistoryTableViewCell";
  VXHistoryTableViewCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = {});
  std::string className() const override { return "VXHistoryTableViewCell"; }

  void awakeFromNib() override;
  void prepareForReuse() override;
  void layoutSubviews() override;

  const std::vector<std::shared_ptr<const platform::graphics::Image>>& iconsViewDataSource() const {
    return icons_;
  }
  void setIconsViewDataSource(std::vector<std::shared_ptr<const platform::graphics::Image>> icons);
  void addIconToIconContainerView(std::shared_ptr<const platform::graphics::Image> image);
  const std::optional<std::string>& additionalInfo() const { return additionalInfo_; }
  void setAdditionalInfo(std::optional<std::string> text);

  std::weak_ptr<platform::ui::View> firstVerticalSeparator, secondVerticalSeparator,
      horizontalSeparator;
  std::weak_ptr<platform::ui::Label> dateLabel, distanceValueLabel, distanceDescriptionLabel,
      durationValueLabel, durationDescriptionLabel;
  std::weak_ptr<platform::ui::View> iconContainerView;
  std::weak_ptr<platform::ui::ImageView> sportTypeImageView;
  platform::graphics::Size iconSize{15, 15};
  double iconSpacing = 5;

 private:
  void updateIconContainerView();
  std::vector<std::shared_ptr<const platform::graphics::Image>> icons_;
  std::optional<std::string> additionalInfo_;
  platform::graphics::Size stripSize_;
};

void VXRegisterHistoryCellNibs();

class VXHistorySegmentView;

class VXHistorySegmentViewDelegate {
 public:
  virtual ~VXHistorySegmentViewDelegate() = default;
  virtual void historySegmentViewSelectIndex(VXHistorySegmentView& view, int index) = 0;
};

// The four period buttons of the history filter; every tap is reported, also a repeated one.
class VXHistorySegmentView : public platform::ui::View {
 public:
  static constexpr const char* kNibName = "VXHistorySegmentView";
  explicit VXHistorySegmentView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXHistorySegmentView"; }
  // Loads the content; call once the view is owned by a shared pointer.
  void initializeUI();

  int selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int index);
  void segmentedButtonSelected(platform::ui::Button& button);
  void setTextColor(const platform::graphics::Color& c);
  void setHighlightedTextColor(const platform::graphics::Color& c);
  void setSelectedTextColor(const platform::graphics::Color& c);
  void setSelectedColor(const platform::graphics::Color& c);
  void setSeparatorColor(const platform::graphics::Color& c);
  std::optional<platform::graphics::Color> selectedColor() const { return selectedColor_; }
  void setDelegate(std::weak_ptr<VXHistorySegmentViewDelegate> d) { delegate_ = std::move(d); }
  // Tags 1 to 4; nullptr for another tag.
  std::shared_ptr<platform::ui::Button> buttonWithTag(int tag) const;
  void layoutSubviews() override;

  std::weak_ptr<platform::ui::View> contentView;
  std::weak_ptr<VXHairlineView> firstSeparatorView, secondSeparatorView, thirdSeparatorView;
  std::weak_ptr<platform::ui::Button> firstSegmentButton, secondSegmentButton, thirdSegmentButton,
      fouthSegmentButton;

 private:
  void setTitleColor(const platform::graphics::Color& c, unsigned state);
  int selectedIndex_ = 0;
  std::optional<platform::graphics::Color> textColor_;
  std::optional<platform::graphics::Color> highlightedTextColor_;
  std::optional<platform::graphics::Color> selectedTextColor_;
  std::optional<platform::graphics::Color> selectedColor_;
  std::optional<platform::graphics::Color> separatorColor_;
  std::weak_ptr<VXHistorySegmentViewDelegate> delegate_;
  std::shared_ptr<platform::ui::View> content_;
};

// The band between two sections of a session list: date on the left, count on the right.
class VXHistoryFooterView : public platform::ui::TableViewHeaderFooterView {
 public:
  static std::string reuseIdentifier() { return "VXHistoryFooterViewReuseIdentifier"; }
  explicit VXHistoryFooterView(std::string reuseIdentifier = {});
  std::string className() const override { return "VXHistoryFooterView"; }

  std::shared_ptr<platform::ui::Label> dateTimeLabel;
  std::shared_ptr<platform::ui::Label> nrOfSessionsLabel;
  std::shared_ptr<VXHairlineView> bottomHairLine;
  // Both hosts lay the band out alike: the list's width and the band's height.
  void layoutForWidth(double width, double height);

 private:
  void inititalize();
};
