// The desktop's habits on the phone's screen: the wheel scrolls what is under the pointer, Tab
// moves through the text fields, Escape goes back as a back or close item would.
#include "platform/ui/desktop_input.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/alert_view.h"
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

}  // namespace
}  // namespace platform::ui
