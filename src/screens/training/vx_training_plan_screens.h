#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

namespace platform::coredata {
class FetchedResultsController;
}
class VXDatabaseTrainingPlan;
class VXDatabaseTrainingPlanCategory;
class VXDatabaseTrainingPlanDay;
class VXDatabaseUserTrainingPlan;
class VXDatabaseWorkout;
class VXEmptyTableViewController;
class VXImageLoader;
class VXIntervalWorkoutVisualizationViewController;
class VXNetworkUnavailableViewController;

inline constexpr const char* kVXTrainingPlanStoryboardName = "TrainingPlanStoryboard";
// Asks the session setup to close (no object, no user object).
inline constexpr const char* kNotifyDismissSessionSetup = "kNotifyDismissSessionSetup";

// Registers the storyboard "TrainingPlanStoryboard". Once per process.
void VXRegisterTrainingPlanScreens();

// A training day is completed once accomplished, missed once its scheduled instant has passed,
// and remaining otherwise.
enum class VXTrainingDayClass { Completed, Missed, Remaining };
VXTrainingDayClass VXClassifyTrainingDay(const VXDatabaseTrainingPlanDay& day, platform::Date now);
// The share of the plan that is behind the user, 0…1: 1 − remaining / sumTrainingDays; a plan
// without training days shows none.
float VXTrainingPlanProgress(int remainingDays, std::int64_t sumTrainingDays);
// Shows the default plan icon in the image view, then the category's icon of 60 or 86 pixels
// once loaded (a failed load keeps the default). The returned loader answers cancel.
std::shared_ptr<VXImageLoader> VXTrainingPlanShowCategoryIcon(
    const std::shared_ptr<VXDatabaseTrainingPlanCategory>& category,
    int size,
    const std::weak_ptr<platform::ui::ImageView>& imageView);

// "%d Weeks / %d Trainings Per Week" of a plan; trainings per week rounded, 0 without weeks.
std::string VXTrainingPlanWeeksText(std::int64_t weeks, std::int64_t trainingDays);

// The plans of one catalogue category ("OpenShopPlans" from the plan list): name, weeks and
// trainings per week.
class VXTrainingPlanShopViewController : public VXKestravonBaseViewController,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXTrainingPlanShopViewController";
  ~VXTrainingPlanShopViewController() override;
  std::string className() const override { return "VXTrainingPlanShopViewController"; }
  void setCategory(std::shared_ptr<VXDatabaseTrainingPlanCategory> category);
  void viewDidLoad() override;

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }

  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
  // The category's catalogue plans by their order.
  std::vector<std::shared_ptr<VXDatabaseTrainingPlan>> plans;
  // What the screen says when the category holds no plan.
  const std::shared_ptr<VXEmptyTableViewController>& emptyPlaceholder() const { return empty_; }

 private:
  std::shared_ptr<const platform::graphics::Image> icon_;
  std::shared_ptr<VXImageLoader> iconLoader_;
  std::shared_ptr<VXEmptyTableViewController> empty_;
};

// The workout of one training-plan day with a single step: icon, title with intensity, pace
// target, description and "Select this training".
class VXUserPlanWorkoutDetailViewController : public VXKestravonBaseViewController {
 public:
  static constexpr const char* kSceneName = "VXUserPlanWorkoutDetailViewController";
  std::string className() const override { return "VXUserPlanWorkoutDetailViewController"; }
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void startButtonTapped();
  // What both plan workout screens do on "Select this training".
  static void startWorkout(platform::ui::ViewController& screen,
                           VXDatabaseWorkout& workout,
                           long contextType);
  // Where the description starts in the panel while the pace line is shown.
  static constexpr double kDescriptionTop = 70;

  std::shared_ptr<VXDatabaseTrainingPlanDay> trainingDay;
  long contextType = 0;
  std::shared_ptr<VXDatabaseWorkout> workout;
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
  std::weak_ptr<platform::ui::View> descriptionView;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> workoutTitleLabel, paceLabel, descriptionLabel,
      repetitionsLabel;
  std::weak_ptr<platform::ui::Button> startButton;
  std::weak_ptr<platform::ui::LayoutConstraint> descriptionViewHeightConstraint,
      descriptionLabelHeightConstraint;

 private:
  void buildView();
  void initialize();
  void styleUI();
  void localizeUI();
  void updatePanelHeight();
  std::shared_ptr<VXImageLoader> iconLoader_;
  platform::ui::LayoutConstraintPtr descriptionTop_;
};

