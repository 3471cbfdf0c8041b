// Keeps the UI tests independent of one another and of the machine: they
// measure text with the bundled fonts, run on virtual clocks (test::UiTest),
// and each must leave the process-wide UI state as it found it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/font.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/responder.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/bundled_fonts.h"

namespace platform::ui::test {
namespace {

// Virtual time a test's leftovers may take to run out.
constexpr double kSettleLimit = 300;

bool g_uiTestRunning = false;

// What a test left behind in the shared UI state, "" when nothing.
std::string leftovers() {
  std::string found;
  auto add = [&](bool leaked, const char* what) {
    if (leaked)
      found += std::string(found.empty() ? "" : ", ") + what;
  };
  add(!Window::windows().empty(), "a shown window");
  add(Window::keyWindow() != nullptr, "a key window");
  add(Responder::currentFirstResponder() != nullptr, "a first responder");
  add(Application::shared().isKeyboardVisible(), "the keyboard");
  add(Application::shared().delegateWindow() != nullptr, "the delegate window");
  add(Application::shared().isStatusBarHidden(), "a hidden status bar");
  add(!Dialog::visibleDialogs().empty(), "a dialog");
  add(AnimationEngine::shared().hasRunningAnimations(), "a running animation");
  add(RunLoop::main().pendingCount() > 0, "work on the run loop");
  add(Transaction::isOpen(), "an open transaction");
  add(View::isInAnimationBlock(), "an open animation block");
  add(!View::areAnimationsEnabled(), "animations switched off");
  add(Screen::mainScreen().scale() != 2 || Screen::mainScreen().bounds().size != Size{375, 667},
      "a changed screen");
  add(Clock::current().isVirtual(), "an installed clock");
  return found;
}

class Isolation : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { g_uiTestRunning = false; }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (!g_uiTestRunning)
      ADD_FAILURE() << "UI tests derive from test::UiTest (own virtual clock, settled at the end)";
    std::string found = leftovers();
    if (!found.empty())
      ADD_FAILURE() << "the test left " << found << " behind for the next test";
  }
};

class BundledFonts : public ::testing::Environment {
  void SetUp() override { ASSERT_TRUE(kv::test::useBundledFonts()); }
};

[[maybe_unused]] const bool g_registered = [] {
  ::testing::AddGlobalTestEnvironment(new BundledFonts);
  ::testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
  return true;
}();

}  // namespace

UiTest::UiTest() {
  g_uiTestRunning = true;
}

UiTest::~UiTest() {
  // The test's objects are gone; what their going posted runs now, on our clock.
  RunLoop::main().runUntilIdle();
}

void UiTest::settle() {
  auto& loop = RunLoop::main();
  const double limit = clock->monotonic() + kSettleLimit;
  loop.runUntilIdle();
  for (;;) {
    double next = loop.nextDeadline();
    if (!std::isfinite(next) || next > limit)
      break;
    clock.advance(std::max(0.0, next - clock->monotonic()));
    loop.runUntilIdle();
  }
}

}  // namespace platform::ui::test
