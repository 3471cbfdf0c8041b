// The host's rest line: written once each time the loop comes to rest, never while something
// moves or keeps redrawing (then a busy line names the view), followed by the controls in sight.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/screen_trace.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

class RestTraceSpinnerHolder : public platform::ui::View {
 public:
  using View::View;
};

namespace platform::ui {
namespace {

class RestTraceTest : public test::UiTest {
 protected:
  RestTraceTest()
      : path_((dir_.path() / "trace.txt").string()), env_("KV_SCREEN_TRACE", path_.c_str()) {
    window_ = std::make_shared<Window>();
    window_->setBackgroundColor(Color::whiteColor());
    window_->makeKeyAndVisible();
    host_ = WindowHost::createOffscreen();
  }
  ~RestTraceTest() override { window_->setHidden(true); }

  // The head lines ("rest ..." / "busy ...") written so far.
  std::vector<std::string> heads(const char* word) const {
    std::vector<std::string> out;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(word, 0) == 0)
        out.push_back(line);
    return out;
  }
  // Steps the host every frame for `seconds` of the clock.
  void run(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) {
      clock.advance(1.0 / 60);
      host_->step();
    }
  }
  static long field(const std::string& line, int index) {
    std::istringstream in(line);
    std::string word;
    long value = 0;
    in >> word;
    for (int i = 0; i <= index; ++i)
      in >> value;
    return value;
  }

  kv::test::TempDir dir_;
  std::string path_;
  kv::test::ScopedEnv env_;
  std::shared_ptr<Window> window_;
  std::unique_ptr<WindowHost> host_;
};

TEST_F(RestTraceTest, AnAnimationReportsRestOnlyWhenItEnds) {
  auto box = std::make_shared<View>(Rect(10, 10, 50, 50));
  box->setBackgroundColor(Color::blueColor());
  window_->addSubview(box);
  // Drawing the first frame posts work: the next turn runs it and comes to rest.
  host_->step();
  host_->step();
  ASSERT_EQ(heads("rest ").size(), 1u) << busyReason();
  host_->step();
  host_->step();
  EXPECT_EQ(heads("rest ").size(), 1u) << "one line per reaching rest";

  View::animateWithDuration(0.5, [&] { box->setFrame(Rect(100, 100, 50, 50)); });
  run(0.4);
  EXPECT_EQ(heads("rest ").size(), 1u) << "no rest while the box moves";
  run(0.3);
  auto rests = heads("rest ");
  ASSERT_EQ(rests.size(), 2u);
  EXPECT_GT(field(rests[1], 0), field(rests[0], 0)) << "frames presented meanwhile";
  EXPECT_EQ(field(rests[1], 0), host_->framesDrawn());
  EXPECT_GT(field(rests[1], 1), field(rests[0], 1)) << "sequence";
  box->removeFromSuperview();
}

TEST_F(RestTraceTest, AViewThatKeepsRedrawingNeverRestsAndIsNamed) {
  auto holder = std::make_shared<RestTraceSpinnerHolder>(Rect(0, 0, 100, 100));
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  holder->addSubview(spinner);
  window_->addSubview(holder);
  host_->step();
  const size_t before = heads("rest ").size();
  spinner->startAnimating();
  run(3);
  EXPECT_EQ(heads("rest ").size(), before);
  auto busy = heads("busy ");
  ASSERT_FALSE(busy.empty());
  EXPECT_NE(busy.back().find("platform::ui::ActivityIndicatorView in RestTraceSpinnerHolder"),
            std::string::npos)
      << busy.back();
  EXPECT_LE(busy.size(), 13u) << "about four a second";

  spinner->stopAnimating();
  run(0.5);
  EXPECT_EQ(heads("rest ").size(), before + 1);
  holder->removeFromSuperview();
}

// A replayed GPS fix ten times a second that changes nothing drawn.
TEST_F(RestTraceTest, ATimerThatDrawsNothingDoesNotKeepTheLoopFromRest) {
  host_->step();
  host_->step();
  const size_t before = heads("rest ").size();
  int fired = 0;
  auto timer = RunLoop::main().scheduleTimer(0.1, true, [&](Timer&) { ++fired; });
  auto box = std::make_shared<View>(Rect(10, 10, 50, 50));
  window_->addSubview(box);
  run(1);
  EXPECT_GE(fired, 9);
  EXPECT_EQ(heads("rest ").size(), before + 1) << "rest once after the box was drawn";
  timer->invalidate();
  box->removeFromSuperview();
}

