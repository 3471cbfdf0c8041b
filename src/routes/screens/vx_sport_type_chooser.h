/*
 * Declares a view controller that is data source and delegate of its own table, and the interface
 * through which it reports a choice. An owner sets delegate, and selectedSportType if a row is to
 * start out checked, before the view loads; later taps update the selection and call the delegate.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/lists/table_view.h"
#include "platform/ui/view_controller.h"

// Forward declarations are enough here: the blur view is held by shared_ptr, and the delegate
// interface takes the chooser by reference.
class VXBlurView;
class VXSportTypeChooser;

class SportTypeChooserDelegate {
 public:
  virtual ~SportTypeChooserDelegate() = default;
  virtual void sportTypeChooserSelectedSportTypeChangedTo(VXSportTypeChooser& chooser,
                                                          std::int64_t sportType) = 0;
};

// The sport-type list of the route search: "All types" (-1) and the sport types routes are
// made for, the chosen one with a green check.
class VXSportTypeChooser : public platform::ui::ViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "kVXSportTypeChooserTableViewCellIdentifier";
  static constexpr std::int64_t kAllSportTypes = -1;
  // The rows, in order.
  static const std::vector<std::int64_t>& routeSportTypes();

  VXSportTypeChooser() = default;
  std::string className() const override { return "VXSportTypeChooser"; }

  // Weak, so the chooser does not keep its listener alive; once the listener is gone, taps still
  // move the check and nobody is told.
  std::weak_ptr<SportTypeChooserDelegate> delegate;
  // Setting this from outside does not restyle cells already on screen; it takes effect when a
  // cell is next built.
  std::int64_t selectedSportType = kAllSportTypes;
  std::shared_ptr<platform::ui::TableView> tableView;
  std::vector<std::int64_t> sportTypes;
  // Empty until the chosen row's cell has been built or a row has been tapped.
  std::shared_ptr<platform::ui::TableViewCell> selectedCell;
  std::shared_ptr<VXBlurView> blurView;

  void viewDidLoad() override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  void selectCell(platform::ui::TableViewCell& cell);
  void unselectCell(platform::ui::TableViewCell& cell);
};
