#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

// The chooser's recent lists, in the Documents folder.
inline constexpr const char* kSportTypeChooserRecentPlist =
    "sportTypeChooserRecentlyUsedSportTypes.plist";
inline constexpr std::size_t kSportTypeChooserRecentLimit = 5;

// The sport type's icon tinted with the colour; nullptr without one.
std::shared_ptr<const platform::graphics::Image> activitySportTypeImage(
    std::int64_t sportType,
    const platform::graphics::Color& color);

// Recent sport types of one list, most recent first, as stored in the chooser's file.
class VXSportTypeRecentList {
 public:
  // The file key of a list of that type (0 outdoor, 1 indoor, other: all) and mode.
  static std::string keyForChooserType(std::int64_t chooserType, bool manual);
  // The list under the key; a damaged file, unknown or repeated ids and entries past the
  // fifth are dropped, so the answer is always clean.
  static std::vector<std::int64_t> load(const std::string& path, const std::string& key);
  // Moves the id to the front (the oldest beyond five leaves) and writes the file
  // atomically, keeping its other keys. Returns the new list; a failed write is logged.
  static std::vector<std::int64_t> store(const std::string& path,
                                         const std::string& key,
                                         std::int64_t sportType);
  static std::string defaultPath();
};

class VXSportTypeChooserCell : public platform::ui::TableViewCell {
 public:
  VXSportTypeChooserCell(platform::ui::TableViewCellStyle style, const std::string& identifier);
  std::string className() const override { return "VXSportTypeChooserCell"; }

  std::weak_ptr<platform::ui::ImageView> sportTypeImageView;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::ImageView> checkBoxImageView;

  void setSelected(bool selected, bool animated) override;
  void setNormalTextColor(platform::graphics::Color c);
  void setSelectedTextColor(platform::graphics::Color c);

 private:
  platform::graphics::Color normalTextColor_ = platform::graphics::Color::blackColor();
  platform::graphics::Color selectedTextColor_ = platform::graphics::Color::blackColor();
};

class VXSportTypeChooserTableViewController;

class VXSportTypeChooserTableViewControllerDelegate {
 public:
  virtual ~VXSportTypeChooserTableViewControllerDelegate() = default;
  virtual void sportTypeChooserTableViewControllerDidSelectSportType(
      VXSportTypeChooserTableViewController& controller,
      std::int64_t sportType) = 0;
};

// One list: the recent types of its kind above every type it offers.
class VXSportTypeChooserTableViewController : public VXKestravonBaseViewController,
                                              public platform::ui::TableViewDataSource,
                                              public platform::ui::TableViewDelegate {
 public:
  VXSportTypeChooserTableViewController();
  std::string className() const override { return "VXSportTypeChooserTableViewController"; }

  std::int64_t chooserType() const { return chooserType_; }
  void setChooserType(std::int64_t type) { chooserType_ = type; }
  bool usedForManualActivity() const { return usedForManualActivity_; }
  void setUsedForManualActivity(bool manual) { usedForManualActivity_ = manual; }
  void setDelegate(std::weak_ptr<VXSportTypeChooserTableViewControllerDelegate> d) {
    delegate_ = std::move(d);
  }
  const std::vector<std::int64_t>& recentlyUsedSportTypes() const { return recent_; }
  const std::vector<std::int64_t>& otherSportTypes() const { return other_; }
  std::shared_ptr<platform::ui::TableView> tableView() const override { return table_; }

  void setupTableViewDatasource();
  void sortOtherSportsArray();
  void loadRecentlyUsedSportTypesFromPlist();
  void storeRecentlyUsedSportType(std::int64_t sportType);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& p) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return 50.0;
  }
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 35.0;
  }
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                        const platform::ui::IndexPath& p) override;

 private:
  std::int64_t sportTypeAt(const platform::ui::IndexPath& p) const;

  std::int64_t chooserType_ = 0;
  bool usedForManualActivity_ = false;
  std::weak_ptr<VXSportTypeChooserTableViewControllerDelegate> delegate_;
  std::vector<std::int64_t> recent_;
  std::vector<std::int64_t> other_;
  std::shared_ptr<platform::ui::TableView> table_;
};

class VXSportTypeChooserViewController;

class VXSportTypeChooserViewControllerDelegate {
 public:
  virtual ~VXSportTypeChooserViewControllerDelegate() = default;
  virtual void sportTypeChooserViewControllerDidCloseWithSelectedSportType(
      VXSportTypeChooserViewController& chooser,
      std::int64_t sportType) = 0;
};

// Picks the sport type of the next session (one list of every type) or of a manual entry
// (an "Outdoor" and an "Indoor" tab). It reports the pick and leaves closing to its delegate.
class VXSportTypeChooserViewController : public VXKestravonBaseViewController,
                                         public VXSlidingTabViewControllerDelegate,
                                         public VXSportTypeChooserTableViewControllerDelegate {
 public:
  static void registerNibs();
  VXSportTypeChooserViewController();
  std::string className() const override { return "VXSportTypeChooserViewController"; }

  std::shared_ptr<VXSportTypeChooserViewControllerDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(std::weak_ptr<VXSportTypeChooserViewControllerDelegate> d) {
    delegate_ = std::move(d);
  }
  bool isUsedForManualActivity() const { return usedForManualActivity_; }
  void setUsedForManualActivity(bool manual);

  std::weak_ptr<platform::ui::View> slidingTabContainerView;
  std::shared_ptr<VXSlidingTabViewController> slidingTabViewController;
  std::shared_ptr<VXSportTypeChooserTableViewController> outdoorController, indoorController;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void sportTypeChooserTableViewControllerDidSelectSportType(
      VXSportTypeChooserTableViewController& controller,
      std::int64_t sportType) override;

 private:
  std::shared_ptr<VXSlidingTab> makeTab(
      const std::shared_ptr<VXSportTypeChooserTableViewController>& list,
      const std::string& image,
      const std::string& title);

  bool usedForManualActivity_ = false;
  std::weak_ptr<VXSportTypeChooserViewControllerDelegate> delegate_;
};
