/*
 * Checks how the screen trace names the view controllers in sight and when it writes to its file.
 * One test plants a child page under a root controller in turn and compares the returned string;
 * the other points KV_SCREEN_TRACE at a temporary file and reads back the lines written. Both need
 * a key, visible window with a root controller before they ask for a trace.
 */
#include "platform/ui/screen_trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

// These stand outside the namespace because the trace prints type names as qualified: the tests
// expect the bare "TraceRootController".
class TraceRootController : public platform::ui::ViewController {};
class TracePageController : public platform::ui::ViewController {};
class TraceSheetController : public platform::ui::ViewController {};

namespace platform::ui {
namespace {

using ScreenTraceTest = test::UiTest;

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

TEST_F(ScreenTraceTest, NamesTheControllersOnScreenAndLeavesOutHiddenAndOffScreenOnes) {
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<TraceRootController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  const Rect bounds = window->bounds();

  struct Case {
    const char* what;
    Rect frame;
    bool hidden;
    double alpha;
    bool shown;
  };
  // The second page keeps 10 points inside the window; the third starts exactly at its right edge,
  // so it touches the window without overlapping it.
  const Case cases[] = {
      {"inside", Rect(0, 0, 100, 100), false, 1, true},
      {"partly inside", Rect(bounds.width() - 10, 0, 100, 100), false, 1, true},
      {"next page, out of sight", Rect(bounds.width(), 0, bounds.width(), 100), false, 1, false},
      {"hidden", Rect(0, 0, 100, 100), true, 1, false},
      {"transparent", Rect(0, 0, 100, 100), false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = std::make_shared<TracePageController>();
    root->addChildViewController(page);
    page->view()->setFrame(c.frame);
    page->view()->setHidden(c.hidden);
    page->view()->setAlpha(c.alpha);
    root->view()->addSubview(page->view());
    EXPECT_EQ(describeVisibleControllers(),
              c.shown ? "TraceRootController TracePageController" : "TraceRootController");
    // Both ties are undone, view and controller, so the next case starts with the root alone.
    page->view()->removeFromSuperview();
    page->removeFromParentViewController();
  }
}

TEST_F(ScreenTraceTest, WritesALineOnlyWhenWhatIsOnScreenChanged) {
  kv::test::TempDir dir;
  const std::string path = (dir.path() / "screens.txt").string();
  kv::test::ScopedEnv trace("KV_SCREEN_TRACE", path.c_str());
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<TraceRootController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();

  traceVisibleControllers();
  traceVisibleControllers();
  auto sheet = std::make_shared<TraceSheetController>();
  root->presentViewController(sheet, false, nullptr);
  settle();
  traceVisibleControllers();
  traceVisibleControllers();

  auto written = readLines(path);
  // Four direct calls leave two lines: the repeat after each change adds nothing.
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], "TraceRootController");
  // Only the sheet's name is looked for, so the line may name the root as well.
  EXPECT_NE(written[1].find("TraceSheetController"), std::string::npos) << written[1];
  root->dismissViewControllerAnimated(false, nullptr);
  settle();
}

}  // namespace
}  // namespace platform::ui
