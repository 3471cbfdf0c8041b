/*
 * Runs a table screen of training plans and catalogue categories, from loading the stored rows to
 * opening the one tapped. viewDidLoad builds the views, subscribes to the plan module's sync
 * notifications and then requests the syncs. A finished sync re-reads the store into rows and
 * reloads the table, while a failed one changes only flags, loading bar and placeholders. Those
 * flags, together with contextType_, decide whether an empty list is explained and in which words.
 * contextType_ has to be set before the view loads, because viewDidLoad already reads it. A tapped
 * row's object travels to prepareForSegue through selectedObject_.
 */
#include "src/screens/training/vx_training_plans_view_controller.h"
#include "src/screens/training/vx_training_plans_data_source.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/graphics/text.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_training_plan_screens.h"
#include "src/screens/training/vx_training_plan_shop_view_controller.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/screens/training/vx_user_plan_detail_view_controller.h"
#include "src/shell/vx_app_sections.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_training_plan_category_images.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::View;

namespace {

// Applied after each updateWithModel on a row's cell, both when the cell is first filled and again
// when its category image arrives.
constexpr double kListIconSize = 30;
// With the hidden top of -100 the bar spans -100 to -56, wholly above the screen; at a top of 0 it
// covers the first 44 points.
constexpr double kLoadingBarHeight = 44;

}  // namespace

// The observers were registered with this object's address as their key, so they are removed by
// the same key before it goes. Image loads still under way are cancelled, as nobody is left to
// show them.
VXTrainingPlansViewController::~VXTrainingPlansViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  cancelAllImageLoaders();
}

// The order matters: views first, then the weak members pointing at them, then the observers, the
// stored rows and last the sync requests. The later steps reach the bar, the table and the
// placeholder container through those members.
void VXTrainingPlansViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_overview"));
  setLocalyticsScreenName(std::string("Training Plans"));
  auto root = view();
  const double w = root->bounds().size.width;
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  table->setTableFooterView(std::make_shared<View>());
  setTableView(table);
  auto placeholder = std::make_shared<View>(root->bounds());
  placeholder->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                   platform::ui::kAutoresizingFlexibleHeight);
  placeholder->setHidden(true);
  // Index 0 puts the container behind the table. showEmptyTableViewController brings it to the
  // front and unhides it when there is something to say.
  root->insertSubviewAtIndex(placeholder, 0);
  noTrainingPlanPlaceholderContainerView = placeholder;
  // The loading bar hangs above the screen until a sync starts.
  auto bar = std::make_shared<View>();
  bar->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(bar);
  using platform::ui::LayoutAttribute;
  using platform::ui::LayoutConstraint;
  using platform::ui::LayoutRelation;
  auto make = [](View* a, LayoutAttribute aa, View* b, LayoutAttribute ba, double c) {
    return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, 1, c);
  };
  // This constraint is kept apart from the others because its constant is what later slides the
  // bar in and out; the other three stay as they are set here.
  auto top = make(bar.get(), LayoutAttribute::Top, root.get(), LayoutAttribute::Top, 0);
  LayoutConstraint::activateConstraints(
      {top, make(bar.get(), LayoutAttribute::Leading, root.get(), LayoutAttribute::Leading, 0),
       make(bar.get(), LayoutAttribute::Trailing, root.get(), LayoutAttribute::Trailing, 0),
       make(bar.get(), LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute,
            kLoadingBarHeight)});
  auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  // Centred in the bar's height: (44 - 20) / 2 puts the spinner 12 points from the top.
  spinner->setFrame(Rect(15, (kLoadingBarHeight - 20) / 2, 20, 20));
  bar->addSubview(spinner);
  // The label starts at 45, right of the spinner that ends at 35, and its width of w - 60 leaves
  // 15 points free on the right.
  auto label = std::make_shared<platform::ui::Label>(Rect(45, 0, w - 60, kLoadingBarHeight));
  label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  bar->addSubview(label);
  loadingContainerView = bar;
  loadingIndicatorView = spinner;
  loadingLabel = label;
  loadingContainerTopConstraint = top;

  // initialize
  rows.clear();
  imageLoaders.clear();
  syncFinished = false;
  VXLabelCell::registerCells(*table);
  // Subscribed before requestTrainingPlans at the end of this method, so that a notification
  // posted as soon as a sync is requested already finds its handler.
  registerNotifications();
  spinner->stopAnimating();
  top->setConstant(kLoadingBarHiddenTop);
  // The table and the callbacks get weak references: a strong one would let the controller's own
  // views keep it alive.
  std::weak_ptr<VXTrainingPlansViewController> weak = sharedAs<VXTrainingPlansViewController>();
  table->setDataSource(weak);
  table->setDelegate(weak);
  auto users = VXUserModule::sharedModule();
  // Without a logged-in user the store is not read here. The rows stay empty until the catalogue's
  // sync finishes and shopPlansSyncDidFinish reads them.
  if (users && users->isCurrentUserLoggedIn())
    fetchTableDataFromDatabase();
  else
    showErrorViewsIfNeeded();

  // styleUI
  auto sheet = VXStyleSheet::globalStyleSheet();
  table->setBackgroundColor(sheet->bgColorMain());
  // Only the app section, context 0, gets the drawer button; it is also the context for which the
  // categories are read.
  if (contextType_ == 0) {
    VXTrainingShowDrawerButton(*this, [weak] {
      if (auto s = weak.lock())
        s->drawerButtonTapped();
    });
  }
  bar->setBackgroundColor(sheet->bgColorMain());
  setStyleSheetFont(*label, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  // localizeUI
  setTitle(VXTrainingLocalized("Training Plans"));
  VXTrainingSetLocalizedBackItem(*this);
  label->setText(VXTrainingLocalized("Loading Training Plans..."));
  // Comes last because a sync that starts shows the loading bar, which needs its views, constraint
  // and text in place.
  requestTrainingPlans();
}

