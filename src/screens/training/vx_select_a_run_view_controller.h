#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/cache.h"
#include "platform/foundation/date_formatter.h"
#include "platform/graphics/image.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_view_controller.h"

class VXDatabaseSession;
class VXHistoryCellDataModel;
class VXDistanceFormatter;
class VXDurationFormatter;
class VXEmptyTableViewController;
class VXPaceFormatter;
class VXRelativeDateFormatter;

// "Select an Activity": the user's own recorded sessions of at least 1000 m that have a track to
// race against (a duration, and a location trace here or on the server), newest first and grouped
// like the history, in the history's rows and bands; a tap hands the session to the ghost-run
// builder and goes back to the session setup.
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
  std::map<std::string, std::shared_ptr<VXHistoryCellDataModel>> cellDataModelCache;
  // The average pace of each session shown (seconds per metre), read with its row model.
  std::map<std::string, float> averagePaceCache;
  std::shared_ptr<VXEmptyTableViewController> emptyTableViewController;
  platform::DateFormatter sectionHeaderDateFormatter;
  std::shared_ptr<VXRelativeDateFormatter> sessionDateFormatter;
  platform::DateFormatter sessionTimeFormatter;
  std::shared_ptr<VXDurationFormatter> durationFormatter;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter;
  std::shared_ptr<VXPaceFormatter> paceFormatter;

 private:
  std::shared_ptr<VXHistoryCellDataModel> rowModel(
      const std::shared_ptr<VXDatabaseSession>& session);
  // The ids of the sessions whose track can be raced: a location trace here or on the server.
  static std::set<std::string> sessionsWithTrack();
  std::shared_ptr<const platform::graphics::Image> sportImage(std::int64_t sportType);
  std::int64_t filterType_ = 3;
};
