#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/training/vx_training_plans_data_source.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXEmptyTableViewController;
class VXImageLoader;
class VXNetworkUnavailableViewController;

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
  std::map<std::string, std::shared_ptr<VXImageLoader>> imageLoaders;
  // The sections shown, as last read from the store.
  VXTrainingPlansDataSource rows;
  std::shared_ptr<VXEmptyTableViewController> emptyTableViewController;
  std::shared_ptr<VXNetworkUnavailableViewController> networkUnavailableViewController;

 private:
  void registerNotifications();
  // Runs the handler on the main queue when the notification came from another thread.
  void observe(const char* name, void (VXTrainingPlansViewController::*handler)());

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
