/*
 * Checks how the message field links a text view, the share parameter and a height constraint.
 * Text that is shown or typed is copied into the parameter's user message, and the constraint is
 * then fitted to the text. Two hooks report the start of editing and a changed height, and the
 * tests count their calls. The delegate methods are called directly, without a keyboard.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/layout/layout_constraint.h"
#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/screens/vx_share_message_field.h"
#include "src/uikit/views/vx_text_view.h"
#include "tests/src/sharing/share_screen_fixture.h"

namespace kv::test {
namespace {

// Content with a message and a hint for it.
class MessageContent : public VXShareControllerBase {
 public:
  MessageContent()
      : VXShareControllerBase(
            std::make_shared<VXShareParameter>(VXShareControllerBase::controllerClass())) {}
  // Overrides the base controller so that the content has a message to edit, with a fixed hint the
  // test can recognise.
  bool userMessageVisible() const override { return true; }
  std::optional<std::string> placeholderUserMessage() const override { return "Say something"; }
};

// The field alone, in the window, its height held by its own constraint.
class ShareMessageFieldTest : public ShareScreenTest {
 protected:
  void SetUp() override {
    ShareScreenTest::SetUp();
    content = std::make_shared<MessageContent>();
    field = std::make_shared<VXTextView>(platform::graphics::Rect(0, 0, 200, 30));
    window->addSubview(field);
    // A constant height of 30 with no second item; the message field later changes its constant.
    height = platform::ui::LayoutConstraint::constraintWithItem(
        field.get(), platform::ui::LayoutAttribute::Height, platform::ui::LayoutRelation::Equal,
        nullptr, platform::ui::LayoutAttribute::NotAnAttribute, 1, 30);
    // The hooks write into the fixture's counters, so a test can tell a real change from a
    // repeated call.
    message = std::make_shared<VXShareMessageField>(
        content, field, height,
        VXShareMessageField::Hooks{[this] { ++editingStarts; }, [this] { ++heightChanges; }});
    message->attach();
  }

  std::shared_ptr<MessageContent> content;
  std::shared_ptr<VXTextView> field;
  platform::ui::LayoutConstraintPtr height;
  std::shared_ptr<VXShareMessageField> message;
  int editingStarts = 0;
  int heightChanges = 0;
};

TEST_F(ShareMessageFieldTest, KeepsTheMessageAndGrowsWithIt) {
  EXPECT_EQ(field->placeholderText(), "Say something");
  EXPECT_EQ(field->delegate().get(), message.get());
  message->showMessage("Great run");
  EXPECT_EQ(content->shareParameter()->userMessage, "Great run");
  const double oneLine = height->constant();
  EXPECT_GT(oneLine, 0);
  const int changesForOneLine = heightChanges;
  // One change covers attach() and showMessage() together: the initial 30 gives way to the fitted
  // height of a single line.
  EXPECT_EQ(changesForOneLine, 1);
  // The same height asks for no new layout.
  message->fitHeight();
  EXPECT_EQ(heightChanges, changesForOneLine);
  field->setText("Great run\nin the rain\nand up the hill");
  // Reports the edit by hand, as the text view would after typing.
  message->textViewDidChange(*field);
  EXPECT_EQ(content->shareParameter()->userMessage, "Great run\nin the rain\nand up the hill");
  EXPECT_GT(height->constant(), oneLine);
  // Going from one line to three counts as one change, not one per added line.
  EXPECT_EQ(heightChanges, changesForOneLine + 1);
}

// Return ends the editing instead of breaking the line; editing makes others step aside.
TEST_F(ShareMessageFieldTest, ReturnEndsTheEditing) {
  EXPECT_TRUE(message->textViewShouldBeginEditing(*field));
  EXPECT_EQ(editingStarts, 1);
  // The empty range means an insertion: a letter is let through, while a line break is refused and
  // stays out of the text.
  EXPECT_TRUE(message->textViewShouldChangeTextInRange(*field, {0, 0}, "a"));
  EXPECT_FALSE(message->textViewShouldChangeTextInRange(*field, {0, 0}, "\n"));
}

}  // namespace
}  // namespace kv::test
