/*
 * Keeps title, colour, image and background values per control state and turns them into a label,
 * an image view and a drawn background. The state setters go through storeStateValue, and a real
 * change leads to refresh, which resolves the current state's values through lookup, updates both
 * subviews and compares a Look snapshot to decide whether layout or drawing is due. Layout then
 * applies alignments and insets in placePiece, while drawRect paints the background image itself.
 * Sizing, layout and drawing resolve values afresh from states_, so shown_ serves for comparison
 * and not as their source.
 */
#include "platform/ui/controls/button.h"

#include <algorithm>

#include "platform/graphics/image_context.h"

namespace platform::ui {
namespace {

// Fallback order of a state: itself, selected (for selected+highlighted), normal.
std::vector<unsigned> fallbacks(unsigned state) {
  // Any combination containing selected passes through plain selected, so selected+disabled tries
  // three entries. Highlighted+disabled tries itself and then normal, not highlighted or disabled
  // alone.
  std::vector<unsigned> order{state};
  if ((state & kControlStateSelected) && state != kControlStateSelected)
    order.push_back(kControlStateSelected);
  if (state != kControlStateNormal)
    order.push_back(kControlStateNormal);
  return order;
}

// The free room is negative when the pieces outgrow the content, and centring then lets them
// overhang equally at both ends. The mode numbers must match the order of both alignment enums,
// because placePiece casts them to int.
double alignedOffset(double free, int mode) {
  // mode: 0 centre, 1 leading, 2 trailing, 3 fill
  switch (mode) {
    case 1:
    // Fill starts at the leading edge too; the stretching is done in placePiece.
    case 3:
      return 0;
    case 2:
      return free;
    default:
      return free / 2;
  }
}

}  // namespace

Button::Button() : Button(Rect()) {}

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
  setUp();
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
  auto b = std::make_shared<Button>(Rect(), type);
  if (type == ButtonType::DetailDisclosure || type == ButtonType::InfoLight ||
      type == ButtonType::InfoDark || type == ButtonType::ContactAdd)
    b->setFrame(Rect(0, 0, 22, 22));
  return b;
}

void Button::setUp() {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::systemFontOfSize(15));
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setContentMode(ContentMode::Center);
  addSubview(imageView_);
  addSubview(titleLabel_);
  // Both subviews must exist by now, since refresh writes to them. With shown_ still empty, this
  // first refresh gets past the comparison and asks for layout and drawing.
  refresh();
}

// The picked type must test false when empty and have an empty default, as optionals and shared
// pointers do. An optional holding an empty string counts as a value, so a title of "" set for
// highlighted stops the fallback and shows no title in that state.
template <typename F>
auto Button::lookup(unsigned state, F pick) const -> decltype(pick(StateValues{})) {
  for (unsigned s : fallbacks(state)) {
    auto it = states_.find(s);
    if (it == states_.end())
      continue;
    if (auto v = pick(it->second))
      return v;
  }
  return {};
}

template <typename T>
bool Button::storeStateValue(unsigned state, T StateValues::*field, T value) {
  auto it = states_.find(state);
  // Clearing a value in a state that has no entry counts as no change, which avoids creating an
  // empty entry. Images are compared by pointer, not by content.
  if (it == states_.end() ? !value : it->second.*field == value)
    return false;
  states_[state].*field = std::move(value);
  return true;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  if (storeStateValue(state, &StateValues::title, std::move(title)))
    refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
  // An attributed title found anywhere in the fallback order beats a plain one. With an attributed
  // title for normal and a plain one for highlighted, the highlighted state still reports the
  // attributed text.
  if (auto a = attributedTitleForState(state))
    return a->string();
  return lookup(state, [](const StateValues& v) { return v.title; });
}

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
  if (storeStateValue(state, &StateValues::attributedTitle, std::move(title)))
    refresh();
}

std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
  return lookup(state, [](const StateValues& v) { return v.attributedTitle; });
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  if (storeStateValue(state, &StateValues::titleColor, color))
    refresh();
}

Color Button::titleColorForState(unsigned state) const {
  // A colour set for exactly this state wins. It is checked ahead of the System rules below, which
  // in turn come before the fallback to other states' colours.
  if (auto it = states_.find(state); it != states_.end() && it->second.titleColor)
    return *it->second.titleColor;
  if (type_ == ButtonType::System) {
    // Disabled is tested before highlighted, so a System button in both states is grey rather than
    // faded tint.
    if (state & kControlStateDisabled)
      return Color::white(0.56, 1);
    Color tint = tintColor();
    if (state & kControlStateHighlighted)
      return tint.withAlphaComponent(0.2);
    return lookup(state, [](const StateValues& v) { return v.titleColor; }).value_or(tint);
  }
  return lookup(state, [](const StateValues& v) { return v.titleColor; })
      .value_or(Color::whiteColor());
}

