/*
 * Connects a text view to the share parameter and to a height constraint. Typed text and text set
 * through showMessage() both pass through textViewDidChange(), which stores the message and calls
 * fitHeight(); that measures the text, updates the constraint and tells the screen through a hook.
 * The field, constraint and controller are held weakly, so the methods look them up again each
 * time.
 */
#include "src/sharing/screens/vx_share_message_field.h"

#include <cmath>
#include <utility>

#include "platform/foundation/run_loop.h"
#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/screens/vx_share_screen_parts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_text_view.h"

using platform::graphics::Size;

VXShareMessageField::VXShareMessageField(std::weak_ptr<VXShareControllerBase> controller,
                                         std::weak_ptr<VXTextView> field,
                                         std::weak_ptr<platform::ui::LayoutConstraint> height,
                                         Hooks hooks)
    : controller_(std::move(controller)),
      field_(std::move(field)),
      height_(std::move(height)),
      hooks_(std::move(hooks)) {}

void VXShareMessageField::attach() {
  auto s = shareSheet();
  auto controller = controller_.lock();
  auto field = field_.lock();
  // Without the style sheet, the field or the controller nothing is set up, the delegate included,
  // so edits would not reach the share parameter.
  if (!s || !field || !controller)
    return;
  const auto body = s->fontBodyText();
  if (auto placeholder = controller->placeholderUserMessage()) {
    field->setPlaceholderText(*placeholder, s->fontColorGrey(),
                              body ? std::optional(body->font()) : std::nullopt);
    if (auto pencil = platform::graphics::Image::imageNamed("ic_pencil"))
      field->setPlaceholderImage(
          *pencil, s->colorGrey().value_or(platform::graphics::Color::blackColor()), Size{15, 15});
    field->setPaddingBetweenPlaceholderImageAndText(4);
  }
  field->setDelegate(
      std::static_pointer_cast<platform::ui::TextViewDelegate>(sharedAs<VXShareMessageField>()));
  // The field grows with its text through fitHeight() instead of scrolling inside a fixed height.
  field->setScrollEnabled(false);
  if (body)
    field->setFont(body->font());
  field->setBackgroundColor(platform::graphics::Color::clearColor());
  if (controller->predefinedUserMessage() && body)
    field->setTextColor(body->fontColor());
}

void VXShareMessageField::showMessage(const std::string& message) {
  auto field = field_.lock();
  if (!field)
    return;
  field->setText(message);
  if (auto controller = controller_.lock())
    controller->shareParameter()->userMessage = message;
  // Runs the same path as typing, so the height follows without relying on the field to report a
  // change made in code.
  textViewDidChange(*field);
}

bool VXShareMessageField::textViewShouldBeginEditing(platform::ui::TextView&) {
  if (hooks_.editingStarts)
    hooks_.editingStarts();
  return true;
}

void VXShareMessageField::textViewDidBeginEditing(platform::ui::TextView&) {
  std::weak_ptr<VXTextView> weak = field_;
  // The field places its cursor where it was tapped first: the end goes after it.
  platform::RunLoop::main().postAfter(0.01, [weak] {
    // A zero length makes this a cursor and not a selection: "Hello" gives {5, 0}. The text is
    // read when the delayed block runs.
    if (auto field = weak.lock())
      field->setSelectedRange({field->text().size(), 0});
  });
}

bool VXShareMessageField::textViewShouldChangeTextInRange(platform::ui::TextView& field,
                                                          platform::ui::TextRange,
                                                          const std::string& text) {
  // Only a lone newline ends the editing, and it is kept out of the text. A longer insertion that
  // contains newlines, such as "a\nb", is let through.
  if (text == "\n") {
    field.resignFirstResponder();
    return false;
  }
  return true;
}

void VXShareMessageField::textViewDidChange(platform::ui::TextView& field) {
  // Stored before the height is fitted, so a heightChanged hook already finds the new message in
  // the parameter.
  if (auto controller = controller_.lock())
    controller->shareParameter()->userMessage = field.text();
  fitHeight();
}

void VXShareMessageField::fitHeight() {
  auto field = field_.lock();
  auto controller = controller_.lock();
  if (!field || (controller && !controller->userMessageVisible()))
    return;
  // The width stays fixed and the height is practically unlimited, so the result is what the whole
  // text needs. A measured 36.2 becomes 37.
  const double height = std::ceil(field->sizeThatFits(Size{field->bounds().width(), 1e9}).height);
  auto constraint = height_.lock();
  // Rounding up to whole numbers lets this exact comparison hold for unchanged text, which then
  // causes no new layout.
  if (height == (constraint ? constraint->constant() : 0))
    return;
  vxSetConstant(height_, height);
  if (hooks_.heightChanged)
    hooks_.heightChanged();
}