// One step row of the plan interval workout.
struct VXWorkoutIntervalItemCellData {
  bool isFirstCell = false;
  bool isAdditionalCell = false;
  std::string repeatCountString, durationString, intensityString, descriptionString;
};

class VXTrainingPlanWorkoutIntervalDetailsCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXTrainingPlanWorkoutIntervalDetailsCell";
  explicit VXTrainingPlanWorkoutIntervalDetailsCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXTrainingPlanWorkoutIntervalDetailsCell"; }
  void updateWithIconImage(std::shared_ptr<const platform::graphics::Image> icon,
                           const std::string& title,
                           const std::string& subtitle,
                           const std::string& description);
  void layoutSubviews() override;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> workoutTypeLabel, overallDurationLabel, descriptionLabel;
  double descriptionHeight = 0;
};

class VXTrainingPlanWorkoutIntervalVisualizationCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXTrainingPlanWorkoutIntervalVisualizationCell";
  explicit VXTrainingPlanWorkoutIntervalVisualizationCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override {
    return "VXTrainingPlanWorkoutIntervalVisualizationCell";
  }
  void setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout);
  std::shared_ptr<VXDatabaseWorkout> workout;
  std::shared_ptr<VXIntervalWorkoutVisualizationViewController> visualizationController;
};

class VXTrainingPlanWorkoutIntervalItemCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXTrainingPlanWorkoutIntervalItemCell";
  explicit VXTrainingPlanWorkoutIntervalItemCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXTrainingPlanWorkoutIntervalItemCell"; }
  void updateWithCellData(const VXWorkoutIntervalItemCellData& data);
  void showSeparator();
  void hideSeparator();
  void layoutSubviews() override;
  std::weak_ptr<platform::ui::Label> repetitionLabel, durationLabel, intensityLabel,
      descriptionLabel;
  std::weak_ptr<platform::ui::View> topHairlineView;
  double referenceTopSpace = 10;
};

// The workout of one training-plan day with several steps: details, the bars of every
// repetition and one row per step as the plan defines it.
class VXUserPlanWorkoutIntervalDetailViewController : public VXKestravonBaseViewController,
                                                      public platform::ui::TableViewDataSource,
                                                      public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXUserPlanWorkoutIntervalDetailViewController";
  std::string className() const override { return "VXUserPlanWorkoutIntervalDetailViewController"; }
  void viewDidLoad() override;
  void startButtonTapped();

  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&, int) override {
    return 1;
  }
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int section) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }

  std::shared_ptr<VXDatabaseTrainingPlanDay> trainingDay;
  long contextType = 0;
  std::shared_ptr<VXDatabaseWorkout> workout;
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
  std::string workoutDuration;
  std::shared_ptr<const platform::graphics::Image> iconImage;
  std::vector<VXWorkoutIntervalItemCellData> intervalCells;
  std::weak_ptr<platform::ui::Button> startButton;

 private:
  void initialize();
  std::shared_ptr<VXImageLoader> iconLoader_;
};

class VXUserPlanDetailStatisticsOverviewCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXUserPlanDetailStatisticsOverviewCell";
  explicit VXUserPlanDetailStatisticsOverviewCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXUserPlanDetailStatisticsOverviewCell"; }
  void updateWithTrainingPlan(const VXDatabaseUserTrainingPlan& plan,
                              int remainingDays,
                              float progressPercentage);
  void layoutSubviews() override;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> titleLabel, dateLabel, percentLabel, remainingLabel;
  std::weak_ptr<platform::ui::View> progressBackgroundView, progressView;
  double progressPercentage = 0;

 private:
  std::shared_ptr<VXImageLoader> iconLoader_;
};

class VXUserPlanDetailStatisticsDaysCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXUserPlanDetailStatisticsDaysCell";
  explicit VXUserPlanDetailStatisticsDaysCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXUserPlanDetailStatisticsDaysCell"; }
  void updateWithTrainingPlan(const VXDatabaseUserTrainingPlan& plan,
                              int completedDays,
                              int missedDays);
  void layoutSubviews() override;
  std::weak_ptr<platform::ui::ImageView> completedImageView, missedImageView;
  std::weak_ptr<platform::ui::Label> completedLabel, completedValueLabel, missedLabel,
      missedValueLabel;
};