// Ties a notification to a member function without keeping the controller alive. The raw pointer
// serves as the key for removal, and the weak one is locked each time a handler is about to run.
void VXTrainingPlansViewController::observe(const char* name,
                                            void (VXTrainingPlansViewController::*handler)()) {
  std::weak_ptr<VXTrainingPlansViewController> weak = sharedAs<VXTrainingPlansViewController>();
  notifications::addObserver(this, name, [weak, handler](const platform::Notification&) {
    // Locking happens inside this closure and not before it is queued, so a controller destroyed
    // while the call waits on the main queue is simply skipped.
    auto run = [weak, handler] {
      if (auto self = weak.lock())
        ((*self).*handler)();
    };
    // The deferred user-plan start comes from the plan module's queue.
    if (platform::isMainThread())
      run();
    else
      platform::DispatchQueue::main()->async(run);
  });
}

// Both syncs share the handlers for start and failure. Their finishes are kept apart because the
// catalogue's ends the loading state only when no user is logged in.
void VXTrainingPlansViewController::registerNotifications() {
  using Self = VXTrainingPlansViewController;
  observe(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncWillBegin, &Self::syncWillBegin);
  observe(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncWillBegin, &Self::syncWillBegin);
  observe(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFail, &Self::syncDidFail);
  observe(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFail, &Self::syncDidFail);
  observe(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFinish, &Self::shopPlansSyncDidFinish);
  observe(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFinish, &Self::userPlansSyncDidFinish);
}

// Does nothing offline; what the screen then shows is decided by showErrorViewsIfNeeded. The
// catalogue is requested for everyone, the user's plans only after a login, and
// shopPlansSyncDidFinish relies on the same login test.
void VXTrainingPlansViewController::requestTrainingPlans() {
  auto reachability = VXInternetReachabilityModule::sharedModule();
  if (!reachability || !reachability->isInternetReachable())
    return;
  auto module = VXTrainingPlanModule::sharedModule();
  if (!module)
    return;
  module->requestShopTrainingPlans();
  auto users = VXUserModule::sharedModule();
  if (users && users->isCurrentUserLoggedIn())
    module->requestUserTrainingPlans();
}

