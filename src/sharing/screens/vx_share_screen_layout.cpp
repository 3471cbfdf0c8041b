/*
 * Builds the share screen's view tree in code and returns its root with named outlets, as a nib
 * would. The parts are stacked from the top, each pinned under the one before, and their
 * constraints are gathered in one vector that is added to the root near the end. The controller
 * later changes constants, swaps the bottom constraint and hides lines through the outlets, so the
 * outlet names and the order of the hairlines are a contract with its code.
 */
#include "src/sharing/screens/vx_share_view_controller.h"

// The share screen's layout, registered as its nib.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/nib_registry.h"
#include "src/sharing/screens/vx_share_screen_parts.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/uikit/views/vx_text_view.h"

using platform::graphics::Rect;
using platform::ui::CollectionView;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace {

// Turns off the constraints a view would otherwise get from its frame, since they would clash with
// the pins below. Returning the same pointer lets a view be made and prepared in one expression.
template <typename V>
std::shared_ptr<V> shareConstrained(std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  return view;
}

using Constraint = std::shared_ptr<platform::ui::LayoutConstraint>;

// The hairline along the top (or bottom) edge of a view, full width of the root.
std::shared_ptr<VXHairlineView> hairline(View& root,
                                         View& along,
                                         bool bottom,
                                         std::vector<Constraint>& constraints) {
  // The line is a child of the root, not of the view it follows, so hiding that view leaves the
  // line showing.
  auto line = shareConstrained(std::make_shared<VXHairlineView>(Rect(0, 0, 375, 1)));
  root.addSubview(line);
  constraints.push_back(
      vxPin(line.get(), LayoutAttribute::Leading, &root, LayoutAttribute::Leading));
  constraints.push_back(
      vxPin(line.get(), LayoutAttribute::Trailing, &root, LayoutAttribute::Trailing));
  constraints.push_back(vxFixed(line.get(), LayoutAttribute::Height, 1));
  // A bottom line lies inside the edge it follows: on a card that ends at 387 it covers 386 to
  // 387.
  constraints.push_back(
      bottom ? vxPin(line.get(), LayoutAttribute::Bottom, &along, LayoutAttribute::Bottom)
             : vxPin(line.get(), LayoutAttribute::Top, &along, LayoutAttribute::Top));
  return line;
}

}  // namespace

