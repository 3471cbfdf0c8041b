#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/cache.h"
#include "platform/foundation/date_formatter.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/uikit/controllers/vx_view_controller.h"

class VXDatabaseSession;
class VXDistanceFormatter;
class VXDurationFormatter;
class VXEmptyTableViewController;
class VXPaceFormatter;
class VXRelativeDateFormatter;

// One past session as a row of the ghost-run list: the values the session history shows.
struct VXSelectARunRowModel {
  std::int32_t duration = 0;  // milliseconds
  float distance = 0;         // metres
  std::int64_t startUnixTimestamp = 0;
  std::int64_t endUnixTimestamp = 0;
  std::int64_t sportType = 0;
  float avgPace = 0;  // seconds per metre
};

// The row: the history row's outlets (date, duration, distance with its caption, sport icon)
// and the average pace as additional info.
class VXSelectARunCell : public platform::ui::TableViewCell {
 public:
  explicit VXSelectARunCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = "SelectARunCellIdentifier");
  std::string className() const override { return "VXSelectARunCell"; }
  void setAdditionalInfo(const std::string& text);
  void layoutSubviews() override;
  std::weak_ptr<platform::ui::Label> dateLabel, durationValueLabel, distanceValueLabel,
      distanceDescriptionLabel, additionalInfoLabel;
  std::weak_ptr<platform::ui::ImageView> sportTypeImageView;
};

// The section header: date on the left, number of sessions on the right, a line below.
class VXSelectARunHeaderView : public platform::ui::TableViewHeaderFooterView {
 public:
  static constexpr const char* kReuseIdentifier = "VXSelectARunHeaderView";
  explicit VXSelectARunHeaderView(std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXSelectARunHeaderView"; }
  std::shared_ptr<platform::ui::Label> dateTimeLabel, nrOfSessionsLabel;
  std::shared_ptr<platform::ui::View> bottomHairLine;
};

// "Select an Activity": the user's own recorded sessions of at least 1000 m, newest first and
// grouped like the history; a tap hands the session to the ghost-run builder and goes back to
// the session setup.
class VXSelectARunViewController : public VXViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kNibName = "VXSelectARunViewController";
  static constexpr double kRowHeight = 82;
  static constexpr double kHeaderHeight = 35;
  static constexpr float kMinimumDistance = 1000;
  static void registerNib();

  VXSelectARunViewController();
  ~VXSelectARunViewController() override;
  std::string className() const override { return "VXSelectARunViewController"; }
  void viewDidLoad() override;

  void loadSessions();
  void recalculateSections();
  std::optional<std::string> headerSessionsStringForSection(int section) const;
  std::optional<std::string> headerDateStringForSection(int section) const;
  void showEmptyTableViewController(bool show);

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return kHeaderHeight;
  }
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }

  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::View> noSessionContainerView;
  std::vector<std::shared_ptr<VXDatabaseSession>> sessions;
  std::vector<std::vector<std::shared_ptr<VXDatabaseSession>>> sectionList;
  std::map<std::int64_t, std::shared_ptr<const platform::graphics::Image>> cellImagesCache;
  std::map<std::string, VXSelectARunRowModel> cellDataModelCache;
  std::shared_ptr<VXEmptyTableViewController> emptyTableViewController;
  platform::DateFormatter sectionHeaderDateFormatter;
  std::shared_ptr<VXRelativeDateFormatter> sessionDateFormatter;
  platform::DateFormatter sessionTimeFormatter;
  std::shared_ptr<VXDurationFormatter> durationFormatter;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter;
  std::shared_ptr<VXPaceFormatter> paceFormatter;

 private:
  const VXSelectARunRowModel& rowModel(const std::shared_ptr<VXDatabaseSession>& session);
  std::shared_ptr<const platform::graphics::Image> sportImage(std::int64_t sportType);
  std::int64_t filterType_ = 3;
};