// Rows are replaced first and the table reloaded after, since the table asks rows for its counts
// and cells. The old image loads are cancelled in between, because the reloaded cells start their
// own under the same object ids.
void VXTrainingPlansViewController::fetchTableDataFromDatabase() {
  rows.reload(contextType_ == 0);
  cancelAllImageLoaders();
  if (auto table = tableView())
    table->reloadData();
  showErrorViewsIfNeeded();
}

// The map is moved into a local before anything is cancelled. A completion that runs during
// cancel() erases from imageLoaders, which would otherwise upset this loop. The clear() is needed
// because a moved-from map is not guaranteed to be empty.
void VXTrainingPlansViewController::cancelAllImageLoaders() {
  auto loaders = std::move(imageLoaders);
  imageLoaders.clear();
  for (auto& [id, loader] : loaders)
    if (loader)
      loader->cancel();
}

// With a logged-in user this can arrive twice, once for each sync; the second call ends at the
// loadingIndicatorShown test.
void VXTrainingPlansViewController::syncWillBegin() {
  showLoadingIndicator();
}

// The rows are not read again: what was listed before the failure stays. The flags let an empty
// app section show its placeholder with the text for a failed load.
void VXTrainingPlansViewController::syncDidFail() {
  syncFinished = true;
  catalogueAnswered_ = true;
  catalogueFailed_ = true;
  hideLoadingIndicatorAnimated(true);
  showErrorViewsIfNeeded();
}

// The flags are set before the fetch because the fetch ends in showErrorViewsIfNeeded, which reads
// them to choose the placeholder and its text.
void VXTrainingPlansViewController::shopPlansSyncDidFinish() {
  catalogueAnswered_ = true;
  catalogueFailed_ = false;
  fetchTableDataFromDatabase();
  auto users = VXUserModule::sharedModule();
  // No sync of user plans was requested without a login, so nothing else would end the loading
  // state. With a login the bar stays until the user's plans have answered too.
  if (!users || !users->isCurrentUserLoggedIn()) {
    syncFinished = true;
    hideLoadingIndicatorAnimated(true);
  }
}

// Leaves the catalogue flags alone: in the app section an empty list still waits for the
// catalogue's own answer before it is explained.
void VXTrainingPlansViewController::userPlansSyncDidFinish() {
  syncFinished = true;
  fetchTableDataFromDatabase();
  hideLoadingIndicatorAnimated(true);
}

// Slides nothing: the new constant is laid out at once, so the bar appears without animation. The
// flag makes repeated calls harmless to the layout and pairs each showing with one hiding.
void VXTrainingPlansViewController::showLoadingIndicator() {
  if (loadingIndicatorShown)
    return;
  loadingIndicatorShown = true;
  if (auto spinner = loadingIndicatorView.lock())
    spinner->startAnimating();
  if (auto top = loadingContainerTopConstraint.lock())
    top->setConstant(0);
  view()->layoutIfNeeded();
}

// The constant is changed first and the layout pass runs inside the animation block, which is what
// makes the bar slide. The spinner is stopped in the completion, so it keeps turning while the bar
// moves out.
void VXTrainingPlansViewController::hideLoadingIndicatorAnimated(bool animated) {
  if (!loadingIndicatorShown)
    return;
  loadingIndicatorShown = false;
  if (auto top = loadingContainerTopConstraint.lock())
    top->setConstant(kLoadingBarHiddenTop);
  // The animation closures hold weak references, so a screen closed within the quarter second is
  // not kept alive by them.
  std::weak_ptr<platform::ui::ActivityIndicatorView> spinner = loadingIndicatorView;
  if (!animated) {
    view()->layoutIfNeeded();
    if (auto s = spinner.lock())
      s->stopAnimating();
    return;
  }
  std::weak_ptr<View> root = view();
  View::animateWithDuration(
      0.25,
      [root] {
        if (auto r = root.lock())
          r->layoutIfNeeded();
      },
      [spinner](bool) {
        if (auto s = spinner.lock())
          s->stopAnimating();
      });
}

