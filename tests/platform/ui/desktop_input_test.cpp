// The desktop's habits on the phone's screen: the wheel scrolls what is under the pointer, Tab
// moves through the text fields, Escape goes back as a back or close item would.
#include "platform/ui/desktop_input.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using graphics::Rect;

class DesktopInputTest : public test::UiTest {
 protected:
  void show(std::shared_ptr<ViewController> root) {
    window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    settle();
  }
  void TearDown() override {
    for (const auto& dialog : Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    if (window) {
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    window.reset();
    UiTest::TearDown();
  }
  std::shared_ptr<Window> window;
};

TEST_F(DesktopInputTest, TheWheelScrollsTheInnermostScrollViewThatCanMove) {
  auto root = std::make_shared<ViewController>();
  show(root);
  auto outer = std::make_shared<ScrollView>(Rect(0, 0, 375, 667));
  outer->setContentSize({375, 2000});
  root->view()->addSubview(outer);
  auto inner = std::make_shared<ScrollView>(Rect(0, 100, 375, 200));
  inner->setContentSize({375, 260});
  outer->addSubview(inner);
  struct WheelCase {
    const char* name;
    graphics::Point at;
    double dy;
    double inner, outer;
  };
  const WheelCase cases[] = {
      {"inner scrolls first", {100, 150}, 40, 40, 0},
      {"inner stops at its end", {100, 150}, 40, 60, 0},
      {"then the outer one", {100, 150}, 40, 60, 40},
      {"outside the inner one", {100, 500}, 80, 60, 120},
      {"back up, inner first", {100, 110}, -200, 0, 120},
      {"outer stops at its top", {100, 500}, -500, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::scrollAt(*window, c.at, 0, c.dy);
    EXPECT_EQ(inner->contentOffset().y, c.inner);
    EXPECT_EQ(outer->contentOffset().y, c.outer);
  }
  // Nothing can move: nothing happens.
  EXPECT_FALSE(desktop::scrollAt(*window, {100, 500}, 0, -10));
  outer->setScrollEnabled(false);
  EXPECT_FALSE(desktop::scrollAt(*window, {100, 500}, 0, 10));
}

// A form whose next field takes input only once its row is chosen moves on by itself.
TEST_F(DesktopInputTest, TabLetsTheScreenMoveOnBeforeTheReadingOrder) {
  struct RowForm : ViewController {
    std::shared_ptr<TextField> next;
    int asked = 0;
    bool focusNextField() override {
      ++asked;
      if (!next || next->isEnabled())
        return false;
      next->setEnabled(true);
      return next->becomeFirstResponder();
    }
  };
  auto form = std::make_shared<RowForm>();
  show(form);
  auto first = std::make_shared<TextField>(Rect(20, 100, 300, 30));
  form->next = std::make_shared<TextField>(Rect(20, 200, 300, 30));
  form->next->setEnabled(false);
  form->view()->addSubview(first);
  form->view()->addSubview(form->next);
  ASSERT_TRUE(first->becomeFirstResponder());
  EXPECT_TRUE(desktop::focusNextTextInput(*window));
  EXPECT_EQ(form->asked, 1);
  EXPECT_TRUE(form->next->isFirstResponder());
  // Declined: the reading order goes on, round to the first field.
  EXPECT_TRUE(desktop::focusNextTextInput(*window));
  EXPECT_EQ(form->asked, 2);
  EXPECT_TRUE(first->isFirstResponder());
  first->resignFirstResponder();
}

TEST_F(DesktopInputTest, TabMovesThroughTheFieldsInReadingOrder) {
  auto root = std::make_shared<ViewController>();
  show(root);
  auto second = std::make_shared<TextField>(Rect(20, 200, 300, 30));
  auto first = std::make_shared<TextField>(Rect(20, 100, 300, 30));
  auto hidden = std::make_shared<TextField>(Rect(20, 150, 300, 30));
  hidden->setHidden(true);
  auto third = std::make_shared<TextField>(Rect(20, 300, 300, 30));
  for (const auto& f : {second, first, hidden, third})
    root->view()->addSubview(f);
  EXPECT_TRUE(desktop::focusNextTextInput(*window));
  EXPECT_TRUE(first->isFirstResponder());
  desktop::focusNextTextInput(*window);
  EXPECT_TRUE(second->isFirstResponder());
  desktop::focusNextTextInput(*window);
  EXPECT_TRUE(third->isFirstResponder());
  desktop::focusNextTextInput(*window);
  EXPECT_TRUE(first->isFirstResponder());
  first->resignFirstResponder();
  for (const auto& f : {second, first, third})
    f->removeFromSuperview();
  EXPECT_FALSE(desktop::focusNextTextInput(*window));
}

TEST_F(DesktopInputTest, EscapePopsTheInnermostStackThenDismissesThenCancelsAlerts) {
  auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  show(nav);
  nav->pushViewController(std::make_shared<ViewController>(), false);
  settle();
  auto presentedNav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  nav->presentViewController(presentedNav, false);
  settle();
  presentedNav->pushViewController(std::make_shared<ViewController>(), false);
  settle();

  EXPECT_TRUE(desktop::goBack(*window));  // pops the presented stack
  settle();
  EXPECT_EQ(presentedNav->viewControllers().size(), 1u);
  EXPECT_TRUE(desktop::goBack(*window));  // dismisses it
  settle();
  EXPECT_FALSE(nav->presentedViewController());
  EXPECT_TRUE(desktop::goBack(*window));  // pops the root stack
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_FALSE(desktop::goBack(*window));

  int cancelled = -1;
  class Recorder : public AlertViewDelegate {
   public:
    explicit Recorder(int& i) : index(i) {}
    void alertViewDidDismissWithButtonIndex(AlertView&, int b) override { index = b; }
    int& index;
  };
  auto recorder = std::make_shared<Recorder>(cancelled);
  auto alert = AlertView::create("Title", "Message", recorder, "Cancel", {"OK"});
  alert->show();
  settle();
  EXPECT_TRUE(desktop::goBack(*window));
  settle();
  EXPECT_EQ(cancelled, 0);
  EXPECT_TRUE(Dialog::visibleDialogs().empty());
}

// Escape on each kind of screen: it goes back the way the screen's own items would, and does
// nothing where the screen offers no way back.
TEST_F(DesktopInputTest, EscapeGoesBackAsEachScreenWouldAndNeverStrands) {
  // A screen with a way back of its own (a state of its own to leave), or none at all.
  class Stepping : public ViewController {
   public:
    int steps = 0;
    bool refuses = false;
    bool accessibilityPerformEscape() override {
      if (steps > 0) {
        --steps;
        return true;
      }
      return refuses;
    }
  };
  std::vector<std::string> log;
  auto item = [&](const std::string& name) {
    return std::make_shared<BarButtonItem>(name, BarButtonItemStyle::Plain,
                                           [&log, name](BarButtonItem&) { log.push_back(name); });
  };
  auto sectionRoot = std::make_shared<Stepping>();
  sectionRoot->navigationItem()->setLeftBarButtonItem(item("menu"));
  auto nav = std::make_shared<NavigationController>(sectionRoot);
  show(nav);

  // The root of a section: its leading item opens the menu, not a way back.
  EXPECT_FALSE(desktop::goBack(*window));
  EXPECT_TRUE(log.empty());

  // A pushed screen whose Cancel replaces the back button: Cancel is what runs.
  auto editor = std::make_shared<ViewController>();
  editor->navigationItem()->setLeftBarButtonItem(item("cancel"));
  nav->pushViewController(editor, false);
  settle();
  EXPECT_TRUE(desktop::goBack(*window));
  EXPECT_EQ(log, std::vector<std::string>{"cancel"});
  EXPECT_EQ(nav->viewControllers().size(), 2u);

  // A Save in its place is no way back: the back step pops instead.
  editor->navigationItem()->setLeftBarButtonItem(barButtonItemWithSystemItem(
      BarButtonSystemItem::Save, [&](BarButtonItem&) { log.push_back("save"); }));
  EXPECT_TRUE(desktop::goBack(*window));
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(log, std::vector<std::string>{"cancel"});

  // A pushed screen that hides its back button offers no way back.
  auto step = std::make_shared<ViewController>();
  step->navigationItem()->hidesBackButton = true;
  nav->pushViewController(step, false);
  settle();
  EXPECT_FALSE(desktop::goBack(*window));
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  nav->popViewControllerAnimated(false);
  settle();

  // A presented screen: its Close runs (its presenter dismisses it there); without an item of
  // its own it is dismissed.
  auto sheetRoot = std::make_shared<ViewController>();
  auto sheet = std::make_shared<NavigationController>(sheetRoot);
  sheetRoot->navigationItem()->setLeftBarButtonItem(item("close"));
  nav->presentViewController(sheet, false);
  settle();
  EXPECT_TRUE(desktop::goBack(*window));
  EXPECT_EQ(log.back(), "close");
  EXPECT_EQ(nav->presentedViewController(), sheet);
  sheetRoot->navigationItem()->setLeftBarButtonItem(nullptr);
  EXPECT_TRUE(desktop::goBack(*window));
  settle();
  EXPECT_FALSE(nav->presentedViewController());

  // A presented screen that steps back through states of its own, then keeps Escape: the way in
  // for a user who must not leave it.
  auto login = std::make_shared<Stepping>();
  login->steps = 2;
  login->refuses = true;
  nav->presentViewController(login, false);
  settle();
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(desktop::goBack(*window));
  settle();
  EXPECT_EQ(login->steps, 0);
  EXPECT_EQ(nav->presentedViewController(), login);
  // Once it lets go, Escape dismisses it.
  login->refuses = false;
  EXPECT_TRUE(desktop::goBack(*window));
  settle();
  EXPECT_FALSE(nav->presentedViewController());

  // An alert controller: its cancel action runs; without one the alert stays.
  for (bool withCancel : {true, false}) {
    auto alert =
        AlertController::alertControllerWithTitle("Title", "Message", AlertControllerStyle::Alert);
    alert->addAction(
        {"OK", AlertActionStyle::Default, [&](const AlertAction&) { log.push_back("ok"); }});
    if (withCancel)
      alert->addAction({"Cancel", AlertActionStyle::Cancel,
                        [&](const AlertAction&) { log.push_back("alert cancel"); }});
    nav->presentViewController(alert, false);
    settle();
    EXPECT_TRUE(desktop::goBack(*window));
    settle();
    EXPECT_EQ(nav->presentedViewController() == alert, !withCancel) << withCancel;
    if (!withCancel)
      nav->dismissViewControllerAnimated(false);
    settle();
  }
  EXPECT_EQ(log.back(), "alert cancel");
}

// A container's child drawn in front (a menu slid over the screen) hears Escape before the
// screen under it; a child slid off the screen does not hear it at all.
TEST_F(DesktopInputTest, EscapeReachesTheChildInFrontFirst) {
  class Panel : public ViewController {
   public:
    int escapes = 0;
    bool accessibilityPerformEscape() override {
      ++escapes;
      return true;
    }
  };
  auto container = std::make_shared<ViewController>();
  show(container);
  auto screen = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  auto menu = std::make_shared<Panel>();
  // The menu is the first child, its view added last: it lies over the screen.
  for (const std::shared_ptr<ViewController>& child :
       {std::shared_ptr<ViewController>(menu), std::shared_ptr<ViewController>(screen)})
    container->addChildViewController(child);
  container->view()->addSubview(screen->view());
  container->view()->addSubview(menu->view());
  menu->view()->setFrame(Rect(0, 0, 270, 667));
  screen->pushViewController(std::make_shared<ViewController>(), false);
  settle();
  EXPECT_TRUE(desktop::goBack(*window));
  EXPECT_EQ(menu->escapes, 1);
  EXPECT_EQ(screen->viewControllers().size(), 2u);
  // Slid away to the left, the menu is no longer shown: the screen goes back.
  menu->view()->setFrame(Rect(-270, 0, 270, 667));
  EXPECT_TRUE(desktop::goBack(*window));
  settle();
  EXPECT_EQ(menu->escapes, 1);
  EXPECT_EQ(screen->viewControllers().size(), 1u);
}

}  // namespace
}  // namespace platform::ui
