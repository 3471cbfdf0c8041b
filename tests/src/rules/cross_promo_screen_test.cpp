/*
 * Puts the cross promotion list on screen in its modal, pushed and drawer styles and checks what
 * the user would see: the drawn picture, the bars and the "Get all" button. A test builds the list
 * through create, hands it or its navigation controller to show, and calls settle before it reads
 * frames or presented screens. The fixture changes process-wide state, namely the bundle
 * identifier and the analytics services, so SetUp and TearDown have to stay a matching pair.
 * Dialogs and URL handlers are shared as well, and the test that uses them cleans them up in its
 * own body.
 */
#include <gtest/gtest.h>

#include "platform/analytics/analytics_fake.h"
#include "platform/foundation/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/nib_registry.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/reference_picture.h"

namespace kv::test {
namespace {

using platform::graphics::Color;

class CrossPromoScreenTest : public UikitTest {
 protected:
  void SetUp() override {
    // The base goes up first and comes down last, so its set-up surrounds the changes made here.
    UikitTest::SetUp();
    VXCrossPromoHandler::registerDefaults();
    VXCrossPromoHandler::setBundleIdentifierForCurrentApp("com.kestravon.ios.lite");
    analytics.install();
  }
  void TearDown() override {
    // The identifier is static in the handler, so nullopt withdraws the override before another
    // test runs with it.
    VXCrossPromoHandler::setBundleIdentifierForCurrentApp(std::nullopt);
    platform::analytics::Services::reset();
    UikitTest::TearDown();
  }
  platform::analytics::FakeAnalytics analytics;
};

TEST_F(CrossPromoScreenTest, TheModalListComesFromItsNibsAndLooksAsDrawn) {
  // Products 3 and 5 follow the full edition, which the handler puts in front, so apps[0] below is
  // the full edition and the list is short and fixed enough to compare with a picture.
  auto apps = VXCrossPromoHandler::productsToPromote({3, 5}, 5);
  auto list = VXCrossPromoTableViewController::create(apps, VXCrossPromoPresentationStyleModal,
                                                      nullptr, "", {}, "kestravon.lite");
  show(list);
  settle(1);
  auto& nibs = platform::ui::NibRegistry::shared();
  EXPECT_TRUE(nibs.hasNib("VXCrossPromoTableViewController"));
  EXPECT_TRUE(nibs.hasNib("VXCrossPromoTableViewCell"));
  // The cast yields null both for a missing cell and for one of another class, so the ASSERT after
  // it covers both before the outlets are read.
  auto cell = std::dynamic_pointer_cast<VXCrossPromoTableViewCell>(
      list->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "CrossPromoCell");
  // With interaction off the button takes no touch for itself; selecting the row is what starts
  // the way to the store.
  EXPECT_FALSE(cell->downloadButton->isUserInteractionEnabled());
  EXPECT_TRUE(matchesReference(picture(), "rules", "cross_promo_modal.png", 6));

  // Dark on white for the store sheet's bars, the app's look once it is up.
  list->openAppStoreWithAppId(apps[0]->appId);
  EXPECT_EQ(platform::ui::NavigationBar::appearance().barTintColor,
            VXStyleSheet::globalStyleSheet()->colorWhite());
  // The bar colour is read on both sides of this call because the white is temporary: it has to be
  // in place when the sheet is created, and the app's tint has to be back once the sheet is
  // presented.
  settle(1);
  EXPECT_EQ(list->presentedViewController(), list->storeSheet());
  EXPECT_EQ(platform::ui::NavigationBar::appearance().barTintColor,
            VXStyleSheet::globalStyleSheet()->tintColor());
}

// "Get all" hands the store's address to whatever opens it; where nothing does (a computer
// without an App Store) the user is told so instead of seeing nothing happen.
TEST_F(CrossPromoScreenTest, GetAllSaysSoWhenNoAppStoreOpens) {
  auto list = VXCrossPromoTableViewController::create(VXCrossPromoHandler::productsToPromote({}, 5),
                                                      VXCrossPromoPresentationStyleModal, nullptr,
                                                      "", {}, "kestravon.lite");
  show(list);
  settle(1);
  // Collects the titles of the visible alerts at the moment of the call. Dialogs of other kinds
  // fail the cast and are passed over, so the same lambda serves before and after the handler is
  // removed.
  auto alerts = [] {
    std::vector<std::string> titles;
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialog))
        titles.push_back(alert->title());
    return titles;
  };
  auto app = platform::Application::sharedApplication();
  ASSERT_TRUE(app);
  std::vector<std::string> opened;
  // Returning true tells the application that the address was opened, which is the case without an
  // alert. The lambda keeps a reference to opened, so it must be unregistered before this test
  // body ends.
  app->registerURLHandler("itms-apps", [&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  list->getAllAppsButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle(1);
  // Stops here on a wrong count, since the next line reads element 0.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], VXCrossPromoHandler::sharedInstance()->getAllAppsURLString());
  EXPECT_TRUE(alerts().empty());

  // With the scheme no longer handled, the same tap has to end in the alert instead.
  app->unregisterURLHandler("itms-apps");
  list->getAllAppsButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle(1);
  EXPECT_EQ(alerts(), std::vector<std::string>{"App Store not available"});
  // Visible dialogs are shared by the whole process, so the alert is closed here and does not show
  // up in another test.
  for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
    dialog->dismissWithClickedButtonIndex(0, false);
}

// Writes each callback with its style number into one list, so a single comparison checks which
// calls came, in what order and for which style.
struct RecordingListDelegate : VXCrossPromoTableViewControllerDelegate {
  std::vector<std::string> calls;
  void crossPromoViewControllerWillPresentWithPresentationStyle(unsigned style) override {
    calls.push_back("willPresent:" + std::to_string(style));
  }
  void crossPromoViewControllerWillDismissWithPresentationStyle(unsigned style) override {
    calls.push_back("willDismiss:" + std::to_string(style));
  }
  void crossPromoViewControllerDidDismiss() override { calls.push_back("didDismiss"); }
};

// The "Get all" control is as wide as its content plus the insets that part
// title and image.
double expectedGetAllWidth(const platform::ui::Button& button, double fitted) {
  // The insets are signed and simply added: a fitted width of 80 with a left title inset of 6 and
  // a right image inset of 4 gives 90.
  auto t = button.titleEdgeInsets(), i = button.imageEdgeInsets();
  return fitted + t.left + t.right + i.left + i.right;
}

TEST_F(CrossPromoScreenTest, TheModalGetAllButtonIsSizedByItsWidthConstraint) {
  auto list = VXCrossPromoTableViewController::create(VXCrossPromoHandler::productsToPromote({}, 5),
                                                      VXCrossPromoPresentationStyleModal, nullptr,
                                                      "", {}, "kestravon.lite");
  show(list);
  settle(1);
  auto button = list->getAllAppsButton();
  auto width = list->getAllAppsButtonWidthConstraint();
  ASSERT_TRUE(width);
  EXPECT_TRUE(width->isActive());
  double fitted = button->sizeThatFits(button->bounds().size).width;
  // Needed for the next check to mean anything: with insets of zero the expected width would equal
  // the fitted width, and a constraint that ignored the insets would pass too.
  EXPECT_GT(button->titleEdgeInsets().left, 0);
  EXPECT_DOUBLE_EQ(width->constant(), expectedGetAllWidth(*button, fitted));
  EXPECT_DOUBLE_EQ(button->frame().width(), width->constant());
  // The screen is 375 wide, so the centre is 187.5; dividing by 2.0 keeps the half that integer
  // division would drop.
  EXPECT_DOUBLE_EQ(button->frame().midX(), 375 / 2.0);
  EXPECT_TRUE(list->customNavBar()->isHidden());
}

// Pushed from the settings list: the pushing bar turns transparent while the
// list shows and gets all of its look back when the list is popped.
TEST_F(CrossPromoScreenTest, APushedListLendsTheBarItsLookAndGivesItBack) {
  using namespace platform::ui;
  auto root = std::make_shared<platform::ui::ViewController>();
  auto nav = std::make_shared<NavigationController>(root);
  auto bar = nav->navigationBar();
  auto shadow = platform::graphics::Image::withBitmap(platform::graphics::Bitmap(4, 1));
  auto titleView = std::make_shared<View>(Rect(0, 0, 80, 20));
  // The look given to the bar and the view differs from what the list applies, such as blue
  // against white and red against clear. Equal values would hide a restore that never happened.
  bar->setShadowImage(shadow);
  bar->setTranslucent(false);
  bar->setBarTintColor(Color::rgba(0, 0, 1));
  nav->view()->setBackgroundColor(Color::rgba(1, 0, 0));
  nav->navigationItem()->titleView = titleView;
  show(nav);

  auto delegate = std::make_shared<RecordingListDelegate>();
  auto list = VXCrossPromoTableViewController::create(VXCrossPromoHandler::productsToPromote({}, 5),
                                                      VXCrossPromoPresentationStylePush, nullptr,
                                                      "", delegate, "kestravon.lite");
  nav->pushViewController(list, false);
  settle(1);  // settles: the bar's "Get all" button does not keep relaying out the window
  // An empty queue shows that layout has come to rest; a button that asked for a new layout on
  // each pass would leave work pending.
  EXPECT_EQ(platform::RunLoop::main().pendingCount(), 0u);
  EXPECT_TRUE(bar->isTranslucent());
  // Images are compared by pointer, so this says the bar holds another image object, and the check
  // after the pop says the very same object is back.
  EXPECT_NE(bar->shadowImage(), shadow);
  EXPECT_TRUE(bar->backgroundImage());
  EXPECT_EQ(nav->view()->backgroundColor(), Color::clearColor());
  EXPECT_EQ(bar->barTintColor(), Color::whiteColor());
  // In this style "Get all" sits in the navigation bar, so the button inside the list is hidden.
  // It still serves below as the model for the insets.
  EXPECT_TRUE(list->getAllAppsButton()->isHidden());
  EXPECT_TRUE(list->customNavBar()->isHidden());
  auto item = list->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(item);
  auto getAll = std::dynamic_pointer_cast<Button>(item->customView.value());
  ASSERT_TRUE(getAll);
  EXPECT_EQ(getAll->currentTitle(), "Get all");
  // The custom view must be a direct child of the bar, otherwise its frame would be in another
  // coordinate system.
  EXPECT_EQ(getAll->superview(), bar.get());
  EXPECT_EQ(getAll->titleEdgeInsets(), list->getAllAppsButton()->titleEdgeInsets());
  EXPECT_FALSE(getAll->adjustsImageWhenHighlighted());
  EXPECT_DOUBLE_EQ(getAll->frame().width(),
                   expectedGetAllWidth(*getAll, getAll->sizeThatFits({}).width));

  nav->popViewControllerAnimated(false);
  settle(1);
  EXPECT_FALSE(bar->isTranslucent());
  // The screen under it keeps its bar colour (white titles on a white bar could not be read).
  EXPECT_EQ(bar->barTintColor(), Color::rgba(0, 0, 1));
  EXPECT_EQ(bar->shadowImage(), shadow);
  EXPECT_FALSE(bar->backgroundImage());
  EXPECT_EQ(nav->view()->backgroundColor(), Color::rgba(1, 0, 0));
  EXPECT_EQ(nav->navigationItem()->titleView, titleView);
  // Push is style 0. The dismissal pair has to follow the pop although nobody called a close
  // method on the list.
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"willPresent:0", "willDismiss:0", "didDismiss"}));
}

