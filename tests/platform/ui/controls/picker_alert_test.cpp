/*
 * Checks the picker view, alert views, action sheets and the alert controller by acting as their
 * data source and delegate and recording what they report. NumberWheel turns rows into values and
 * hands out labels, while AlertLog writes each callback as a string, so that one comparison covers
 * both the calls and their order. The tests drive the controls by code, by synthesized touches and
 * by events sent to drawn buttons. Dialogs are also compared with stored pictures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/picker_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using PickerTest = test::ControlsTest;

// Values min + row * step, as the app's number pickers map them.
struct NumberWheel : PickerViewDataSource, PickerViewDelegate {
  // The tests change these while the picker is in use and then reload it, so that it asks for the
  // row count again.
  int min = 0, max = 100, step = 5;
  std::vector<int> reported;
  int created = 0, reused = 0;
  int numberOfComponentsInPickerView(PickerView&) override { return 2; }
  int pickerViewNumberOfRowsInComponent(PickerView&, int c) override {
    // `max` itself is not a row: 0 to 100 in steps of 5 gives 20 rows, the last one being 95.
    // Equal `min` and `max` give an empty wheel.
    return c == 0 ? (max - min) / step : 1;
  }
  double pickerViewWidthForComponent(PickerView&, int c) override { return c == 0 ? 100 : 5; }
  double pickerViewRowHeightForComponent(PickerView&, int) override { return 30; }
  std::shared_ptr<View> pickerViewViewForRow(PickerView&,
                                             int row,
                                             int c,
                                             std::shared_ptr<View> reusing) override {
    // The cast gives null both for no view and for a view that is not a label, so either case
    // makes a new label.
    auto label = std::dynamic_pointer_cast<Label>(reusing);
    if (label) {
      ++reused;
    } else {
      ++created;
      label = std::make_shared<Label>();
    }
    // The text is set on reused labels too, since they still hold the text of the row they showed
    // before.
    label->setText(c == 0 ? std::to_string(min + row * step) : "");
    return label;
  }
  void pickerViewDidSelectRow(PickerView&, int row, int c) override {
    // The value is stored rather than the row, so row 4 is recorded as 20.
    reported.push_back(min + row * step);
  }
};

TEST_F(PickerTest, RowsValuesSelectionAndReuse) {
  auto wheel = std::make_shared<NumberWheel>();
  auto picker = std::make_shared<PickerView>(Rect(0, 0, 320, 216));
  picker->setDataSource(wheel);
  picker->setDelegate(wheel);
  auto w = windowWith(picker);
  EXPECT_EQ(picker->numberOfComponents(), 2);
  EXPECT_EQ(picker->numberOfRowsInComponent(0), 20);
  EXPECT_EQ(picker->rowSizeForComponent(0), (Size{100, 30}));
  Rect c0 = picker->rectForComponent(0), c1 = picker->rectForComponent(1);
  EXPECT_EQ(c1.minX() - c0.maxX(), 5);
  // The group's centre is half the picker's width, 320 / 2 = 160.
  EXPECT_NEAR((c0.minX() + c1.maxX()) / 2, 160, 1e-9);  // centred as a group

  picker->selectRow(11, 0, false);  // programmatic: no report
  EXPECT_EQ(picker->selectedRowInComponent(0), 11);
  EXPECT_TRUE(wheel->reported.empty());
  auto shown = picker->viewForRow(11, 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(std::static_pointer_cast<Label>(shown)->text(), "55");
  // The row's frame is in its superview's coordinates, so it is converted to the picker's, where
  // the band's centre is 216 / 2 = 108.
  EXPECT_EQ(picker->convertRectFromView(shown->frame(), shown->superview()).midY(),
            108);                          // in the selection band
  // Row 0 lies 11 * 30 = 330 points above the band, and the picker reaches only 108 points from
  // it.
  EXPECT_FALSE(picker->viewForRow(0, 0));  // far away: not visible
  EXPECT_GT(wheel->reused, 0);             // rows that left were reused

  picker->selectRow(500, 0, true);  // clamped to the last row
  EXPECT_EQ(picker->selectedRowInComponent(0), 19);

  // A tap one row below the band turns the wheel there and reports it.
  picker->selectRow(3, 0, false);
  // One row is 30 points tall, so 30 below the band's centre hits the middle of row 4, whose value
  // is 4 * 5 = 20.
  TouchSynthesizer(*w).tap(Point{c0.midX(), 108 + 30});
  EXPECT_EQ(picker->selectedRowInComponent(0), 4);
  EXPECT_EQ(wheel->reported, (std::vector<int>{20}));

  // Reloading with fewer rows keeps the selection within them.
  wheel->max = 10;
  picker->reloadAllComponents();
  EXPECT_EQ(picker->selectedRowInComponent(0), 1);
  wheel->min = wheel->max = 0;
  picker->reloadComponent(0);
  // With no rows left there is no selection, which reads as -1.
  EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

TEST_F(PickerTest, TitlesWithoutViewsBecomeLabels) {
  struct Titles : PickerViewDataSource, PickerViewDelegate {
    int numberOfComponentsInPickerView(PickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(PickerView&, int) override { return 3; }
    std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int) override {
      // The index is not checked here; it stays in range because the row count above is 3,
      // matching the three titles.
      return std::vector<std::string>{"km", "mi", "m"}[row];
    }
  };
  auto t = std::make_shared<Titles>();
  auto picker = std::make_shared<PickerView>();
  picker->setDataSource(t);
  picker->setDelegate(t);
  picker->selectRow(1, 0, false);
  auto v = std::dynamic_pointer_cast<Label>(picker->viewForRow(2, 0));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text(), "m");
  // This delegate gives no row height, so the picker's own default applies.
  EXPECT_EQ(picker->rowSizeForComponent(0).height, 32);
}

using AlertTest = test::ControlsTest;

// One log serves both kinds of dialog. Sheets record only the click and the end of the dismissal,
// so a tapped sheet leaves two entries where an alert leaves three.
struct AlertLog : AlertViewDelegate, ActionSheetDelegate {
  std::vector<std::string> calls;
  void alertViewClickedButtonAtIndex(AlertView& a, int i) override {
    calls.push_back("clicked " + std::to_string(i) + " tag " + std::to_string(a.tag()));
  }
  void alertViewWillDismissWithButtonIndex(AlertView&, int i) override {
    calls.push_back("will " + std::to_string(i));
  }
  void alertViewDidDismissWithButtonIndex(AlertView&, int i) override {
    calls.push_back("did " + std::to_string(i));
  }
  void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override {
    calls.push_back("sheet " + std::to_string(i));
  }
  void actionSheetDidDismissWithButtonIndex(ActionSheet&, int i) override {
    calls.push_back("sheet did " + std::to_string(i));
  }
};

TEST_F(AlertTest, ButtonIndexesAndDelegateOrder) {
  auto log = std::make_shared<AlertLog>();
  auto alert = AlertView::create("Want to use your Tarvo?", "Turn on Bluetooth", log, "Ok, got it!",
                                 {"Settings", "Later"});
  alert->setTag(2);
  // The cancel button takes index 0 and the others follow in the order given: "Settings" is 1 and
  // "Later" is 2.
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  EXPECT_EQ(alert->numberOfButtons(), 3);
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "Later");
  alert->show();
  EXPECT_TRUE(alert->isVisible());
  ASSERT_EQ(Dialog::visibleDialogs().size(), 1u);
  alert->tapButtonAtIndex(2);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(Dialog::visibleDialogs().empty());
  // Programmatic dismissal skips the click.
  alert->show();
  alert->dismissWithClickedButtonIndex(0, true);
  // The tap gives click, will and did, and the dismissal by code only will and did. All are logged
  // without advancing the clock.
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"clicked 2 tag 2", "will 2", "did 2", "will 0", "did 0"}));

  auto login = AlertView::create("Log in", "", log, "Cancel", {"OK"});
  login->setAlertViewStyle(AlertViewStyle::LoginAndPasswordInput);
  // The login field comes first and hides nothing, the password field second; an index past them
  // gives null.
  EXPECT_FALSE(login->textFieldAtIndex(0)->isSecureTextEntry());
  EXPECT_TRUE(login->textFieldAtIndex(1)->isSecureTextEntry());
  EXPECT_FALSE(login->textFieldAtIndex(2));

  // Sheets: destructive first, cancel last.
  log->calls.clear();
  auto sheet = ActionSheet::create("Photo", log, "Cancel", "Delete", {"Camera", "Library"});
  // "Delete" is 0, "Camera" 1, "Library" 2 and "Cancel" 3, so the cancel index depends on how many
  // other buttons there are.
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  sheet->showInView(nullptr);
  sheet->tapButtonAtIndex(3);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"sheet 3", "sheet did 3"}));
}

// A button's title drawn in the dialog (nullptr if none).
Button* dialogButton(View& dialog, const std::string& title) {
  // Only direct subviews are searched and the first match wins. The pointer is not owning, so it
  // is good only as long as the dialog keeps that button.
  for (const auto& v : dialog.subviews())
    if (auto* b = dynamic_cast<Button*>(v.get()); b && b->titleLabel()->text() == title)
      return b;
  return nullptr;
}

// The dialogs show their texts and buttons (two side by side, the cancel one left; more one
// per row, the cancel one last; sheets at the bottom) and a touch on a drawn button answers.
TEST_F(AlertTest, DialogsShowTheirTextsAndATouchedButtonAnswers) {
  auto log = std::make_shared<AlertLog>();
  struct Case {
    std::shared_ptr<Dialog> dialog;
    std::string picture;
  };
  auto two = AlertView::create("GPS signal is weak",
                               "Tracking may currently be inaccurate. To improve the signal, try "
                               "to be in open areas or turn on your mobile connection.",
                               log, "Cancel", {"Continue"});
  // Passing std::nullopt leaves out the cancel button, so all three buttons are ordinary ones.
  auto three = AlertView::create("Unfinished activity found", "", log, std::nullopt,
                                 {"Resume now", "Stop and save", "Delete"});
  auto sheet = ActionSheet::create("Photo", log, "Cancel", "Delete", {"Camera", "Library"});
  for (const auto& c : std::vector<Case>{{two, "alert_two_buttons.png"},
                                         {three, "alert_three_buttons.png"},
                                         {sheet, "action_sheet.png"}}) {
    SCOPED_TRACE(c.picture);
    // Alerts and sheets are shown by different calls, so the cast picks one; each case is one or
    // the other, which makes the static cast below valid.
    if (auto a = std::dynamic_pointer_cast<AlertView>(c.dialog))
      a->show();
    else
      std::static_pointer_cast<ActionSheet>(c.dialog)->showInView(nullptr);
    auto image = c.dialog->snapshotImage(2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(test::matchesReference(image->bitmap(), c.picture));
    // Each dialog is dismissed before the next is shown. This adds entries to the log, which is
    // why it is cleared before the touch check.
    c.dialog->dismissWithClickedButtonIndex(0, false);
  }
  const Rect screen = Screen::mainScreen().bounds();
  // The sheet has been dismissed by now but keeps its frame, which ends 8 points above the bottom
  // of the screen.
  EXPECT_NEAR(sheet->frame().maxY(), screen.size.height - 8, 0.5);

  log->calls.clear();
  two->show();
  Button* cont = dialogButton(*two, "Continue");
  Button* cancel = dialogButton(*two, "Cancel");
  ASSERT_TRUE(cont && cancel);
  EXPECT_LT(cancel->frame().minX(), cont->frame().minX());
  // The event goes straight to the button, so this checks how the dialog wired it, not the hit
  // testing. "Continue" is index 1, and the tag is 0 as none was set.
  cont->sendActionsForControlEvents(kControlEventTouchUpInside);
  EXPECT_FALSE(two->isVisible());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"clicked 1 tag 0", "will 1", "did 1"}));
}

TEST_F(AlertTest, AlertControllerRunsTheHandlerAfterDismissal) {
  auto root = std::make_shared<ViewController>();
  auto w = std::make_shared<Window>(Rect(0, 0, 320, 480));
  w->setRootViewController(root);
  w->makeKeyAndVisible();
  auto ac = AlertController::alertControllerWithTitle("Delete?", "", AlertControllerStyle::Alert);
  std::vector<std::string> ran;
  // An action may come without a handler. Indexes follow the order of adding, so "Delete" is 1.
  ac->addAction({"Cancel", AlertActionStyle::Cancel, nullptr});
  ac->addAction({"Delete", AlertActionStyle::Destructive, [&](const AlertAction& a) {
                   // The handler notes whether the alert is still presented at the moment it runs,
                   // so " gone" proves that the dismissal came first.
                   ran.push_back(a.title + (root->presentedViewController() ? " shown" : " gone"));
                 }});
  ac->addTextFieldWithConfigurationHandler([](TextField& f) { f.setPlaceholder("Name"); });
  EXPECT_EQ(ac->textFields().front()->placeholder(), "Name");
  root->presentViewController(ac, false);
  // The run loop is drained so that queued work is done before the presented controller is
  // checked, and again after the tap before `ran` is read.
  test::drainRunLoop();
  ASSERT_EQ(root->presentedViewController(), ac);
  ac->tapActionAtIndex(1);
  test::drainRunLoop();
  EXPECT_EQ(ran, (std::vector<std::string>{"Delete gone"}));
}

}  // namespace
}  // namespace platform::ui
