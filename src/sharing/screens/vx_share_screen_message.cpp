/*
 * Turns the server's text into the line the card shows and makes room for it. The new text is
 * measured at the label's present width, and the difference from the old height goes to the label,
 * the card's minimum and the hint bubble, after which the layout is animated and the message field
 * fitted again. The outlets exist only once the view is loaded, so the text loads it first if
 * needed.
 */
#include "src/sharing/screens/vx_share_view_controller.h"

// The share screen's card: the server's text and the picture.

#include <cctype>
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/text.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/sharing/screens/vx_share_screen_parts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_text_view.h"

using platform::graphics::Size;
using platform::ui::View;

namespace {

// Spaces and tabs only: a line break the server put at an end stays.
std::string trimmedOfBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  // Text of blanks alone gives an empty string, so the search from the end below always finds
  // something.
  if (first == std::string::npos)
    return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The first character (a whole UTF-8 sequence) upper-cased where it is ASCII.
std::string capitalisedFirstCharacter(const std::string& text) {
  if (text.empty())
    return text;
  std::string out = text;
  // The cast matters: a byte of a longer UTF-8 sequence may be negative as a char, which toupper
  // must not be given.
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

double constantOf(const std::weak_ptr<platform::ui::LayoutConstraint>& c) {
  auto s = c.lock();
  return s ? s->constant() : 0;
}

}  // namespace

// With a known user the text follows the name: "Ann" and "ran 5 km" give "Ann ran 5 km". Without
// the prefix, or with an empty name, the joining space is trimmed off again. With nobody logged in
// and no name, the text starts the sentence itself: "Ran 5 km".
std::string VXShareViewController::shownServerText(const std::string& serverText,
                                                   bool userLoggedIn,
                                                   const std::string& firstName,
                                                   bool withPrefix) {
  if (userLoggedIn || !firstName.empty())
    return trimmedOfBlanks((withPrefix ? firstName : std::string()) + " " + serverText);
  return capitalisedFirstCharacter(serverText);
}

// --- Server text and picture -------------------------------------------------------------

void VXShareViewController::shareControllerFetchedPredefinedText(
    const std::optional<std::string>& text) {
  if (!isViewLoaded())
    loadViewIfNeeded();
  if (auto indicator = loadIndicator.lock()) {
    indicator->stopAnimating();
    indicator->setHidden(true);
  }
  auto handler = VXShareHandler::sharedInstance();
  auto d = handler ? handler->delegate() : nullptr;
  const bool loggedIn = d && d->isCurrentUserLoggedIn();
  const std::string firstName = d ? d->firstNameForCurrentUser() : std::string();
  auto controller = shareController();
  const std::string shown = shownServerText(text.value_or(""), loggedIn, firstName,
                                            controller && controller->generalShareMessagePrefix());
  auto label = serverMessageLabel.lock();
  if (!label)
    return;
  label->setText(shown);
  if (auto s = shareSheet())
    if (auto grey = s->fontColorGreyDark())
      label->setTextColor(*grey);
  platform::graphics::TextAttributes attributes;
  attributes.font = label->font();
  const double width = label->bounds().width();
  const double height =
      std::ceil(platform::graphics::boundingRectWithSize(
                    shown, Size{width, 1e9},
                    platform::graphics::kStringDrawingUsesLineFragmentOrigin, attributes)
                    .height());
  // Only the change is added to the card, so repeated calls do not pile up: a label going from 20
  // to 54 takes the card from 93 to 127, and going back to 20 returns it to 93. The old height
  // must be read before it is overwritten below.
  const double difference = height - constantOf(serverMessageLabelHeightConstraint);
  vxSetConstant(mainInputViewHeightConstraint,
                constantOf(mainInputViewHeightConstraint) + difference);
  vxSetConstant(serverMessageLabelHeightConstraint, height);
  std::weak_ptr<VXShareViewController> weak = strong();
  View::animateWithDuration(0.3, [weak, difference] {
    auto self = weak.lock();
    if (!self)
      return;
    // The bubble is placed by a window rectangle, outside these constraints, so it is moved by
    // hand.
    if (self->connectHintBubble_) {
      auto centre = self->connectHintBubble_->center();
      centre.y += difference;
      self->connectHintBubble_->setCenter(centre);
    }
    self->view()->layoutIfNeeded();
    self->updateSharingPermissions();
  });
  if (messageField_)
    messageField_->fitHeight();
}

void VXShareViewController::shareControllerFetchedPlaceholderImage(
    const VXShareParameter::Image& image) {
  // Before the view is loaded there is no image view and the call does nothing; setupUI asks the
  // controller for its picture then.
  if (auto picture = imageView.lock())
    picture->setImage(image);
}