void Button::setImage(std::shared_ptr<const Image> image, unsigned state) {
  if (storeStateValue(state, &StateValues::image, std::move(image)))
    refresh();
}

std::shared_ptr<const Image> Button::imageForState(unsigned state) const {
  return lookup(state, [](const StateValues& v) { return v.image; });
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, unsigned state) {
  if (storeStateValue(state, &StateValues::background, std::move(image)))
    refresh();
}

std::shared_ptr<const Image> Button::backgroundImageForState(unsigned state) const {
  return lookup(state, [](const StateValues& v) { return v.background; });
}

void Button::setContentEdgeInsets(EdgeInsets i) {
  if (contentInsets_ == i)
    return;
  contentInsets_ = i;
  // Content insets are part of the Look and of sizeThatFits, so refresh is needed to invalidate
  // the intrinsic size. Title and image insets only shift pieces within the content, and a layout
  // pass is enough for them.
  refresh();
}

void Button::setTitleEdgeInsets(EdgeInsets i) {
  if (titleInsets_ == i)
    return;
  titleInsets_ = i;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets i) {
  if (imageInsets_ == i)
    return;
  imageInsets_ = i;
  setNeedsLayout();
}

void Button::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
  if (hAlign_ == a)
    return;
  hAlign_ = a;
  setNeedsLayout();
}

void Button::setContentVerticalAlignment(ContentVerticalAlignment a) {
  if (vAlign_ == a)
    return;
  vAlign_ = a;
  setNeedsLayout();
}

void Button::stateDidChange() {
  refresh();
}

void Button::tintColorDidChange() {
  // The title colour of a System button can come from the tint.
  refresh();
}

void Button::refresh() {
  unsigned s = state();
  if (auto a = attributedTitleForState(s))
    titleLabel_->setAttributedText(a);
  else
    titleLabel_->setText(titleForState(s).value_or(""));
  titleLabel_->setTextColor(titleColorForState(s));
  // currentTitle also covers attributed text, so an empty attributed title hides the label as
  // well.
  titleLabel_->setHidden(currentTitle().empty());
  auto image = currentImage();
  imageView_->setImage(image);
  imageView_->setHidden(!image);
  // Without an image of its own for the state, a highlighted or disabled image dims.
  double alpha = 1;
  // The comparison is by pointer: setting the normal image again for highlighted still dims it. A
  // pressed System button drops to 0.2 whatever adjustsHighlighted_ says.
  if (image && image == imageForState(kControlStateNormal)) {
    if ((s & kControlStateHighlighted) && (adjustsHighlighted_ || type_ == ButtonType::System))
      alpha = type_ == ButtonType::System ? 0.2 : 0.6;
    else if ((s & kControlStateDisabled) && adjustsDisabled_)
      alpha = 0.5;
  }
  imageView_->setAlpha(alpha);
  // Only a change of what the size and the drawing depend on asks for layout or drawing.
  Look look{currentTitle(), attributedTitleForState(s), image, currentBackgroundImage(),
            contentInsets_, backgroundDarkened()};
  // Text colour and image alpha are already applied and are not part of the Look, so a change in
  // those alone ends here without layout.
  if (shown_ && *shown_ == look)
    return;
  // Title and image are shown by subviews; this view's own drawing depends on the background and
  // its darkening.
  bool redraw = !shown_ || shown_->background != look.background ||
                shown_->backgroundDarkened != look.backgroundDarkened;
  shown_ = std::move(look);
  invalidateIntrinsicContentSize();
  setNeedsLayout();
  if (redraw)
    setNeedsDisplay();
}

bool Button::backgroundDarkened() const {
  auto bg = currentBackgroundImage();
  return bg && bg == backgroundImageForState(kControlStateNormal) &&
         (state() & kControlStateHighlighted) && adjustsHighlighted_ &&
         state() != kControlStateNormal;
}

Size Button::titleSize() const {
  if (currentTitle().empty())
    return {};
  return titleLabel_->sizeThatFits(Size{0, 0});
}

Size Button::imageSize() const {
  auto image = currentImage();
  return image ? image->size() : Size{};
}

Rect Button::contentRectForBounds(const Rect& bounds) const {
  return contentInsets_.inset(bounds);
}