// Reachability picks which of the two placeholders is looked at; each method then decides for
// itself whether to add, keep or remove its child controller.
void VXTrainingPlansViewController::showErrorViewsIfNeeded() {
  auto reachability = VXInternetReachabilityModule::sharedModule();
  if (reachability && reachability->isInternetReachable()) {
    // Set before the check, so for context 1 with a connection the rows alone decide whether the
    // placeholder appears.
    syncFinished = true;
    showEmptyTableViewController();
  } else {
    showNetworkUnavailableViewController();
  }
}

bool VXTrainingPlansViewController::shouldShowEmptyTableViewController() const {
  // Context 1 does not list the catalogue, so its answer is of no interest there and syncFinished
  // takes its place.
  if (contextType_ == 1)
    return syncFinished && rows.empty();
  // The app section lists the catalogue: an empty list says why once the catalogue answered.
  return catalogueAnswered_ && rows.empty();
}

// Sets the texts only, never the image or the button, so it can be called again on a placeholder
// already on screen.
void VXTrainingPlansViewController::describeEmptyPlaceholder(VXEmptyTableViewController& empty) {
  if (contextType_ == 1) {
    empty.setTitleText(VXTrainingLocalized("Plan for success"));
    empty.setDescriptionText(VXTrainingLocalized(
        "You've got the will, we've got the way. Get training plans & surpass goals!"));
    return;
  }
  empty.setTitleText(VXTrainingLocalized("No training plans yet"));
  empty.setDescriptionText(
      catalogueFailed_
          ? VXTrainingLocalized("The training plans could not be loaded. Please try again later.")
          : VXTrainingLocalized(
                "There are no training plans to show right now. Please check back later."));
}

// Brings the placeholder in line with the rows in three cases: create it, renew the texts of the
// one shown, or take it away. When none is wanted and none is shown, nothing happens.
void VXTrainingPlansViewController::showEmptyTableViewController() {
  auto container = noTrainingPlanPlaceholderContainerView.lock();
  auto root = view();
  const bool should = shouldShowEmptyTableViewController();
  if (should && !emptyTableViewController && container) {
    auto empty = std::make_shared<VXEmptyTableViewController>();
    // The child is added before its view is asked for, and told of its new parent only after that
    // view sits in the container, the usual order for child controllers.
    addChildViewController(empty);
    auto emptyView = empty->view();
    auto sheet = VXStyleSheet::globalStyleSheet();
    empty->setPlaceholderImage(platform::graphics::Image::imageNamed("img_trainingplan_noactive"));
    describeEmptyPlaceholder(*empty);
    // The description wraps within the placeholder's margins of 20 points.
    if (auto l = empty->descriptionLabel()) {
      l->setNumberOfLines(0);
      // A container 320 points wide wraps the text at 280.
      l->setPreferredMaxLayoutWidth(container->bounds().size.width - 40);
    }
    // The way to the plans leads to the app section: there it would lead back to itself.
    if (contextType_ == 1) {
      empty->setActionButtonTitle(VXTrainingLocalized("Get a Training Plan"));
      std::weak_ptr<VXTrainingPlansViewController> weak = sharedAs<VXTrainingPlansViewController>();
      empty->addTargetToActionButton(this, [weak] {
        if (auto s = weak.lock())
          s->emtpyTableActionButtonPressed();
      });
    }
    VXTrainingAddFillingSubview(*container, emptyView);
    empty->didMoveToParentViewController(this);
    container->layoutIfNeeded();
    // The container was inserted behind the table, so unhiding it alone would leave it covered.
    root->bringSubviewToFront(container.get());
    container->setHidden(false);
    emptyTableViewController = empty;
  } else if (should && emptyTableViewController) {
    // Still empty, maybe for another reason: a failed sync, then one with nothing in it.
    describeEmptyPlaceholder(*emptyTableViewController);
  } else if (!should && emptyTableViewController) {
    VXTrainingRemoveChild(*emptyTableViewController);
    if (container) {
      root->sendSubviewToBack(container.get());
      container->setHidden(true);
    }
    // The pointer doubles as the sign that the placeholder is shown. Clearing it lets a later
    // empty list build a new one, and lets the offline screen appear.
    emptyTableViewController.reset();
  }
}