// In the drawer the list brings its own bar: no title, the drawer's item on the
// left, "Get all" on the right, transparent over the list's colour.
TEST_F(CrossPromoScreenTest, TheDrawerListShowsItsOwnBar) {
  using namespace platform::ui;
  // The item carries a view of its own so that the test can see which bar it ends up in.
  auto drawerItem = std::make_shared<BarButtonItem>();
  drawerItem->customView = std::make_shared<View>(Rect(0, 0, 30, 30));
  auto list = VXCrossPromoTableViewController::create(VXCrossPromoHandler::productsToPromote({}, 5),
                                                      VXCrossPromoPresentationStyleDrawer,
                                                      drawerItem, "", {}, "kestravon.lite");
  show(list);
  settle(1);
  EXPECT_EQ(platform::RunLoop::main().pendingCount(), 0u);
  auto own = list->customNavBar();
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->isHidden());
  auto top = own->topItem();
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->title.empty());
  EXPECT_EQ(top->leftBarButtonItem(), drawerItem);
  ASSERT_TRUE(top->rightBarButtonItem());
  auto getAll = std::dynamic_pointer_cast<Button>(top->rightBarButtonItem()->customView.value());
  ASSERT_TRUE(getAll);
  EXPECT_EQ(getAll->superview(), own.get());
  EXPECT_EQ(drawerItem->customView->superview(), own.get());
  EXPECT_TRUE(own->isTranslucent());
  EXPECT_TRUE(own->backgroundImage());
  // The list's own navigation item stays empty, so a bar around the drawer would not show a second
  // "Get all".
  EXPECT_TRUE(list->navigationItem()->rightBarButtonItems.empty());
  EXPECT_TRUE(list->getAllAppsButton()->isHidden());
}

}  // namespace
}  // namespace kv::test