namespace {

// Places a piece of `size` beside `other` (image first, title second) in `content`.
Rect placePiece(const Rect& content,
                Size size,
                Size image,
                Size title,
                bool isTitle,
                ContentHorizontalAlignment h,
                ContentVerticalAlignment v,
                const EdgeInsets& insets) {
  // Both pieces are aligned as one row. With content 100 wide, an image of 20 and a title of 40,
  // centring leaves 40 free, so the image starts at 20 and the title at 40. Vertically each piece
  // is aligned on its own.
  double total = image.width + title.width;
  double x = content.minX() + alignedOffset(content.width() - total, static_cast<int>(h));
  if (isTitle)
    x += image.width;
  double w = size.width;
  // Under horizontal Fill the image keeps its width and the title takes whatever remains to the
  // right edge, never less than zero.
  if (h == ContentHorizontalAlignment::Fill && isTitle)
    w = std::max(0.0, content.maxX() - x);
  double y = content.minY() + alignedOffset(content.height() - size.height, static_cast<int>(v));
  double hgt = v == ContentVerticalAlignment::Fill ? content.height() : size.height;
  // Insets move the piece: by half the difference when centred, fully at an edge.
  double dx = insets.left - insets.right, dy = insets.top - insets.bottom;
  // With left 10 and right 4, a centred piece moves 3 to the right, a left-aligned one 10 to the
  // right and a right-aligned one 4 to the left. The piece's size stays the same.
  if (h == ContentHorizontalAlignment::Center)
    dx /= 2;
  else if (h == ContentHorizontalAlignment::Right)
    dx = -insets.right;
  else
    dx = insets.left;
  if (v == ContentVerticalAlignment::Center)
    dy /= 2;
  else if (v == ContentVerticalAlignment::Bottom)
    dy = -insets.bottom;
  else
    dy = insets.top;
  return Rect(x + dx, y + dy, w, hgt);
}

}  // namespace

Rect Button::titleRectForContentRect(const Rect& content) const {
  Size title = titleSize();
  // The image has priority for room: in a content width of 100, an image of 30 cuts a title of 90
  // down to 70.
  title.width = std::min(title.width, std::max(0.0, content.width() - imageSize().width));
  return placePiece(content, title, imageSize(), title, true, hAlign_, vAlign_, titleInsets_);
}

Rect Button::imageRectForContentRect(const Rect& content) const {
  Size image = imageSize();
  Size title = titleSize();
  // The title is cut exactly as in titleRectForContentRect. Both methods must pass the same widths
  // to placePiece, or image and title would be aligned as rows of different lengths and overlap or
  // drift apart.
  title.width = std::min(title.width, std::max(0.0, content.width() - image.width));
  return placePiece(content, image, image, title, false, hAlign_, vAlign_, imageInsets_);
}

Size Button::sizeThatFits(Size) const {
  Size t = titleSize(), i = imageSize();
  Size s{t.width + i.width, std::max(t.height, i.height)};
  if (auto bg = currentBackgroundImage()) {
    // The background sets a minimum before the insets are added. Pieces of 60 x 20 over an 80 x 30
    // background with insets of 5 all round give 90 x 40. The proposed size is ignored.
    s.width = std::max(s.width, bg->size().width);
    s.height = std::max(s.height, bg->size().height);
  }
  s.width += contentInsets_.left + contentInsets_.right;
  s.height += contentInsets_.top + contentInsets_.bottom;
  // This minimum comes after the insets, so they count towards the 30.
  if (type_ == ButtonType::System && !currentTitle().empty())
    s.height = std::max(s.height, 30.0);
  return s;
}

Size Button::intrinsicContentSize() const {
  return sizeThatFits({});
}

void Button::subviewIntrinsicContentSizeDidChange(View& subview) {
  // The title's font or the image's picture changed from outside: the button's size follows.
  if (&subview == titleLabel_.get() || &subview == imageView_.get())
    invalidateIntrinsicContentSize();
}

void Button::layoutSubviews() {
  Control::layoutSubviews();
  Rect content = contentRectForBounds(bounds());
  // Both rect methods are virtual, so a subclass can move the pieces without replacing this
  // method.
  imageView_->setFrame(imageRectForContentRect(content));
  titleLabel_->setFrame(titleRectForContentRect(content));
}

void Button::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  auto bg = currentBackgroundImage();
  if (!ctx || !bg)
    return;
  bg->drawInRect(*ctx, bounds(), graphics::BlendMode::Normal, 1);
  if (!backgroundDarkened())
    return;
  // Darker, not fainter: a light title keeps reading on a pressed button.
  ctx->saveGState();
  // Source-atop paints only where something is already drawn, so transparent parts of the
  // background image are not filled by the dark layer. The saved state keeps the blend mode and
  // colour from leaking into later drawing.
  ctx->setBlendMode(graphics::BlendMode::SourceAtop);
  ctx->setFillColor(Color::white(0, 0.3));
  ctx->fillRect(bounds());
  ctx->restoreGState();
}

}  // namespace platform::ui