TEST_F(RestTraceTest, AnInputThatChangesNothingStillEndsInANewRestLineThatCountsIt) {
  host_->step();
  auto rests = heads("rest ");
  ASSERT_FALSE(rests.empty());
  traceInput();
  host_->step();
  auto after = heads("rest ");
  ASSERT_EQ(after.size(), rests.size() + 1);
  EXPECT_EQ(field(after.back(), 2), field(rests.back(), 2) + 1) << after.back();
  EXPECT_EQ(field(after.back(), 0), field(rests.back(), 0)) << "nothing drawn";
}

// A screen that brings an alert in half a second after a step: the rest line before it says when
// that is due, so a window test waits it out before its next click. Timers do not count.
TEST_F(RestTraceTest, ARestLineSaysWhenTheNextDelayedWorkIsDue) {
  host_->step();
  traceInput();
  host_->step();
  auto idle = heads("rest ");
  ASSERT_FALSE(idle.empty());
  const auto due = [](const std::string& line) {
    std::istringstream in(line);
    std::string word;
    long skipped = 0;
    double seconds = 0;
    in >> word >> skipped >> skipped >> skipped >> skipped >> seconds;
    return seconds;
  };
  EXPECT_EQ(due(idle.back()), -1) << idle.back();

  // A timer (a list's indicators fading) is no delayed work.
  auto timer = RunLoop::main().scheduleTimer(0.3, false, [](Timer&) {});
  traceInput();
  host_->step();
  auto timed = heads("rest ");
  ASSERT_EQ(timed.size(), idle.size() + 1);
  EXPECT_EQ(due(timed.back()), -1) << timed.back();
  timer->invalidate();

  bool ran = false;
  DispatchQueue::main()->after(0.5, [&] { ran = true; });
  traceInput();
  host_->step();
  auto waiting = heads("rest ");
  ASSERT_EQ(waiting.size(), timed.size() + 1);
  EXPECT_NEAR(due(waiting.back()), 0.5, 0.001) << waiting.back();
  run(0.6);
  EXPECT_TRUE(ran);
}
TEST_F(RestTraceTest, ListsTheControlsInSightWithKindFrameStateAndLabel) {
  auto save = Button::buttonWithType(ButtonType::System);
  save->setTitle("Save", kControlStateNormal);
  save->setFrame(Rect(10, 100, 80, 40));
  window_->addSubview(save);
  auto off = Button::buttonWithType(ButtonType::System);
  off->setTitle("Off", kControlStateNormal);
  off->setEnabled(false);
  off->setFrame(Rect(100, 100, 80, 40));
  window_->addSubview(off);
  auto chosen = Button::buttonWithType(ButtonType::System);
  chosen->setTitle("Week", kControlStateNormal);
  chosen->setSelected(true);
  chosen->setFrame(Rect(190, 100, 80, 40));
  window_->addSubview(chosen);
  auto sw = std::make_shared<Switch>();
  sw->setAccessibilityLabel("Auto pause");
  sw->setFrame(Rect(10, 160, 51, 31));
  window_->addSubview(sw);
  auto field = std::make_shared<TextField>(Rect(10, 200, 200, 30));
  field->setPlaceholder("E-mail");
  window_->addSubview(field);
  // A password is listed as drawn: bullets, never its text.
  auto password = std::make_shared<TextField>(Rect(220, 200, 140, 30));
  password->setPlaceholder("Password");
  password->setSecureTextEntry(true);
  password->setText("pw-42");
  window_->addSubview(password);
  auto label = std::make_shared<Label>(Rect(10, 250, 200, 20));
  label->setText("Distance\nkm");
  window_->addSubview(label);
  // Under an opaque sheet drawn later: out of sight.
  auto hidden = std::make_shared<Label>(Rect(10, 300, 200, 20));
  hidden->setText("Under the sheet");
  window_->addSubview(hidden);
  auto sheet = std::make_shared<View>(Rect(0, 290, 375, 100));
  sheet->setBackgroundColor(Color::whiteColor());
  window_->addSubview(sheet);
  // Outside a clipping box: out of sight.
  auto box = std::make_shared<View>(Rect(0, 400, 100, 50));
  box->setClipsToBounds(true);
  auto outside = std::make_shared<Label>(Rect(0, 60, 100, 20));
  outside->setText("Clipped away");
  box->addSubview(outside);
  window_->addSubview(box);
  // Half out of a box that does not clip: drawn whole, but a click reaches only the half inside.
  auto tray = std::make_shared<View>(Rect(0, 500, 375, 100));
  auto half = Button::buttonWithType(ButtonType::System);
  half->setTitle("Half", kControlStateNormal);
  half->setFrame(Rect(10, 80, 100, 40));
  tray->addSubview(half);
  window_->addSubview(tray);
  // The chosen segment is traced selected, as a chosen button is.
  auto units = std::make_shared<SegmentedControl>(std::vector<std::string>{"Pace", "Speed"});
  units->setFrame(Rect(10, 620, 200, 29));
  units->setSelectedSegmentIndex(0);
  window_->addSubview(units);
  // An alert's custom choice: its texts drawn by a view under a clear, untitled button, which is
  // named by the first of them.
  auto choice = std::make_shared<View>(Rect(200, 250, 150, 55));
  auto yes = std::make_shared<Label>(Rect(0, 5, 150, 20));
  yes->setText("Yes");
  choice->addSubview(yes);
  auto detail = std::make_shared<Label>(Rect(0, 30, 150, 20));
  detail->setText("Connect Receiver");
  choice->addSubview(detail);
  window_->addSubview(choice);
  auto over = Button::buttonWithType(ButtonType::Custom);
  over->setFrame(Rect(200, 250, 150, 55));
  window_->addSubview(over);
  // A text view named for what it takes also lists what it holds.
  auto note = std::make_shared<TextView>(Rect(10, 450, 300, 30));
  note->setAccessibilityLabel("Note");
  note->setText("Easy hills");
  window_->addSubview(note);
  host_->step();

  std::vector<std::string> lines;
  {
    std::ifstream in(path_);
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("rest ", 0) == 0) {
        inBlock = true;
        lines.clear();
      } else if (line == "end-controls") {
        inBlock = false;
      } else if (inBlock) {
        lines.push_back(line);
      }
    }
  }
  auto has = [&](const std::string& want) {
    return std::find(lines.begin(), lines.end(), want) != lines.end();
  };
  EXPECT_TRUE(has("control button 10 100 80 40 1 Save"));
  EXPECT_TRUE(has("control button 100 100 80 40 0 Off"));
  EXPECT_TRUE(has("control button 190 100 80 40 3 Week"));
  EXPECT_TRUE(has("control switch 10 160 51 31 1 Auto pause"));
  EXPECT_TRUE(has("control text-field 10 200 200 30 1 E-mail"));
  EXPECT_TRUE(has("control text-field 220 200 140 30 1 " + password->displayedText()));
  EXPECT_EQ(password->displayedText().find("pw-42"), std::string::npos);
  EXPECT_TRUE(has("control label 10 250 200 20 1 Distance km"));
  EXPECT_TRUE(has("control button 10 580 100 20 1 Half"));
  EXPECT_TRUE(has("control segmented 10 620 100 29 3 Pace"));
  EXPECT_TRUE(has("control segmented 110 620 100 29 1 Speed"));
  EXPECT_TRUE(has("control button 200 250 150 55 1 Yes"));
  EXPECT_TRUE(has("control text-view 10 450 300 30 1 Note"));
  EXPECT_TRUE(has("control label 10 450 300 30 0 Easy hills"));
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("Under the sheet"), std::string::npos) << l;
    EXPECT_EQ(l.find("Clipped away"), std::string::npos) << l;
    EXPECT_EQ(l.find("pw-42"), std::string::npos) << l;
    EXPECT_EQ(l.find("control label 10 100"), std::string::npos) << "a button's own title label";
  }
  for (auto* v : {static_cast<View*>(save.get()), static_cast<View*>(off.get()),
                  static_cast<View*>(chosen.get()), static_cast<View*>(sw.get()),
                  static_cast<View*>(field.get()), static_cast<View*>(password.get()),
                  static_cast<View*>(label.get()), static_cast<View*>(hidden.get()),
                  static_cast<View*>(sheet.get()), static_cast<View*>(box.get()),
                  static_cast<View*>(tray.get()), static_cast<View*>(units.get()),
                  static_cast<View*>(choice.get()), static_cast<View*>(over.get()),
                  static_cast<View*>(note.get())})
    v->removeFromSuperview();
}

}  // namespace
}  // namespace platform::ui
