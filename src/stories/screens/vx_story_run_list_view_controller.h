/*
 * Shows the story catalogue as a table with one section and leads on to the tour and the detail
 * pages. The controller acts as data source and delegate of its own table, which it creates in
 * loadView. The opener configures it through openAsModal and the delegate, and the cancel button
 * reports back through that delegate. The storyboard has to be registered before a scene is
 * requested by name.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXStoryRunListViewController;

class VXStoryRunListViewControllerDelegate {
 public:
  virtual ~VXStoryRunListViewControllerDelegate() = default;
  // The empty body makes handling optional, but the list stays open unless the receiver closes it.
  virtual void storyRunListViewControllerDidPressCancelButton(VXStoryRunListViewController&) {}
};

// The entry screen of story running: one row per story of the catalogue. The intro tour shows
// on the first opening and from the info button; a row opens the story's detail pages.
class VXStoryRunListViewController : public VXKestravonBaseViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
 public:
  // Registration and each lookup, including the pager's lookup of its pages, go through this one
  // constant.
  static constexpr const char* kStoryboardName = "VXStoryRunStoryboard";
  static constexpr const char* kStoryboardIdentifier = "VXStoryRunListViewController";
  // A different string would show the tour again to users who have already seen it.
  static constexpr const char* kTourShownKey = "StoryRunTourAlreadyOpened";
  // Given to the table for each row, so no cell has to be measured. The cell's fallback height
  // repeats the number.
  static constexpr double kRowHeight = 187;

  VXStoryRunListViewController();
  ~VXStoryRunListViewController() override;
  std::string className() const override { return "VXStoryRunListViewController"; }

  // Stores that the tour has been shown.
  static void disableTour();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool isDrawerEnabled() const override { return true; }

  void showStoryRunInfo();
  void infoBarButtonPressed();
  void cancelButtonPressed();

  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;
  // Null until loadView has run.
  std::shared_ptr<platform::ui::TableView> tableView() const override { return table_; }

  // Set this before the view loads; viewDidLoad decides once whether a Cancel button is added.
  bool openAsModal = false;
  // Held weakly, so the opener has to keep the delegate alive itself.
  std::weak_ptr<VXStoryRunListViewControllerDelegate> delegate;
  // Also 0 before a row has been selected, so 0 alone does not prove that the first row was
  // chosen.
  size_t selectedIndex() const { return selectedIndex_; }
  // False until viewDidLoad has looked up the stored key, and false again once the tour has been
  // requested.
  bool shouldShowTour() const { return shouldShowTour_; }

 private:
  std::shared_ptr<platform::ui::TableView> table_;
  size_t selectedIndex_ = 0;
  bool shouldShowTour_ = false;
};

// Registers the storyboard "VXStoryRunStoryboard" with its scenes (once).
void registerStoryRunStoryboard();