// One plan the user follows: statistics, then one section per plan week with its days.
class VXUserPlanDetailViewController : public VXKestravonBaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXUserPlanDetailViewController";
  std::string className() const override { return "VXUserPlanDetailViewController"; }
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void prepareForSegue(platform::ui::StoryboardSegue& segue,
                       const std::shared_ptr<platform::Object>& sender) override;

  void calculateStatistics();
  void scrollToLastActiveDay();
  // The table's index path of the last completed or missed day.
  std::optional<platform::ui::IndexPath> lastActiveDayIndexPath() const;
  static std::string weekdayStringForDate(platform::Date date);
  std::shared_ptr<VXDatabaseTrainingPlanDay> dayAtIndexPath(const platform::ui::IndexPath& p) const;

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }
  // The week's texts: "WEEK n" and the dates of its seven days.
  // The plan week a table section shows: its days' week number.
  std::int64_t weekNumberForSection(int section) const;
  std::string weekTextForSection(int section) const;
  std::string weekDatesTextForSection(int section) const;

  int completedDays = 0;
  int missedDays = 0;
  int remainingDays = 0;
  float progressPercentage = 0;
  std::shared_ptr<VXDatabaseUserTrainingPlan> trainingPlan;
  long contextType = 0;
  std::shared_ptr<platform::coredata::FetchedResultsController> planWeeks;

 private:
  std::shared_ptr<VXDatabaseTrainingPlanDay> selectedDay_;
};

// The user's plans (active, accomplished, expired) and, as the app's section, the catalogue's
// categories; synced on opening and redrawn from the store on each sync outcome.
class VXTrainingPlansViewController : public VXKestravonBaseViewController,
                                      public VXContextTypeScreen,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXTrainingPlansViewController";
  static constexpr double kLoadingBarHiddenTop = -100;

  ~VXTrainingPlansViewController() override;
  std::string className() const override { return "VXTrainingPlansViewController"; }
  bool isDrawerEnabled() const override { return true; }
  long contextType() const { return contextType_; }
  void setContextType(long type) override { contextType_ = type; }

  void viewDidLoad() override;
  void prepareForSegue(platform::ui::StoryboardSegue& segue,
                       const std::shared_ptr<platform::Object>& sender) override;

  void requestTrainingPlans();
  void fetchTableDataFromDatabase();
  void cancelAllImageLoaders();
  void syncWillBegin();
  void syncDidFail();
  void shopPlansSyncDidFinish();
  void userPlansSyncDidFinish();
  void showLoadingIndicator();
  void hideLoadingIndicatorAnimated(bool animated);
  void showErrorViewsIfNeeded();
  bool shouldShowEmptyTableViewController() const;
  void showEmptyTableViewController();
  bool shouldShowNetworkUnavailableViewController() const;
  void showNetworkUnavailableViewController();
  void emtpyTableActionButtonPressed();
  void drawerButtonTapped();
  void infoButtonTapped() {}

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(platform::ui::TableView&,
                                                              int section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 35;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }

  bool loadingIndicatorShown = false;
  bool syncFinished = false;
  std::weak_ptr<platform::ui::View> loadingContainerView;
  std::weak_ptr<platform::ui::ActivityIndicatorView> loadingIndicatorView;
  std::weak_ptr<platform::ui::Label> loadingLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> loadingContainerTopConstraint;
  std::weak_ptr<platform::ui::View> noTrainingPlanPlaceholderContainerView;
  std::vector<std::vector<std::shared_ptr<platform::Object>>> tableData;
  std::map<std::string, std::shared_ptr<VXImageLoader>> imageLoaders;
  std::vector<std::string> sectionTitles;
  std::shared_ptr<VXEmptyTableViewController> emptyTableViewController;
  std::shared_ptr<VXNetworkUnavailableViewController> networkUnavailableViewController;

 private:
  void registerNotifications();
  // Runs the handler on the main queue when the notification came from another thread.
  void observe(const char* name, void (VXTrainingPlansViewController::*handler)());
  std::shared_ptr<platform::Object> rowObject(const platform::ui::IndexPath& p) const;

  // The placeholder's texts for what there is to say (the app section's own when the catalogue
  // has nothing or could not be had).
  void describeEmptyPlaceholder(VXEmptyTableViewController& empty);

  long contextType_ = 0;
  std::shared_ptr<platform::Object> selectedObject_;
  // The catalogue's sync has answered (finished or failed) since the screen opened; whether it
  // failed.
  bool catalogueAnswered_ = false;
  bool catalogueFailed_ = false;
};
