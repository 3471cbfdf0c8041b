/*
 * Exercises view controllers, navigation and tab containers, modal presentation, nibs, storyboards
 * and keyboard notifications by driving a window and comparing what happened with an expected
 * list. Controllers that share one log append a line from their appearance callbacks, so a single
 * vector comparison checks both which callbacks ran and their order across controllers. Tests
 * usually show a root controller, clear the log, perform one operation, let the virtual clock
 * carry it to its end, and then compare. Operations without animation are often checked straight
 * away, which also pins that they finish before the call returns.
 */
#include "platform/ui/view_controller.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

using Log = std::vector<std::string>;

// Writes to a log owned by the test, held by reference, so the log must outlive the controller's
// callbacks. Several controllers share one log, and the name prefix tells their entries apart.
class LoggingController : public ViewController {
 public:
  LoggingController(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_.push_back(name_ + ".load"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  // Samples the transition flags while the callback runs, because they hold only for the length of
  // the transition: after a pop has settled, isMovingFromParentViewController() is false again. A
  // controller merely covered by a push logs a bare "a.didDisappear", a popped one
  // "b.didDisappear(moving)".
  void viewDidDisappear(bool) override {
    std::string extra;
    if (isMovingFromParentViewController())
      extra += "(moving)";
    if (isBeingDismissed())
      extra += "(dismissed)";
    // A screen inside a dismissed navigation controller does not report isBeingDismissed() itself,
    // so the container is asked as well. That gives "top.didDisappear(navDismissed)" with no
    // "(dismissed)".
    if (auto* nav = navigationController(); nav && nav->isBeingDismissed())
      extra += "(navDismissed)";
    log_.push_back(name_ + ".didDisappear" + extra);
  }
  // Tests that only care about appearance order erase these entries by searching for "Layout"; a
  // new entry name containing that word would be erased too.
  void viewWillLayoutSubviews() override { log_.push_back(name_ + ".willLayout"); }
  StatusBarStyle preferredStatusBarStyle() const override { return style; }
  StatusBarStyle style = StatusBarStyle::Default;

 private:
  std::string name_;
  Log& log_;
};

// The log is declared before the window so that it is destroyed after it, as the window may still
// hold controllers that refer to the log.
struct Fixture : test::UiTest {
  Log log;
  std::shared_ptr<Window> window = std::make_shared<Window>();
  std::shared_ptr<LoggingController> make(const std::string& name) {
    return std::make_shared<LoggingController>(name, log);
  }
  // Hides UiTest::settle(), so tests calling settle() get this fixed step of one second, while the
  // base TearDown() still runs its own version. The first drain has to come before the advance:
  // animations begin when the turn ends, so without it they would start only after the clock had
  // moved and would still be running. The second drain runs what the advance made due.
  void settle(double seconds = 1) {
    test::drainRunLoop();
    clock.advance(seconds);
    test::drainRunLoop();
  }
};

TEST_F(Fixture, RootAppearsWhenTheWindowShows) {
  auto root = make("root");
  window->setRootViewController(root);
  // Setting the root loads its view, but nothing appears until the window is shown.
  EXPECT_EQ(log, (Log{"root.load"}));
  window->makeKeyAndVisible();
  // Compared without draining the run loop: showing the window runs the appearance callbacks and
  // the layout between them before it returns.
  EXPECT_EQ(log, (Log{"root.load", "root.willAppear", "root.willLayout", "root.didAppear"}));
  EXPECT_EQ(root->view()->frame(), window->bounds());
  EXPECT_TRUE(window->isKeyWindow());
}

// Runs the same push and pop with and without animation, since the callback order must not depend
// on it. The same window serves both passes.
TEST_F(Fixture, PushAndPopRunTheCallbacksInThePhonesOrder) {
  for (bool animated : {false, true}) {
    log.clear();
    auto a = make("a"), b = make("b");
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Drops the entries from loading and showing the first screen, leaving just those of the push.
    log.clear();
    nav->pushViewController(b, animated);
    settle();
    // How many layout passes run, and when, is not part of the order under test.
    std::erase_if(log, [](auto& s) { return s.find("Layout") != std::string::npos; });
    EXPECT_EQ(log,
              (Log{"b.load", "a.willDisappear", "b.willAppear", "a.didDisappear", "b.didAppear"}))
        << animated;
    EXPECT_EQ(b->parentViewController(), nav.get());
    EXPECT_EQ(b->navigationController(), nav.get());
    log.clear();
    // The popped controller is returned at once, even when the pop is animated; the callbacks are
    // compared only after settling.
    EXPECT_EQ(nav->popViewControllerAnimated(animated), b);
    settle();
    std::erase_if(log, [](auto& s) { return s.find("Layout") != std::string::npos; });
    EXPECT_EQ(log,
              (Log{"b.willDisappear", "a.willAppear", "b.didDisappear(moving)", "a.didAppear"}))
        << animated;
    EXPECT_EQ(b->parentViewController(), nullptr);
    EXPECT_FALSE(b->isMovingFromParentViewController());
    window->setRootViewController(nullptr);
  }
}

// Animations begin when the run-loop turn that added them ends: a pushed screen
// whose layout takes 0.3 s still slides in over the whole duration.
TEST_F(Fixture, PushAnimationBeginsAfterTheBusyTurn) {
  // Runs its work in the first layout only. The exchange empties the member before the call, so a
  // later layout pass finds nothing to run and the clock is not advanced a second time.
  struct SlowScreen : ViewController {
    std::function<void()> work;
    void viewWillLayoutSubviews() override {
      if (auto w = std::exchange(work, nullptr))
        w();
    }
  };
  auto nav = std::make_shared<NavigationController>(make("a"));
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  test::drainRunLoop();
  auto slow = std::make_shared<SlowScreen>();
  slow->work = [&] { clock.advance(0.3); };  // heavy work, as the clock sees it
  // Taken before the push, so the difference from the time after the drain is what the turn cost
  // on the virtual clock.
  double pushed = clock->monotonic();
  nav->pushViewController(slow, true);
  test::drainRunLoop();  // the end of the turn: layout, then the animations begin
  double committed = clock->monotonic();
  // Exactly 0.3 s shows that the work ran once, within this drain, and that draining alone does
  // not move the clock.
  EXPECT_NEAR(committed - pushed, 0.3, 1e-9);
  auto slide = slow->view()->layer()->animationForKey("position");
  ASSERT_TRUE(slide);
  // Had the slide begun at the time of the push, 0.3 s of it would already be over before its
  // first frame.
  EXPECT_DOUBLE_EQ(slide->beginTime(), committed);
  // The first frame after the turn shows the screen at its start, off to the right.
  double width = window->bounds().width();
  // The position is the layer's centre, which rests at half the width. One full width further
  // right is 1.5 widths: for a width of 375 that is 187.5 + 375 = 562.5.
  EXPECT_NEAR(slow->view()->layer()->presented<Point>("position", {}).x, width * 1.5, 0.5);
  settle();
  EXPECT_EQ(nav->topViewController(), slow);
  EXPECT_EQ(slow->view()->frame().minX(), 0);
}

TEST_F(Fixture, PopToRootAndDelegateHearWillAndDidShow) {
  auto a = make("a"), b = make("b"), c = make("c");
  auto nav = std::make_shared<NavigationController>(a);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  struct Delegate : NavigationControllerDelegate {
    Log events;
    void navigationControllerWillShowViewController(NavigationController&,
                                                    ViewController& vc,
                                                    bool) override {
      events.push_back("will");
    }
    void navigationControllerDidShowViewController(NavigationController&,
                                                   ViewController&,
                                                   bool) override {
      events.push_back("did");
    }
  };
  auto d = std::make_shared<Delegate>();
  // Set after both pushes, so the events come from the pop alone: one will/did pair, although two
  // controllers leave the stack.
  nav->setDelegate(d);
  log.clear();
  auto popped = nav->popToRootViewControllerAnimated(false);
  EXPECT_EQ(popped.size(), 2u);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(d->events, (Log{"will", "did"}));
  // Only the top controller was on screen: b hears nothing.
  EXPECT_EQ(log, (Log{"c.willDisappear", "a.willAppear", "c.didDisappear(moving)", "a.didAppear"}));
  // The bar's items shrink together with the controller stack.
  EXPECT_EQ(nav->navigationBar()->items().size(), 1u);
}

// The back button the bar draws for a pushed screen takes taps: lifted on it, the
// navigation controller pops animated; hidden, or replaced by left items, it takes
// none; left items that supplement it sit after it and keep their own taps.
TEST_F(Fixture, TappingTheBackButtonPops) {
  enum class Left { None, Replaces, Supplements };
  // One row of the table: how the pushed screen sets up its left side, and whether the bar should
  // then offer a back button.
  struct Case {
    const char* what;
    bool hidesBackButton;
    Left left;
    bool backShown;
  };
  const Case cases[] = {
      {"plain", false, Left::None, true},
      {"hidden", true, Left::None, false},
      {"left item", false, Left::Replaces, false},
      {"supplementing left item", false, Left::Supplements, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = make("a"), b = make("b");
    a->navigationItem()->title = "Root";
    auto nav = std::make_shared<NavigationController>(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    int leftTaps = 0;
    // The item is configured before the push, so the bar is built from its final settings.
    b->navigationItem()->hidesBackButton = c.hidesBackButton;
    if (c.left != Left::None) {
      b->navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
          "Edit", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++leftTaps; }));
      b->navigationItem()->leftItemsSupplementBackButton = c.left == Left::Supplements;
    }
    nav->pushViewController(b, false);
    settle();
    auto bar = nav->navigationBar();
    // Brings the bar's layout up to date before button frames are read from it.
    bar->layoutIfNeeded();
    TouchSynthesizer touches(*window);
    // Button frames are in the bar's coordinates while touches are in the window's. Converting to
    // a null view gives window coordinates, and the centre of the result is the point to touch.
    auto inWindow = [&](Rect r) {
      Rect w = bar->convertRectToView(r, nullptr);
      return Point{w.midX(), w.midY()};
    };
    auto back = bar->backButtonFrame();
    ASSERT_EQ(back.has_value(), c.backShown);
    if (c.left != Left::None) {
      // The left item's place: after the back button, or where the back button would be.
      Rect leftFrame = bar->buttonItemFrames().at(0).second;
      // Buttons start 8 points from the bar's edge and keep 8 points between them. With a back
      // button ending at x = 70, the left item starts at 78; without one it starts at 8.
      EXPECT_EQ(leftFrame.minX(), back ? back->maxX() + 8 : 8);
      touches.tap(inWindow(leftFrame));
      settle();
      EXPECT_EQ(leftTaps, 1);
      // The tap belongs to the left item alone and must not pop as well.
      EXPECT_EQ(nav->topViewController(), b);
    }
    if (!back) {
      // Nothing takes a tap where the back button would be.
      touches.tap(inWindow(Rect(8, 0, 30, bar->bounds().height())));
      settle();
      EXPECT_EQ(nav->viewControllers().size(), 2u);
      window->setRootViewController(nullptr);
      // The remaining checks dereference the back button's frame, so cases without one stop here,
      // with the window's root cleared as at the end of a full pass.
      continue;
    }
    EXPECT_EQ(back->minX(), 8);
    // The button takes touches over the whole height of the bar.
    EXPECT_EQ(back->height(), bar->bounds().height());
    // Pressed, then lifted far away: no pop.
    auto finger = touches.down(inWindow(*back));
    EXPECT_NE(bar->highlightedItem(), nullptr);
    // This point lies well below the bar, so lifting there cancels the press.
    touches.move(finger, Point{160, 400});
    touches.up(finger);
    settle();
    EXPECT_EQ(nav->topViewController(), b);
    // Lifted on it: an animated pop, seen through on the virtual clock.
    log.clear();
    touches.tap(inWindow(*back));
    // Draining starts the pop but leaves the clock where it is, so the transition can be seen
    // still in progress; settle() below completes it.
    test::drainRunLoop();
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_EQ(bar->highlightedItem(), nullptr);
    settle();
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_EQ(b->parentViewController(), nullptr);
    std::erase_if(log, [](auto& s) { return s.find("Layout") != std::string::npos; });
    EXPECT_EQ(log,
              (Log{"b.willDisappear", "a.willAppear", "b.didDisappear(moving)", "a.didAppear"}));
    // The root has no back button.
    EXPECT_FALSE(bar->backButtonFrame());
    window->setRootViewController(nullptr);
  }
}

// A tap on the back button while a push still slides in is dropped; a bar on
// its own drops its top item.
TEST_F(Fixture, BackButtonTapsDuringATransitionAndOnALoneBar) {
  auto a = make("a"), b = make("b"), c = make("c");
  auto nav = std::make_shared<NavigationController>(a);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  // Puts a finished screen under the animated push, so that a pop wrongly accepted during the
  // slide would show up in the stack.
  nav->pushViewController(b, false);
  settle();
  nav->pushViewController(c, true);
  test::drainRunLoop();
  ASSERT_TRUE(nav->isTransitioning());
  auto bar = nav->navigationBar();
  auto back = bar->backButtonFrame();
  ASSERT_TRUE(back);
  Rect w = bar->convertRectToView(*back, nullptr);
  TouchSynthesizer(*window).tap(Point{w.midX(), w.midY()});
  settle();
  // Settling completes the push, and the tap is not kept for later: all three controllers remain.
  EXPECT_EQ(nav->topViewController(), c);
  EXPECT_EQ(nav->viewControllers().size(), 3u);
  window->setRootViewController(nullptr);

  auto lone = std::make_shared<NavigationBar>(Rect(0, 20, 320, 44));
  auto first = std::make_shared<NavigationItem>("First");
  // The last item is the top one; having another beneath it is what gives the bar a back button.
  lone->setItems({first, std::make_shared<NavigationItem>("Second")});
  auto holder = std::make_shared<Window>(Rect(0, 0, 320, 480));
  holder->addSubview(lone);
  holder->makeKeyAndVisible();
  back = lone->backButtonFrame();
  ASSERT_TRUE(back);
  // The bar sits at (0, 20) in its window, so its frame is shifted by hand: a middle at y = 22 in
  // the bar is 42 in the window.
  TouchSynthesizer(*holder).tap(Point{back->midX(), 20 + back->midY()});
  // Checked without settling: a bar with no navigation controller drops its item during the tap
  // itself.
  ASSERT_EQ(lone->items().size(), 1u);
  EXPECT_EQ(lone->topItem(), first);
  EXPECT_FALSE(lone->backButtonFrame());
}

// Presents and dismisses in both modes on the same root. Unlike a push, a presentation reports the
// new screen's didAppear before the old screen's didDisappear.
TEST_F(Fixture, PresentAndDismissWithCompletions) {
  auto root = make("root");
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  for (bool animated : {false, true}) {
    log.clear();
    auto modal = make("modal");
    bool presented = false, dismissed = false;
    // The completions write to locals of this pass, so they have to run before it ends; the
    // settle() calls see to that.
    root->presentViewController(modal, animated, [&] { presented = true; });
    settle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root.get());
    std::erase_if(log, [](auto& s) { return s.find("Layout") != std::string::npos; });
    EXPECT_EQ(log, (Log{"modal.load", "root.willDisappear", "modal.willAppear", "modal.didAppear",
                        "root.didDisappear"}));
    log.clear();
    modal->dismissViewControllerAnimated(animated, [&] { dismissed = true; });
    settle();
    EXPECT_TRUE(dismissed);
    // Layout entries are not filtered out here, so the comparison also requires that dismissing
    // lays out neither screen.
    EXPECT_EQ(log, (Log{"modal.willDisappear", "root.willAppear", "modal.didDisappear(dismissed)",
                        "root.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
  }
}

TEST_F(Fixture, OverCurrentContextLeavesThePresenterOnScreen) {
  auto root = make("root");
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto overlay = make("overlay");
  // Both styles are set before presenting, because they decide whether the presenter is taken off
  // screen and how the overlay comes in.
  overlay->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
  overlay->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
  log.clear();
  root->presentViewController(overlay, true);
  settle();
  // The root logs nothing, since it stays visible beneath the overlay. The list is unfiltered, so
  // one layout is expected between the overlay's two appearance callbacks.
  EXPECT_EQ(log,
            (Log{"overlay.load", "overlay.willAppear", "overlay.willLayout", "overlay.didAppear"}));
  // The cross-dissolve must end fully opaque.
  EXPECT_DOUBLE_EQ(overlay->view()->alpha(), 1);
}

TEST_F(Fixture, DismissingANavigationControllerTellsItsTopScreen) {
  auto root = make("root");
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto top = make("top");
  auto nav = std::make_shared<NavigationController>(top);
  root->presentViewController(nav, false);
  log.clear();
  nav->dismissViewControllerAnimated(false);
  // The navigation controller is a plain one and logs nothing; the entries show that it passes its
  // own disappearance on to its top screen.
  EXPECT_EQ(log, (Log{"top.willDisappear", "root.willAppear", "top.didDisappear(navDismissed)",
                      "root.didAppear"}));
}

TEST_F(Fixture, ChildContainmentFollowsTheContainersAppearance) {
  auto parent = make("parent");
  window->setRootViewController(parent);
  window->makeKeyAndVisible();
  auto child = make("child");
  log.clear();
  // The app's install: add the child, size its view into the container, add it.
  parent->addChildViewController(child);
  // The move counts as begun once the child is added, before its view is in the hierarchy.
  EXPECT_TRUE(child->isMovingToParentViewController());
  auto container = std::make_shared<View>(Rect(0, 0, 320, 480));
  parent->view()->addSubview(container);
  auto cv = child->view();
  EdgeInsets insets{10, 20, 30, 40};
  // The insets run top, left, bottom, right, so a 320 x 480 container leaves 320 - 20 - 40 = 260
  // by 480 - 10 - 30 = 440, placed at (20, 10).
  cv->setFrame(insets.inset(container->bounds()));
  // The parent is already on screen, so installing the view makes the child appear without any
  // explicit transition call.
  container->addSubview(cv);
  child->didMoveToParentViewController(parent.get());
  EXPECT_EQ(cv->frame(), Rect(20, 10, 260, 440));
  EXPECT_EQ(log, (Log{"child.load", "child.willAppear", "child.didAppear"}));
  log.clear();
  // The first argument says whether the parent is appearing. The child follows within each phase:
  // both hear will when the transition begins and did when it ends, parent first.
  parent->beginAppearanceTransition(false, false);
  parent->endAppearanceTransition();
  EXPECT_EQ(log, (Log{"parent.willDisappear", "child.willDisappear", "parent.didDisappear",
                      "child.didDisappear"}));
  // Brings parent and child back on screen; a child that had already disappeared would have
  // nothing to report when removed.
  parent->beginAppearanceTransition(true, false);
  parent->endAppearanceTransition();
  log.clear();
  // Announces the removal before the view is taken out, so that the child's didDisappear carries
  // "(moving)".
  child->willMoveToParentViewController(nullptr);
  cv->removeFromSuperview();
  child->removeFromParentViewController();
  EXPECT_EQ(log, (Log{"child.willDisappear", "child.didDisappear(moving)"}));
  EXPECT_TRUE(parent->childViewControllers().empty());
}

TEST_F(Fixture, StatusBarFollowsTheChildNamedForIt) {
  auto a = make("a");
  a->style = StatusBarStyle::LightContent;
  auto nav = std::make_shared<NavigationController>(a);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  // The navigation controller sets no style of its own here; the bar takes the one its top screen
  // prefers.
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::LightContent);
  auto b = make("b");
  nav->pushViewController(b, false);
  // Pushing is enough to update the status bar; the style is read without settling.
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::Default);
}

TEST_F(Fixture, TabsSwitchWithAppearanceCallbacks) {
  auto one = make("one"), two = make("two");
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({one, two});
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  log.clear();
  tabs->setSelectedIndex(1);
  std::erase_if(log, [](auto& s) { return s.find("Layout") != std::string::npos; });
  // The second tab's view is loaded only when it is first selected, and the callbacks then run in
  // the same order as for a push.
  EXPECT_EQ(log, (Log{"two.load", "one.willDisappear", "two.willAppear", "one.didDisappear",
                      "two.didAppear"}));
  EXPECT_EQ(two->tabBarController(), tabs.get());
}

TEST_F(Fixture, NibsAndStoryboardsBuildControllersWithOutlets) {
  auto& registry = NibRegistry::shared();
  registry.registerNib("Card", [](const std::shared_ptr<Object>& owner) {
    NibContents c;
    c.view = std::make_shared<View>(Rect(0, 0, 100, 50));
    auto label = std::make_shared<View>(Rect(0, 0, 10, 10));
    c.view->addSubview(label);
    c.outlets["titleLabel"] = label;
    return c;
  });
  auto vc = std::make_shared<ViewController>("Card");
  // Asking for the view is what loads the nib, so the size comes from the registered builder.
  EXPECT_EQ(vc->view()->bounds().size, (Size{100, 50}));
  auto contents = registry.loadNib("Card");
  ASSERT_TRUE(contents);
  EXPECT_TRUE(contents->outlet<View>("titleLabel"));
  EXPECT_FALSE(registry.loadNib("Missing"));

  // Records what is known when the segue is being prepared: the destination already exists and
  // carries the identifier of its scene.
  struct Source : ViewController {
    std::string prepared;
    void prepareForSegue(StoryboardSegue& s, const std::shared_ptr<Object>&) override {
      prepared = s.identifier() + ">" + s.destinationViewController()->storyboardIdentifier();
    }
  };
  StoryboardDescription d;
  d.initialScene = "list";
  d.scenes["list"] = [] { return std::make_shared<Source>(); };
  d.scenes["detail"] = [] { return std::make_shared<ViewController>(); };
  d.segues.push_back({"showDetail", "list", "detail", SegueKind::Show});
  registry.registerStoryboard("Main", d);
  auto sb = Storyboard::storyboardWithName("Main");
  ASSERT_TRUE(sb);
  // The cast succeeds only if the scene named as initial was built by its own factory.
  auto list = std::dynamic_pointer_cast<Source>(sb->instantiateInitialViewController());
  ASSERT_TRUE(list);
  auto nav = std::make_shared<NavigationController>(list);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  EXPECT_TRUE(list->performSegueWithIdentifier("showDetail", nullptr));
  settle();
  EXPECT_EQ(list->prepared, "showDetail>detail");
  // The source is inside a navigation controller, so a Show segue pushes its destination.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  // An unknown segue is refused with false rather than performed.
  EXPECT_FALSE(list->performSegueWithIdentifier("nothing", nullptr));
  EXPECT_FALSE(Storyboard::storyboardWithName("Other"));
}

TEST_F(Fixture, KeyboardNotificationsFollowTextInputFirstResponder) {
  // The keyboard follows a view that both accepts first-responder status and declares itself a
  // text input.
  struct Field : View {
    using View::View;
    bool canBecomeFirstResponder() const override { return true; }
    bool isTextInput() const override { return true; }
  };
  Log seen;
  std::string frame;
  auto t1 = NotificationCenter::defaultCenter().addObserver(
      kUIKeyboardWillShowNotification, nullptr, [&](const Notification& n) {
        seen.push_back("willShow");
        frame = n.userInfo[kUIKeyboardFrameEndUserInfoKey].stringValue();
      });
  auto t2 = NotificationCenter::defaultCenter().addObserver(
      kUIKeyboardDidHideNotification, nullptr,
      [&](const Notification&) { seen.push_back("didHide"); });
  auto a = std::make_shared<Field>(Rect()), b = std::make_shared<Field>(Rect());
  EXPECT_TRUE(a->becomeFirstResponder());
  EXPECT_TRUE(b->becomeFirstResponder());  // moving between fields keeps the keyboard
  EXPECT_TRUE(b->resignFirstResponder());
  // Two fields took focus in turn, yet there is one show and one hide: the keyboard leaves only
  // when the last field resigns.
  EXPECT_EQ(seen, (Log{"willShow", "didHide"}));
  // The keyboard sits at the bottom of the 375 x 667 screen: 667 - 216 = 451.
  EXPECT_EQ(frame, "{{0, 451}, {375, 216}}");
}

TEST_F(Fixture, OrientationQuestionsGiveThePhonesAnswersAndAScreenThatNeverTurns) {
  class PortraitOnly : public ViewController {
   public:
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override {
      return kInterfaceOrientationMaskPortrait;
    }
  };
  ViewController plain;
  EXPECT_TRUE(plain.shouldAutorotate());
  // The masks are bit sets: portrait (2) plus both landscapes (24) gives 26. The full mask of 30
  // has one further bit, 4, which the default leaves out.
  EXPECT_EQ(plain.supportedInterfaceOrientations(), 26u);
  EXPECT_EQ(plain.preferredInterfaceOrientationForPresentation(), InterfaceOrientation::Portrait);
  EXPECT_EQ(plain.interfaceOrientation(), InterfaceOrientation::Portrait);
  PortraitOnly portrait;
  // Calling through a const base reference proves that the overrides really replace the base's
  // virtual methods.
  const ViewController& asked = portrait;  // answered through the base, as a container asks
  EXPECT_FALSE(asked.shouldAutorotate());
  EXPECT_EQ(asked.supportedInterfaceOrientations(), 2u);
  EXPECT_EQ(kInterfaceOrientationMaskAll, 30u);
  EXPECT_EQ(kInterfaceOrientationMaskLandscape, 24u);
}

}  // namespace
}  // namespace platform::ui
