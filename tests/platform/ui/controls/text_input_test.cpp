/*
 * Checks the single-line field and the multi-line text view: editing order, vetoes, selection, and
 * what is drawn. Recording delegates log each question as it is asked, so a refused edit still
 * leaves a trace, and the tests compare the whole log at the end. Text arrives either through the
 * shared application, which passes it to the control being edited, or by direct calls on the
 * control. Tests about appearance compare snapshots taken before and after a state change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/text_view.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using graphics::Font;
using TextFieldTest = test::ControlsTest;

// Records the delegate calls; vetoes what it is told to.
struct FieldLog : TextFieldDelegate {
  std::vector<std::string> calls;
  bool allowBegin = true, allowEnd = true, allowReturn = true;
  std::string forbidden;  // replacement text refused
  bool textFieldShouldBeginEditing(TextField&) override {
    calls.push_back("shouldBegin");
    return allowBegin;
  }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
  bool textFieldShouldEndEditing(TextField&) override {
    calls.push_back("shouldEnd");
    return allowEnd;
  }
  void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
  bool textFieldShouldChangeCharactersInRange(TextField& f,
                                              TextRange r,
                                              const std::string& s) override {
    // Logged before the verdict, so a refused text appears too. The entry gives the range to be
    // replaced, then the new text: "change 1,1 ''" deletes the one character at index 1.
    calls.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" +
                    s + "'");
    return s != forbidden;
  }
  bool textFieldShouldReturn(TextField&) override {
    calls.push_back("return");
    return allowReturn;
  }
};

TEST_F(TextFieldTest, DelegateOrderThroughEditingAndTheKeyboard) {
  auto field = std::make_shared<TextField>(Rect(10, 10, 200, 30));
  auto w = windowWith(field);
  auto log = std::make_shared<FieldLog>();
  field->setDelegate(log);
  std::vector<std::string> keyboard;
  auto& nc = NotificationCenter::defaultCenter();
  // The address of the list serves as the observer's identity, and one removal at the end uses it
  // for both registrations. The callbacks hold references to locals of this test, so they must not
  // stay registered after it returns.
  nc.addObserver(&keyboard, kUIKeyboardWillShowNotification, nullptr,
                 [&](const Notification&) { keyboard.push_back("show"); });
  nc.addObserver(&keyboard, kUIKeyboardWillHideNotification, nullptr,
                 [&](const Notification&) { keyboard.push_back("hide"); });
  std::vector<std::string> events;
  field->addTarget([&](Control&, const Event*) { events.push_back("changed"); },
                   kControlEventEditingChanged);
  field->addTarget([&](Control&, const Event*) { events.push_back("exit"); },
                   kControlEventEditingDidEndOnExit);

  // A refusal must stop everything that follows: no first responder, and no keyboard notification
  // either.
  log->allowBegin = false;
  EXPECT_FALSE(field->becomeFirstResponder());
  EXPECT_TRUE(keyboard.empty());
  log->allowBegin = true;
  TouchSynthesizer(*w).tap(Point{50, 20});  // a tap starts editing
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_EQ(keyboard, (std::vector<std::string>{"show"}));

  // Two letters sent in one call make one edit: one "change 0,0 'ab'" and one changed event.
  Application::shared().sendText("ab");
  log->forbidden = "!";
  Application::shared().sendText("!");  // vetoed
  // With the caret after "ab", backspace asks to replace range 1,1 with nothing, leaving "a".
  Application::shared().sendBackspace();
  EXPECT_EQ(field->text(), "a");
  // One event for "ab" and one for the backspace; the vetoed "!" adds none.
  EXPECT_EQ(events, (std::vector<std::string>{"changed", "changed"}));

  // The refused attempt logs a "shouldEnd" without a "didEnd". The keyboard list, checked later,
  // must hold a single "hide", so this attempt may not send one.
  log->allowEnd = false;
  EXPECT_FALSE(field->resignFirstResponder());
  log->allowEnd = true;
  Application::shared().sendText("\n");  // return ends editing through the exit action
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(keyboard, (std::vector<std::string>{"show", "hide"}));
  // The last three entries come from the return key: the delegate is asked about return first,
  // then about ending, and only then told that editing ended.
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"shouldBegin", "shouldBegin", "didBegin", "change 0,0 'ab'",
                                      "change 2,0 '!'", "change 1,1 ''", "shouldEnd", "return",
                                      "shouldEnd", "didEnd"}));
  EXPECT_EQ(events.back(), "exit");
  nc.removeObserver(&keyboard);
}

TEST_F(TextFieldTest, SecureEntryClearAndSideViews) {
  auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
  // Four characters in five bytes, since the second takes two in UTF-8. The masked text must
  // therefore have four bullets, not five.
  field->setText("p\xC3\xA4ss");
  field->setSecureTextEntry(true);
  EXPECT_EQ(field->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  // Deleting starts from the end of the text: the two letters "s" go first, then the two-byte
  // character as a whole, which leaves "p".
  field->becomeFirstResponder();
  field->deleteBackward();
  field->deleteBackward();
  field->deleteBackward();  // a two-byte character goes at once
  EXPECT_EQ(field->text(), "p");
  field->clearText();
  EXPECT_EQ(field->text(), "");
  field->resignFirstResponder();

  auto left = std::make_shared<View>(Rect(0, 0, 24, 24));
  field->setLeftView(left);
  field->layoutIfNeeded();
  EXPECT_EQ(left->superview(), nullptr);  // mode Never
  // Setting the view alone did not attach it. Once the mode asks for it, the next layout makes it
  // a subview.
  field->setLeftViewMode(TextFieldViewMode::Always);
  field->layoutIfNeeded();
  EXPECT_EQ(left->superview(), field.get());
  // Centred in the height of the field: (30 - 24) / 2 = 3. The text then starts at 24, the view's
  // right edge.
  EXPECT_EQ(left->frame(), Rect(0, 3, 24, 24));
  EXPECT_EQ(field->textRectForBounds(field->bounds()).minX(), 24);
}

TEST_F(TextFieldTest, DrawsPlaceholderInARoundedBorder) {
  auto field = std::make_shared<TextField>(Rect(0, 0, 140, 30));
  // Size, border, text and font are all set here, so the drawing does not hang on the field's
  // defaults for them.
  field->setBorderStyle(TextBorderStyle::RoundedRect);
  field->setPlaceholder("Email");
  field->setFont(Font::systemFontOfSize(14));
  EXPECT_TRUE(test::looksLike(*field, "text_field_placeholder.png"));
}

// The select-all key while editing selects the whole text, marked behind it: typing replaces
// it, backspace clears it. Outside editing it selects nothing.
TEST_F(TextFieldTest, SelectAllMarksTheWholeTextForTheNextKey) {
  auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
  field->setFont(Font::systemFontOfSize(15));
  field->setText("anna@example.com");
  field->setBackgroundColor(Color::whiteColor());
  auto window = windowWith(field);
  // The field has text but is not being edited yet, so there is nothing to act on.
  EXPECT_FALSE(field->selectAll());
  field->becomeFirstResponder();
  // Taken while editing but with nothing selected, so that the selection is what differs in the
  // second snapshot.
  const auto before = field->snapshotImage(1)->bitmap();
  Application::shared().sendSelectAll();
  EXPECT_EQ(field->selectedRange(), (TextRange{0, 16}));
  // Above the letters, within the line: the selection's colour over white.
  const auto marked = field->snapshotImage(1)->bitmap();
  // The line is centred in a field 30 high, so its top is half a line height above 15. With a line
  // height of 18 that would be 6, and row 7 would be sampled, just inside the line.
  const double lineTop = 15 - Font::systemFontOfSize(15).lineHeight() / 2;
  const auto pixel = marked.pixel(3, static_cast<int>(lineTop) + 1);
  // White before selecting shows that no letter or caret covers the sampled pixel, so the tint
  // found afterwards must come from the selection.
  EXPECT_EQ(before.pixel(3, static_cast<int>(lineTop) + 1), 0xffffffffu);
  EXPECT_LT(graphics::redOf(pixel), 0xf0u);
  // Over white, a bluish tint lowers red more than blue; the test asks for that relation and not
  // for an exact colour.
  EXPECT_GT(graphics::blueOf(pixel), graphics::redOf(pixel));
  Application::shared().sendText("bo@example.com");
  EXPECT_EQ(field->text(), "bo@example.com");
  // The old 16 characters are gone, and the caret stands after the 14 new ones with nothing
  // selected.
  EXPECT_EQ(field->selectedRange(), (TextRange{14, 0}));
  Application::shared().sendSelectAll();
  Application::shared().sendBackspace();
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(field->selectAll());  // nothing left to select
  field->resignFirstResponder();
}

// A value stays readable when its field takes no input (a row not selected yet): it is drawn
// as in an enabled field.
TEST_F(TextFieldTest, ADisabledFieldDrawsItsValueAsAnEnabledOne) {
  auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
  field->setText("5 ' 7 ''");
  field->setTextColor(Color::white(0.33));
  auto window = windowWith(field);
  const auto enabled = field->snapshotImage(1)->bitmap();
  field->setEnabled(false);
  // Checks the colour the field reports; the bitmap comparison after it covers all that is drawn,
  // so dimming of any part would fail.
  EXPECT_EQ(field->displayedTextColor(), Color::white(0.33));
  EXPECT_TRUE(field->snapshotImage(1)->bitmap() == enabled);
}

using TextViewTest = test::ControlsTest;

struct ViewLog : TextViewDelegate {
  std::vector<std::string> calls;
  bool textViewShouldBeginEditing(TextView&) override {
    calls.push_back("shouldBegin");
    return true;
  }
  void textViewDidBeginEditing(TextView&) override { calls.push_back("didBegin"); }
  // Refusing the newline keeps it out of the text but does not end editing by itself; the test
  // calls resignFirstResponder for that.
  bool textViewShouldChangeTextInRange(TextView&, TextRange, const std::string& t) override {
    calls.push_back("change '" + t + "'");
    return t != "\n";  // the app catches return to end editing
  }
  void textViewDidChange(TextView&) override { calls.push_back("didChange"); }
  void textViewDidEndEditing(TextView&) override { calls.push_back("didEnd"); }
};

TEST_F(TextViewTest, EditingDelegateAndSizeToText) {
  auto tv = std::make_shared<TextView>(Rect(0, 0, 120, 40));
  auto log = std::make_shared<ViewLog>();
  tv->setDelegate(log);
  tv->setFont(Font::systemFontOfSize(14));
  // An assertion that stops the test, since the insertions below make sense only while the view is
  // editing.
  ASSERT_TRUE(tv->becomeFirstResponder());
  tv->insertText("Nice run");
  tv->insertText("\n");
  tv->resignFirstResponder();
  EXPECT_EQ(tv->text(), "Nice run");
  // The newline has a "change" entry but no "didChange", because it was refused. "didEnd" comes
  // only from the explicit resign.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "change 'Nice run'",
                                                  "didChange", "change '\n'", "didEnd"}));

  // The text has 8 characters, so location 100 becomes 8, and no room is left there for a length
  // of 3.
  tv->setSelectedRange({100, 3});  // clamped
  EXPECT_EQ(tv->selectedRange(), (TextRange{8, 0}));

  // Measured while the text still fits on one line, as the yardstick for the wrapped text below.
  double oneLine = tv->sizeThatFits(Size{120, 0}).height;
  tv->setText("one two three four five six seven eight nine ten eleven twelve");
  // At a width of 120 the long text has to wrap. If one line measured 33, the height would have to
  // exceed 50.
  EXPECT_GT(tv->sizeThatFits(Size{120, 0}).height, 2 * oneLine - 16);
  EXPECT_EQ(tv->intrinsicContentSize().height, kViewNoIntrinsicMetric);
  // A scrolling view gives no height of its own. With scrolling off, it reports the height its
  // text needs at its present width of 120.
  tv->setScrollEnabled(false);
  EXPECT_EQ(tv->intrinsicContentSize().height, tv->sizeThatFits(Size{120, 0}).height);
}

}  // namespace
}  // namespace platform::ui