// The offline screen covers the whole view, so it is wanted only when there are no rows to read
// and no empty-list placeholder is already giving an explanation.
bool VXTrainingPlansViewController::shouldShowNetworkUnavailableViewController() const {
  return rows.empty() && !emptyTableViewController;
}

void VXTrainingPlansViewController::showNetworkUnavailableViewController() {
  auto root = view();
  const bool should = shouldShowNetworkUnavailableViewController();
  if (should && !networkUnavailableViewController) {
    auto offline = std::make_shared<VXNetworkUnavailableViewController>();
    addChildViewController(offline);
    auto offlineView = offline->view();
    // The offline view goes straight into the root view, over the table, and not into the
    // placeholder container; the flexible size makes it follow the root's bounds.
    offlineView->setFrame(root->bounds());
    offlineView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                     platform::ui::kAutoresizingFlexibleHeight);
    root->addSubview(offlineView);
    offline->didMoveToParentViewController(this);
    networkUnavailableViewController = offline;
  } else if (!should && networkUnavailableViewController) {
    VXTrainingRemoveChild(*networkUnavailableViewController);
    if (auto container = noTrainingPlanPlaceholderContainerView.lock()) {
      root->sendSubviewToBack(container.get());
      container->setHidden(true);
    }
    networkUnavailableViewController.reset();
  }
}

// Reached from the button that only context 1 gets. It switches to the plans section, takes this
// navigation stack back to its root without animation, and announces that the session setup should
// close.
void VXTrainingPlansViewController::emtpyTableActionButtonPressed() {
  VXTrainingNavigation::openSection(VXAppSectionTrainingPlans);
  if (auto* navigation = navigationController())
    navigation->popToRootViewControllerAnimated(false);
  notifications::postNotificationName(kNotifyDismissSessionSetup);
}

void VXTrainingPlansViewController::drawerButtonTapped() {
  VXTrainingNavigation::openDrawerMenu();
}

// The counts, titles and cells come straight from rows, so a change to rows has to be followed by
// a reload of the table, as fetchTableDataFromDatabase does.
int VXTrainingPlansViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return rows.sectionCount();
}

int VXTrainingPlansViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                  int section) {
  return rows.rowCount(section);
}

std::optional<std::string> VXTrainingPlansViewController::tableViewTitleForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return rows.title(section);
}

std::optional<double> VXTrainingPlansViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  // 45 points apply when the style sheet names no cell height.
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
}