// The screen's interface: the card (picture, server text, dashed line, message), the feeling
// row, the two network rows, the external strip and the like container, stacked.
platform::ui::NibContents shareScreenNib(const std::shared_ptr<platform::Object>&) {
  auto root = std::make_shared<View>(Rect(0, 0, 375, 603));
  std::vector<Constraint> c;
  auto card = shareConstrained(std::make_shared<View>());
  auto image = shareConstrained(std::make_shared<platform::ui::ImageView>());
  image->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  // Aspect fill lets the longer side run past the view; unclipped, a wide picture would cover the
  // text beside it.
  image->setClipsToBounds(true);
  auto button = shareConstrained(std::make_shared<platform::ui::Button>());
  auto label = shareConstrained(std::make_shared<platform::ui::Label>());
  label->setNumberOfLines(0);
  auto indicator = shareConstrained(std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray));
  auto dashed = shareConstrained(std::make_shared<VXDashedLine>());
  auto message = shareConstrained(std::make_shared<VXTextView>());
  // Later children lie on top, so the button, added after the image, is the one that gets a touch
  // there.
  for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
           image, button, label, indicator, dashed, message})
    card->addSubview(v);
  root->addSubview(card);

  auto feelingLayout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  feelingLayout->setMinimumInteritemSpacing(0);
  feelingLayout->setMinimumLineSpacing(0);
  auto feelings =
      shareConstrained(std::make_shared<CollectionView>(Rect(0, 0, 375, 50), feelingLayout));
  auto table = shareConstrained(std::make_shared<platform::ui::TableView>(Rect(0, 0, 375, 124)));
  table->setScrollEnabled(false);
  auto stripLayout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  stripLayout->setMinimumInteritemSpacing(0);
  stripLayout->setMinimumLineSpacing(0);
  auto strip = shareConstrained(std::make_shared<CollectionView>(Rect(0, 0, 375, 60), stripLayout));
  strip->setScrollEnabled(false);
  auto like = shareConstrained(std::make_shared<View>());
  auto likeLabel = shareConstrained(std::make_shared<platform::ui::Label>());
  auto likeSlot = shareConstrained(std::make_shared<View>());
  like->addSubview(likeLabel);
  like->addSubview(likeSlot);
  // A hidden view still takes part in layout. What keeps the container from taking room is that
  // its bottom constraint rests, not this flag.
  like->setHidden(true);
  for (const std::shared_ptr<View>& v :
       std::initializer_list<std::shared_ptr<View>>{feelings, table, strip, like})
    root->addSubview(v);

  auto* r = root.get();
  auto full = [&](View* v) {
    c.push_back(vxPin(v, LayoutAttribute::Leading, r, LayoutAttribute::Leading));
    c.push_back(vxPin(v, LayoutAttribute::Trailing, r, LayoutAttribute::Trailing));
  };
  // Card.
  full(card.get());
  c.push_back(vxPin(card.get(), LayoutAttribute::Top, r, LayoutAttribute::Top, 0));
  // The height the code sets is the card's least: the card takes the room the rows below leave
  // (see the bottom below), and a long message grows it further.
  auto cardHeight = platform::ui::LayoutConstraint::constraintWithItem(
      card.get(), LayoutAttribute::Height, platform::ui::LayoutRelation::GreaterThanOrEqual,
      nullptr, LayoutAttribute::NotAnAttribute, 1, 93);
  c.push_back(cardHeight);
  c.push_back(platform::ui::LayoutConstraint::constraintWithItem(
      card.get(), LayoutAttribute::Bottom, platform::ui::LayoutRelation::GreaterThanOrEqual,
      message.get(), LayoutAttribute::Bottom, 1, 12));
  // The picture needs 12 + 60 + 12 = 84, so it decides the height only when the minimum above
  // falls below that.
  c.push_back(platform::ui::LayoutConstraint::constraintWithItem(
      card.get(), LayoutAttribute::Bottom, platform::ui::LayoutRelation::GreaterThanOrEqual,
      image.get(), LayoutAttribute::Bottom, 1, 12));
  c.push_back(
      vxPin(image.get(), LayoutAttribute::Leading, card.get(), LayoutAttribute::Leading, 12));
  c.push_back(vxPin(image.get(), LayoutAttribute::Top, card.get(), LayoutAttribute::Top, 12));
  auto imageWidth = vxFixed(image.get(), LayoutAttribute::Width, 60);
  c.push_back(imageWidth);
  c.push_back(vxFixed(image.get(), LayoutAttribute::Height, 60));
  for (auto a : {LayoutAttribute::Leading, LayoutAttribute::Trailing, LayoutAttribute::Top,
                 LayoutAttribute::Bottom})
    c.push_back(vxPin(button.get(), a, image.get(), a));
  c.push_back(
      vxPin(label.get(), LayoutAttribute::Leading, image.get(), LayoutAttribute::Trailing, 12));
  // Trailing pins name the outer view first, which keeps the inset positive: card end = label end
  // + 12.
  c.push_back(
      vxPin(card.get(), LayoutAttribute::Trailing, label.get(), LayoutAttribute::Trailing, 12));
  c.push_back(vxPin(label.get(), LayoutAttribute::Top, card.get(), LayoutAttribute::Top, 12));
  auto labelHeight = vxFixed(label.get(), LayoutAttribute::Height, 20);
  c.push_back(labelHeight);
  c.push_back(
      vxPin(indicator.get(), LayoutAttribute::CenterX, label.get(), LayoutAttribute::CenterX));
  c.push_back(
      vxPin(indicator.get(), LayoutAttribute::CenterY, label.get(), LayoutAttribute::CenterY));
  c.push_back(vxPin(dashed.get(), LayoutAttribute::Leading, label.get(), LayoutAttribute::Leading));
  c.push_back(
      vxPin(dashed.get(), LayoutAttribute::Trailing, card.get(), LayoutAttribute::Trailing));
  c.push_back(vxPin(dashed.get(), LayoutAttribute::Top, label.get(), LayoutAttribute::Bottom, 8));
  c.push_back(vxFixed(dashed.get(), LayoutAttribute::Height, 1));
  // 84 lines the message up with the label: 12 + picture 60 + 12. It counts from the card, so a
  // change of the picture's width does not move it.
  auto messageLeading =
      vxPin(message.get(), LayoutAttribute::Leading, card.get(), LayoutAttribute::Leading, 84);
  c.push_back(messageLeading);
  c.push_back(
      vxPin(card.get(), LayoutAttribute::Trailing, message.get(), LayoutAttribute::Trailing, 12));
  c.push_back(vxPin(message.get(), LayoutAttribute::Top, dashed.get(), LayoutAttribute::Bottom, 4));
  // The height the code fits to the text is the field's least: it reaches down to the card's
  // end, so a tap anywhere below the text starts writing.
  auto messageHeight = platform::ui::LayoutConstraint::constraintWithItem(
      message.get(), LayoutAttribute::Height, platform::ui::LayoutRelation::GreaterThanOrEqual,
      nullptr, LayoutAttribute::NotAnAttribute, 1, 36);
  c.push_back(messageHeight);
  auto messageReach =
      vxPin(card.get(), LayoutAttribute::Bottom, message.get(), LayoutAttribute::Bottom, 12);
  // At 650 against the fill's 700, this one yields first. The field's least height and the 12
  // below it are required and hold either way.
  messageReach->setPriority(kShareFillPriority - 50);
  c.push_back(messageReach);
  // Feeling row under the card.
  full(feelings.get());
  c.push_back(vxPin(feelings.get(), LayoutAttribute::Top, card.get(), LayoutAttribute::Bottom, 0));
  // Closed at first; updateSharingPermissions opens it when Facebook gets the post and feelings
  // may be shown.
  auto feelingHeight = vxFixed(feelings.get(), LayoutAttribute::Height, 0);
  c.push_back(feelingHeight);
  // Network rows.
  full(table.get());
  c.push_back(
      vxPin(table.get(), LayoutAttribute::Top, feelings.get(), LayoutAttribute::Bottom, 16));
  // Two rows of 62 make 124. setupUI gives the table the same row height, so the two must change
  // together.
  auto tableHeight = vxFixed(table.get(), LayoutAttribute::Height, 2 * kShareRowHeight);
  c.push_back(tableHeight);
  // External strip.
  full(strip.get());
  c.push_back(vxPin(strip.get(), LayoutAttribute::Top, table.get(), LayoutAttribute::Bottom, 16));
  auto stripHeight = vxFixed(strip.get(), LayoutAttribute::Height, 60);
  c.push_back(stripHeight);
  // Like container.
  full(like.get());
  c.push_back(vxPin(like.get(), LayoutAttribute::Top, strip.get(), LayoutAttribute::Bottom, 16));
  c.push_back(vxFixed(like.get(), LayoutAttribute::Height, 44));
  c.push_back(
      vxPin(likeLabel.get(), LayoutAttribute::Leading, like.get(), LayoutAttribute::Leading, 15));
  c.push_back(
      vxPin(likeLabel.get(), LayoutAttribute::CenterY, like.get(), LayoutAttribute::CenterY));
  c.push_back(
      vxPin(like.get(), LayoutAttribute::Trailing, likeSlot.get(), LayoutAttribute::Trailing, 15));
  c.push_back(
      vxPin(likeSlot.get(), LayoutAttribute::CenterY, like.get(), LayoutAttribute::CenterY));
  c.push_back(vxFixed(likeSlot.get(), LayoutAttribute::Height, 28));
  // The outlet is named for the container, but this is the width of the slot inside it, 0 until
  // setupFBLikeControl puts a button there.
  auto likeWidth = vxFixed(likeSlot.get(), LayoutAttribute::Width, 0);
  c.push_back(likeWidth);
  // The last part shown ends at the screen's bottom: the strip, or the like container when the
  // screen shows it. No empty room stays below the rows.
  auto stripBottom = vxPin(r, LayoutAttribute::Bottom, strip.get(), LayoutAttribute::Bottom);
  stripBottom->setPriority(kShareFillPriority);
  c.push_back(stripBottom);
  // Kept out of c because it starts inactive; setupFBLikeControl turns it on and the strip's off.
  // The container ends 16 + 44 = 60 below the strip, so both cannot meet the root's bottom at
  // once.
  auto likeBottom = vxPin(r, LayoutAttribute::Bottom, like.get(), LayoutAttribute::Bottom);
  likeBottom->setPriority(kShareFillPriority);

  // The controller finds these by index: 5 and 6 belong to the strip, 7 and 8 to the like
  // container, and the first seven are coloured in one loop. Added after all the parts, they are
  // drawn on top of them.
  std::vector<std::shared_ptr<VXHairlineView>> lines = {
      hairline(*root, *card, false, c),     hairline(*root, *card, true, c),
      hairline(*root, *feelings, false, c), hairline(*root, *table, false, c),
      hairline(*root, *table, true, c),     hairline(*root, *strip, false, c),
      hairline(*root, *strip, true, c),     hairline(*root, *like, false, c),
      hairline(*root, *like, true, c)};
  lines[7]->setHidden(true);
  lines[8]->setHidden(true);
  // The constraints go in only now, when each view they name is inside the root and the hairlines
  // have added theirs to c.
  platform::ui::addConstraints(*root, c);
  platform::ui::addConstraints(*root, {likeBottom});
  likeBottom->setActive(false);

  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"mainInputView", card},
                      {"imageButton", button},
                      {"imageView", image},
                      {"serverMessageLabel", label},
                      {"userMessageTextView", message},
                      {"loadIndicator", indicator},
                      {"socialMediaTableView", table},
                      {"socialMediaExternalCollectionView", strip},
                      {"additionalOptionsCollectionView", feelings},
                      {"additionalOptionsCollectionViewFlowLayout", feelingLayout},
                      {"fbLikeUsLabel", likeLabel},
                      {"fbLikeContainerView", like},
                      {"fbLikeControlContainerView", likeSlot},
                      {"dashedSeparatorView", dashed},
                      {"imageWidthConstraint", imageWidth},
                      {"userMessageLeadingConstraint", messageLeading},
                      {"serverMessageLabelHeightConstraint", labelHeight},
                      {"userMessageTextViewHeightConstraint", messageHeight},
                      {"additionalCollectionViewHeightConstraint", feelingHeight},
                      {"tableViewHeightConstraint", tableHeight},
                      {"mainInputViewHeightConstraint", cardHeight},
                      {"fbLikeContainerViewWidthConstraint", likeWidth},
                      {"stripHeightConstraint", stripHeight},
                      {"stripBottomConstraint", stripBottom},
                      {"likeBottomConstraint", likeBottom}};
  // Names count from 1 and the vector from 0: separatorHairlineView6 is lines[5], the strip's top
  // line.
  for (size_t i = 0; i < lines.size(); ++i)
    contents.outlets["separatorHairlineView" + std::to_string(i + 1)] = lines[i];
  return contents;
}