// A row holds either a user plan or a category, and the casts find out which. A plan gets the cell
// with a second line, a category the plain one. Both then share the code for the icon, the title
// font and the disclosure arrow.
std::shared_ptr<platform::ui::TableViewCell>
VXTrainingPlansViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                              const IndexPath& indexPath) {
  auto object = rows.rowAt(indexPath);
  auto plan = std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(object);
  auto category = std::dynamic_pointer_cast<VXDatabaseTrainingPlanCategory>(object);
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto model = VXSettingsCell::initWithType(plan ? 2 : 0);
  model->showDisclosureIcon = true;
  std::shared_ptr<VXLabelCell> cell;
  std::string objectId;
  if (plan) {
    model->title = plan->name();
    model->sublineText = VXTrainingPlansDataSource::subline(*plan, platform::Date::now());
    cell = std::dynamic_pointer_cast<VXLabelCell>(
        table.dequeueReusableCellWithIdentifier("VXLabelSublineCell", indexPath));
    if (auto subline = std::dynamic_pointer_cast<VXLabelSublineCell>(cell))
      if (auto l = subline->sublineLabel.lock())
        setStyleSheetFont(*l, sheet->tableCellSublineFont());
    // The plan's own category supplies its icon, so the loading code below serves both kinds of
    // row. The loader is still filed under the plan's id, which keeps two plans of one category
    // from sharing an entry.
    category = plan->category();
    objectId = plan->objectId();
  } else if (category) {
    model->title = category->name();
    cell = std::dynamic_pointer_cast<VXLabelCell>(
        table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
    objectId = category->objectId();
  }
  // Reached when the object is of neither kind or the dequeued cell is not a label cell; the table
  // has to be given some cell, so it gets a blank one.
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  // The default icon stands until the category's image arrives, and remains if none does.
  model->image = platform::graphics::Image::imageNamed("ic_trainingplan_default");
  if (category) {
    std::weak_ptr<VXTrainingPlansViewController> weak = sharedAs<VXTrainingPlansViewController>();
    std::weak_ptr<VXLabelCell> weakCell = cell;
    // The callback owns the model but neither the controller nor the cell. It puts the image into
    // that model and applies it whole, so the title and second line are kept when the icon
    // changes.
    auto loader = VXTrainingPlanCategoryImages::loadImageWithSize60(
        *category, VXNewResourceRequesterToken(),
        [weak, weakCell, model, objectId](std::shared_ptr<platform::graphics::Image> image) {
          auto self = weak.lock();
          if (!self || !image)
            return;
          model->image = image;
          if (auto c = weakCell.lock()) {
            c->updateWithModel(*model);
            c->setIconSize(kListIconSize);
          }
          self->imageLoaders.erase(objectId);
        });
    if (loader)
      imageLoaders[objectId] = loader;
  }
  cell->updateWithModel(*model);
  if (auto title = cell->titleLabel())
    setStyleSheetFont(*title, sheet->tableCellLabelFont());
  cell->setIconSize(kListIconSize);
  return cell;
}

void VXTrainingPlansViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                                                     const IndexPath& indexPath) {
  auto object = rows.rowAt(indexPath);
  if (!object)
    return;
  // Held only for the length of the segue call, where prepareForSegue reads it; cleared afterwards
  // so that a later segue does not pick up an old row.
  selectedObject_ = object;
  VXTrainingPlanPerformSegue(*this, sharedAs<VXTrainingPlansViewController>(),
                             std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(object)
                                 ? "OpenUserPlanDetails"
                                 : "OpenShopPlans");
  selectedObject_.reset();
}

// Hands the chosen object to the next screen. The row is deselected first, and its index path
// serves as a fallback when the segue did not start from tableViewDidSelectRowAtIndexPath. An
// object of the wrong kind, or none, reaches the destination as null through the cast.
void VXTrainingPlansViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                    const std::shared_ptr<platform::Object>&) {
  auto selected = VXTrainingDeselectSelectedRow(tableView());
  auto object = selectedObject_ ? selectedObject_ : (selected ? rows.rowAt(*selected) : nullptr);
  if (segue.identifier() == "OpenUserPlanDetails") {
    auto detail = std::dynamic_pointer_cast<VXUserPlanDetailViewController>(
        segue.destinationViewController());
    if (detail) {
      detail->trainingPlan = std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(object);
      // The detail screen inherits the context this list was opened in.
      detail->contextType = contextType_;
    }
  } else if (segue.identifier() == "OpenShopPlans") {
    if (auto shop = std::dynamic_pointer_cast<VXTrainingPlanShopViewController>(
            segue.destinationViewController()))
      shop->setCategory(std::dynamic_pointer_cast<VXDatabaseTrainingPlanCategory>(object));
  }
}
