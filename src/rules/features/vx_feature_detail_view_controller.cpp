/*
 * Builds and drives a pager of feature pages that are swiped sideways. The nib builders create the
 * views in code and write them into the owner's members, so loading must come before any use of a
 * label or image view. viewDidLoad then blurs the backgrounds, applies the first item's colours
 * and lays out one page per item. After that the scroll callbacks blend colours and cross-fade
 * backgrounds, and the end of a swipe stores the offset from which the next swipe's direction is
 * judged. A button tap goes from page to pager to the pager's delegate, which receives the action.
 */
#include "src/rules/features/vx_feature_detail_view_controller.h"

#include <cmath>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/screen.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

// Scales to the screen width before blurring, so the radius has a comparable effect whatever the
// size of the source. Each failing step falls back to the last good image: the original when
// resizing fails, the resized one when blurring fails. A null image stays null, so a page may have
// no background picture.
std::shared_ptr<graphics::Image> blurredBackground(const std::shared_ptr<graphics::Image>& image) {
  if (!image)
    return nullptr;
  auto resized = resizedImageWithWidth(*image, Screen::mainScreen().bounds().width());
  if (!resized)
    return image;
  auto blurred = applyBlurWithRadius(*resized, 38, Color::white(0.5, 0.2), 1.0, nullptr);
  return blurred ? blurred : resized;
}

}  // namespace

// Page view --------------------------------------------------------------------

std::shared_ptr<VXFeatureItemView> VXFeatureItemView::initWithFeatureDetailItem(
    const std::shared_ptr<VXFeatureDetailItem>& item) {
  // Two-step creation: initializeUI hands out shared and weak pointers to the view, which cannot
  // exist while a constructor is still running. The item has to be stored first, because
  // initializeUI dereferences it without a check; item must not be null.
  auto view = std::make_shared<VXFeatureItemView>();
  view->detailItem = item;
  view->initializeUI();
  return view;
}

// Builds the view tree and stores each view in the owner as well as in the outlets. An owner of
// another type gets a bare view and no outlets. On a page 667 high the chain from the bottom gives
// the button 557 to 603, the text 469 to 541, the title 421 to 461, and leaves 90 to 405 for the
// illustration.
NibContents VXFeatureItemView::buildNib(const std::shared_ptr<Object>& owner) {
  // One page: illustration (or icon badge) high up, title, text and button
  // stacked from the bottom so short and long texts end at the same line.
  auto self = std::dynamic_pointer_cast<VXFeatureItemView>(owner);
  NibContents nib;
  nib.view = std::make_shared<View>(Rect(0, 0, 375, 667));
  if (!self)
    return nib;
  auto& v = *self;
  View* root = nib.view.get();
  // The root is sized by the edge constraints that initializeUI adds; constraints derived from its
  // initial 375 by 667 frame would compete with them.
  root->setTranslatesAutoresizingMaskIntoConstraints(false);
  v.contentView = nib.view;
  v.featureImageView = std::make_shared<ImageView>();
  v.featureImageView->setContentMode(ContentMode::ScaleAspectFit);
  v.iconContainerView = std::make_shared<View>();
  v.titleLabel = std::make_shared<Label>();
  v.titleLabel->setNumberOfLines(0);
  v.titleLabel->setTextAlignment(TextAlignment::Center);
  v.descriptionLabel = std::make_shared<Label>();
  v.descriptionLabel->setNumberOfLines(0);
  v.descriptionLabel->setTextAlignment(TextAlignment::Center);
  v.featureActionButton = Button::buttonWithType(ButtonType::Custom);
  // Every subview must be in the root before addConstraints runs below, since the constraints
  // relate siblings to each other and to the root.
  for (auto& sub :
       std::vector<std::shared_ptr<View>>{v.featureImageView, v.iconContainerView, v.titleLabel,
                                          v.descriptionLabel, v.featureActionButton}) {
    sub->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(sub);
  }
  using A = LayoutAttribute;
  View* image = v.featureImageView.get();
  View* icon = v.iconContainerView.get();
  View* title = v.titleLabel.get();
  View* text = v.descriptionLabel.get();
  View* button = v.featureActionButton.get();
  // Text and title have fixed heights, so their length never moves the other views; only the
  // illustration absorbs a change in page height. The icon badge is centred on the illustration's
  // frame, which still takes part in layout when the image view is hidden.
  addConstraints(*root, {
                            vxPin(button, A::Leading, root, A::Leading, 24),
                            vxPin(button, A::Trailing, root, A::Trailing, -24),
                            vxPin(button, A::Bottom, root, A::Bottom, -64),
                            vxFixed(button, A::Height, 46),
                            vxPin(text, A::Leading, root, A::Leading, 24),
                            vxPin(text, A::Trailing, root, A::Trailing, -24),
                            vxPin(text, A::Bottom, button, A::Top, -16),
                            vxFixed(text, A::Height, 72),
                            vxPin(title, A::Leading, root, A::Leading, 24),
                            vxPin(title, A::Trailing, root, A::Trailing, -24),
                            vxPin(title, A::Bottom, text, A::Top, -8),
                            vxFixed(title, A::Height, 40),
                            vxPin(image, A::Leading, root, A::Leading, 24),
                            vxPin(image, A::Trailing, root, A::Trailing, -24),
                            vxPin(image, A::Top, root, A::Top, 90),
                            vxPin(image, A::Bottom, title, A::Top, -16),
                            vxPin(icon, A::CenterX, root, A::CenterX),
                            vxPin(icon, A::CenterY, image, A::CenterY),
                            vxFixed(icon, A::Width, 108),
                            vxFixed(icon, A::Height, 108),
                        });
  nib.outlets = {{"contentView", v.contentView},
                 {"titleLabel", v.titleLabel},
                 {"descriptionLabel", v.descriptionLabel},
                 {"featureImageView", v.featureImageView},
                 {"featureActionButton", v.featureActionButton},
                 {"iconContainerView", v.iconContainerView}};
  return nib;
}

// Loads the page's views, then fills them from detailItem. It reads the item once, so later
// changes to the item do not reach a page that already exists.
void VXFeatureItemView::initializeUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto& nibs = NibRegistry::shared();
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, &VXFeatureItemView::buildNib);
  // Passing this view as owner is what lets buildNib fill titleLabel, contentView and the other
  // members. If contentView is still null afterwards, the labels are null too, hence the early
  // return.
  auto nib = nibs.loadNib(kNibName, sharedAs<VXFeatureItemView>());
  if (!nib || !contentView)
    return;
  addSubview(contentView);
  std::map<std::string, std::shared_ptr<View>> views{{"_contentView", contentView}};
  for (const char* format : {"H:|-(0)-[_contentView]-(0)-|", "V:|-(0)-[_contentView]-(0)-|"})
    if (auto c = LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views))
      addConstraints(*this, *c);

  setStyleSheetFont(*titleLabel, sheet->featurePresentationTitleFont());
  setStyleSheetFont(*descriptionLabel, sheet->featurePresentationDescriptionFont());
  // Order matters: the fonts come first, then the tint for both labels, then titleColor for the
  // title alone. With a white tint and a red titleColor the title ends up red and the description
  // white; with neither, both keep what the style sheet gave them.
  if (detailItem->tintColor) {
    titleLabel->setTextColor(*detailItem->tintColor);
    descriptionLabel->setTextColor(*detailItem->tintColor);
  }
  if (detailItem->titleColor)
    titleLabel->setTextColor(*detailItem->titleColor);
  iconContainerView->setBackgroundColor(Color::clearColor());
  sheet->styleBigButton(*featureActionButton, true);
  titleLabel->setText(detailItem->featureTitle);
  descriptionLabel->setText(detailItem->featureDescription);

  if (detailItem->featureImage)
    featureImageView->setImage(detailItem->featureImage);
  else
    featureImageView->setHidden(true);

  // The badge is a 108 point square, matching the fixed size of its container, with the icon drawn
  // at 50 by 50 inside it. When the style sheet names no background colour, a translucent white is
  // used.
  if (detailItem->iconImage) {
    iconContainerView->setHidden(false);
    auto background =
        sheet->featurePresentationIconBackgroundColor().value_or(Color::white(1, 0.2));
    auto icon = std::make_shared<VXImageIconView>(*detailItem->iconImage, background,
                                                  graphics::Size{108, 108}, graphics::EdgeInsets{},
                                                  graphics::Size{50, 50});
    icon->setFrame(Rect(0, 0, 108, 108));
    iconContainerView->addSubview(icon);
  } else {
    iconContainerView->setHidden(true);
  }

  // Both parts are required: a title without a handler would give a button that does nothing, and
  // a handler without a title an empty one. Handlers therefore have to be attached to the item
  // before the pager loads its pages.
  if (detailItem->buttonTitle && detailItem->actionButtonHandler) {
    featureActionButton->setTitle(*detailItem->buttonTitle, kControlStateNormal);
    // The view owns the button and the button owns this closure, so a strong pointer here would
    // form a cycle and keep the page alive for good.
    std::weak_ptr<VXFeatureItemView> weak = sharedAs<VXFeatureItemView>();
    featureActionButton->addTarget(
        [weak](Control&, const Event*) {
          if (auto self = weak.lock())
            self->actionButtonTouched();
        },
        kControlEventTouchUpInside);
  } else {
    featureActionButton->setHidden(true);
  }
}

// Reports the item instead of running its handler, which leaves it to the pager's delegate to
// decide when the action runs relative to dismissal. Without a living delegate the tap has no
// effect.
void VXFeatureItemView::actionButtonTouched() {
  if (auto d = delegate.lock())
    d->actionButtonTouchedForFeatureDetailItem(detailItem);
}

// Pager --------------------------------------------------------------------------

std::shared_ptr<VXFeatureDetailViewController> VXFeatureDetailViewController::create(
    std::vector<std::shared_ptr<VXFeatureDetailItem>> items,
    std::string headline) {
  // The constructor is private, so make_shared cannot reach it. No views exist yet at this point;
  // they come with loadView.
  auto vc = std::shared_ptr<VXFeatureDetailViewController>(new VXFeatureDetailViewController());
  vc->featureItems_ = std::move(items);
  vc->headline_ = std::move(headline);
  return vc;
}

// The null action arrives at the delegate as an empty std::function, which has to be tested before
// it is called.
void VXFeatureDetailViewController::touchDoneButton() {
  if (auto d = delegate.lock())
    d->featureDetailViewControllerFinishedWithActionBlock(*this, nullptr);
}

void VXFeatureDetailViewController::actionButtonTouchedForFeatureDetailItem(
    const std::shared_ptr<VXFeatureDetailItem>& item) {
  // The handler is passed on uncalled. Pages call this only from a visible button, so the item had
  // a handler when its page was built.
  if (auto d = delegate.lock())
    d->featureDetailViewControllerFinishedWithActionBlock(*this, item->actionButtonHandler);
}

std::optional<Color> VXFeatureDetailViewController::colorByMixingColor(
    const std::optional<Color>& first,
    const std::optional<Color>& second,
    double f) {
  // A missing colour yields no result rather than a blend with an assumed one, and callers then
  // leave the current colour in place or pass the absence on.
  if (!first || !second)
    return std::nullopt;
  double r1, g1, b1, a1, r2, g2, b2, a2;
  if (!first->getRed(&r1, &g1, &b1, &a1) || !second->getRed(&r2, &g2, &b2, &a2))
    return first;
  // With f = 0.25, a red of 1.0 in first and 0.2 in second gives 0.25 + 0.15 = 0.4. Alpha is
  // blended in the same way, so fading towards a clear colour also fades the opacity.
  return Color::rgba(r1 * f + r2 * (1 - f), g1 * f + g2 * (1 - f), b1 * f + b2 * (1 - f),
                     a1 * f + a2 * (1 - f));
}

StatusBarStyle VXFeatureDetailViewController::preferredStatusBarStyle() const {
  if (currentIndex_ < 0 || currentIndex_ >= static_cast<int>(featureItems_.size()))
    return StatusBarStyle::LightContent;
  const auto& tint = featureItems_[static_cast<size_t>(currentIndex_)]->tintColor;
  double r, g, b, a;
  if (!tint || !tint->getRed(&r, &g, &b, &a))
    return StatusBarStyle::LightContent;
  // The threshold is a float widened to double, which lies slightly above 0.4, so an average of
  // exactly 0.4 falls on the Default side.
  return (r + g + b) / 3 >= static_cast<double>(0.4f) ? StatusBarStyle::LightContent
                                                      : StatusBarStyle::Default;
}

void VXFeatureDetailViewController::loadView() {
  // The registry is shared by all pagers, so the builder is registered only by the first one that
  // loads.
  auto& nibs = NibRegistry::shared();
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, &VXFeatureDetailViewController::buildNib);
  auto nib = nibs.loadNib(kNibName, sharedAs<VXFeatureDetailViewController>());
  setView(nib ? nib->view : std::make_shared<View>(Screen::mainScreen().bounds()));
}

// Lays the views out by frame and autoresizing mask, starting from the screen size. As with the
// page view, the owner's members are filled directly, and an owner of another type gets only an
// empty view.
NibContents VXFeatureDetailViewController::buildNib(const std::shared_ptr<Object>& owner) {
  auto screen = Screen::mainScreen().bounds();
  NibContents nib;
  nib.view = std::make_shared<View>(screen);
  auto self = std::dynamic_pointer_cast<VXFeatureDetailViewController>(owner);
  if (!self)
    return nib;
  auto& c = *self;
  const double w = screen.width(), h = screen.height();
  const unsigned fill = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight;
  auto root = nib.view;
  root->setAutoresizingMask(fill);
  root->setBackgroundColor(Color::blackColor());
  c.firstImageView_ = std::make_shared<ImageView>(screen);
  c.firstImageView_->setContentMode(ContentMode::ScaleAspectFill);
  c.secondImageView_ = std::make_shared<ImageView>(screen);
  c.secondImageView_->setContentMode(ContentMode::ScaleAspectFill);
  // The second image view lies on top of the first and starts invisible; a cross-fade changes only
  // its alpha.
  c.secondImageView_->setAlpha(0);
  c.scrollView_ = std::make_shared<ScrollView>(screen);
  c.scrollView_->setPagingEnabled(true);
  c.scrollView_->setShowsHorizontalScrollIndicator(false);
  for (auto& v :
       std::vector<std::shared_ptr<View>>{c.firstImageView_, c.secondImageView_, c.scrollView_})
    v->setAutoresizingMask(fill);
  // The margins of 56 on both sides equal the width of the close button, so a centred headline
  // does not run under it. On a screen 375 wide the label spans 56 to 319.
  c.headlineLabel_ = std::make_shared<Label>(Rect(56, 28, w - 112, 32));
  c.headlineLabel_->setTextAlignment(TextAlignment::Center);
  c.headlineLabel_->setAutoresizingMask(kAutoresizingFlexibleWidth);
  c.closeImageView_ = std::make_shared<ImageView>(Rect(w - 40, 32, 24, 24));
  c.closeImageView_->setContentMode(ContentMode::ScaleAspectFit);
  c.closeImageView_->setAutoresizingMask(kAutoresizingFlexibleLeftMargin);
  c.closeButton_ = Button::buttonWithType(ButtonType::Custom);
  // The touch area is larger than the icon and shares its centre: at width 375 the button covers
  // 319 to 375 and the icon 335 to 359, both centred on 347.
  c.closeButton_->setFrame(Rect(w - 56, 16, 56, 56));
  c.closeButton_->setAutoresizingMask(kAutoresizingFlexibleLeftMargin);
  // Weak for the same reason as in the page view: the controller owns the button that holds this
  // closure.
  std::weak_ptr<VXFeatureDetailViewController> weak = self;
  c.closeButton_->addTarget(
      [weak](Control&, const Event*) {
        if (auto s = weak.lock())
          s->touchDoneButton();
      },
      kControlEventTouchUpInside);
  c.pageControl_ = std::make_shared<PageControl>(Rect(0, h - 40, w, 20));
  c.pageControl_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
  // This order is the stacking order. The backgrounds lie below the scroll view and the controls
  // above it, with the close button over its icon so that it receives the touches.
  for (auto& v : std::vector<std::shared_ptr<View>>{
           c.firstImageView_, c.secondImageView_, c.scrollView_, c.headlineLabel_,
           c.closeImageView_, c.closeButton_, c.pageControl_})
    root->addSubview(v);
  nib.outlets = {{"scrollView", c.scrollView_},         {"pageControl", c.pageControl_},
                 {"firstImageView", c.firstImageView_}, {"secondImageView", c.secondImageView_},
                 {"headlineLabel", c.headlineLabel_},   {"closeImageView", c.closeImageView_}};
  return nib;
}

void VXFeatureDetailViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setScreenName(std::string("feature_presentation"));
  setLocalyticsScreenName(std::string("Onboarding - Feature Presentation"));
  pageControl_->setNumberOfPages(static_cast<int>(featureItems_.size()));
  previousScrollViewOffsetX_ = 0;
  currentIndex_ = 0;
  previousIndex_ = 0;
  // Blurs before initializeScrollView, which takes the first background from the items. The result
  // overwrites the image in the shared item, so whoever else holds the item sees the blurred
  // picture too.
  for (auto& item : featureItems_)
    item->backgroundImage = blurredBackground(item->backgroundImage);
  initializeUI();
  initializeScrollView();
  setNeedsStatusBarAppearanceUpdate();
}

// The bounds may differ by now from those used in viewDidLoad, so the content size is computed
// again. Three pages in a view 375 wide need a width of 1125.
void VXFeatureDetailViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  auto b = view()->bounds();
  scrollView_->setContentSize(
      graphics::Size{b.width() * static_cast<double>(featureItems_.size()), b.height()});
}

// Falls back from the item's tint to the colour of the headline font, and to white when the style
// sheet has no such font. A colour always results, which the blending in scrollViewDidScroll
// relies on.
Color VXFeatureDetailViewController::textColorOf(const VXFeatureDetailItem& item) const {
  if (item.tintColor)
    return *item.tintColor;
  auto font = VXStyleSheet::globalStyleSheet()->featurePresentationHeadlineFont();
  return font ? font->fontColor() : Color::whiteColor();
}

// The scroll view covers the background images, so its colour decides whether they show: clear
// lets them through, an opaque backgroundColor hides them.
Color VXFeatureDetailViewController::backgroundColorOf(const VXFeatureDetailItem& item) const {
  return item.backgroundColor.value_or(Color::clearColor());
}

void VXFeatureDetailViewController::setCloseIconColor(const Color& color) {
  // Tinted afresh on every step: a cache keyed by colour would grow with each
  // blended colour of a swipe.
  auto image = graphics::Image::imageNamed("ic_close_x");
  // Replaces the colour's own alpha with 0.7. A colour that cannot give its components is used
  // unchanged.
  double r, g, b, a;
  Color faded = color.getRed(&r, &g, &b, &a) ? Color::rgba(r, g, b, 0.7) : color;
  closeImageView_->setImage(image ? colorWith(*image, faded) : nullptr);
}

// No colour, or one without RGB components, leaves the dots as they are. Otherwise the same colour
// serves for all dots, stronger for the current page and fainter for the rest.
void VXFeatureDetailViewController::setDotColor(const std::optional<Color>& color) {
  if (!color)
    return;
  double r, g, b, a;
  if (!color->getRed(&r, &g, &b, &a))
    return;
  pageControl_->setCurrentPageIndicatorTintColor(Color::rgba(r, g, b, 0.7));
  pageControl_->setPageIndicatorTintColor(Color::rgba(r, g, b, 0.3));
}

void VXFeatureDetailViewController::initializeUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  setStyleSheetFont(*headlineLabel_, sheet->featurePresentationHeadlineFont());
  headlineLabel_->setText(headline_);
  // The headline is set even without items, but every colour below comes from the first item, so
  // an empty list stops here.
  if (featureItems_.empty())
    return;
  const auto& first = *featureItems_.front();
  Color text = textColorOf(first);
  headlineLabel_->setTextColor(text);
  scrollView_->setBackgroundColor(backgroundColorOf(first));
  setCloseIconColor(text);
  setDotColor(first.titleColor ? first.titleColor : std::optional<Color>(text));
}

void VXFeatureDetailViewController::initializeScrollView() {
  scrollView_->setDelegate(sharedAs<VXFeatureDetailViewController>());
  if (!featureItems_.empty()) {
    firstImage_ = featureItems_.front()->backgroundImage;
    firstImageView_->setImage(firstImage_);
  }
  auto size = scrollView_->bounds().size;
  // Pages sit side by side: with a width of 375, page 2 starts at x = 750. The scroll callbacks
  // divide the offset by the same width to get back to an index.
  for (size_t i = 0; i < featureItems_.size(); ++i) {
    auto page = VXFeatureItemView::initWithFeatureDetailItem(featureItems_[i]);
    page->delegate = sharedAs<VXFeatureDetailViewController>();
    // Placed by frame: our layout relates a scroll view's edges to its frame,
    // not to its content area, so edge constraints would stack the pages.
    page->setFrame(Rect(static_cast<double>(i) * size.width, 0, size.width, size.height));
    page->setAutoresizingMask(kAutoresizingFlexibleHeight);
    scrollView_->addSubview(page);
    pageViews_.push_back(page);
  }
  scrollView_->setContentSize(
      graphics::Size{size.width * static_cast<double>(featureItems_.size()), size.height});
  // With fewer than two pages there is nowhere to swipe, so scrolling and dots are switched off
  // and the delegate is not told about a page.
  if (featureItems_.size() < 2) {
    scrollView_->setScrollEnabled(false);
    pageControl_->setHidden(true);
  } else {
    scrollView_->setScrollEnabled(true);
    pageControl_->setHidden(false);
    pageControl_->setCurrentPage(0);
    // Page 0 is reported here because scrollViewDidEndDecelerating reports only a change of page.
    // The delegate must be set before the view loads to receive it.
    if (auto d = delegate.lock())
      d->featureDetailViewControllerDidScrollToToItemAtIndex(*this, 0);
  }
}

// Turns the offset into a position p in pages and a fraction f between the left and right
// neighbour. At width 375 an offset of 150 gives p = 0.4, left 0, right 1 and f = 0.4. It runs for
// every scroll step, so the work is kept to what the position changes.
void VXFeatureDetailViewController::scrollViewDidScroll(ScrollView& scrollView) {
  const int n = static_cast<int>(featureItems_.size());
  double w = scrollView.bounds().width();
  if (n == 0 || w <= 0)
    return;
  double x = scrollView.contentOffset().x;
  double p = x / w;
  double f = p - std::floor(p);
  // Clamping handles the bounce at both ends. At p = -0.1 both neighbours become page 0, and with
  // three pages p = 2.1 makes both page 2, so colours blend with themselves and stay put.
  int right = std::min(static_cast<int>(std::ceil(p)), n - 1);
  int left = std::max(static_cast<int>(std::floor(p)), 0);
  right = std::max(right, 0);
  left = std::min(left, n - 1);
  // Direction is measured against the offset where the last swipe came to rest, not against the
  // previous step. The anchor is then the page being left: the right neighbour when moving back,
  // the left one when moving forward.
  bool backward = x < static_cast<double>(previousScrollViewOffsetX_);
  int anchor = backward ? right : left;
  const auto& L = *featureItems_[static_cast<size_t>(left)];
  const auto& R = *featureItems_[static_cast<size_t>(right)];

  // R is passed first because f grows towards the right page: 0 gives the left page's colour,
  // values near 1 almost the right one's.
  auto text = colorByMixingColor(textColorOf(R), textColorOf(L), f);
  if (text) {
    headlineLabel_->setTextColor(*text);
    setCloseIconColor(*text);
  }
  scrollView_->setBackgroundColor(
      colorByMixingColor(backgroundColorOf(R), backgroundColorOf(L), f));

  // The current page changes halfway through a swipe: p = 0.4 still counts as page 0, p = 0.6 as
  // page 1. The check below limits the dot and status bar updates to that moment.
  int nearest = static_cast<int>(std::round(p));
  nearest = std::clamp(nearest, 0, n - 1);
  if (nearest != currentIndex_) {
    currentIndex_ = nearest;
    pageControl_->setCurrentPage(nearest);
    const auto& item = *featureItems_[static_cast<size_t>(nearest)];
    setDotColor(item.titleColor ? item.titleColor : item.tintColor);
    setNeedsStatusBarAppearanceUpdate();
  }

  auto put = [](std::shared_ptr<graphics::Image>& held, ImageView& view,
                const std::shared_ptr<graphics::Image>& image) {
    if (held != image) {
      held = image;
      view.setImage(image);
    }
  };
  // The page being left goes into the lower view and the one coming in fades over it. Going back
  // from page 2 to p = 1.6 shows page 1 at alpha 1 - 0.6 = 0.4; going forward, alpha is f itself.
  // Leaving page 0 backwards or the last page forwards has no incoming page, so nothing is faded.
  if (backward && anchor != 0) {
    put(firstImage_, *firstImageView_, R.backgroundImage);
    put(secondImage_, *secondImageView_, L.backgroundImage);
    secondImageView_->setAlpha(1 - f);
  } else if (!backward && anchor != n - 1) {
    put(firstImage_, *firstImageView_, L.backgroundImage);
    put(secondImage_, *secondImageView_, R.backgroundImage);
    secondImageView_->setAlpha(f);
  }
}

void VXFeatureDetailViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
  double x = scrollView.contentOffset().x;
  // The stored offset is unsigned, so a negative one from a bounce is recorded as 0 instead of
  // being converted to a huge number.
  previousScrollViewOffsetX_ = x > 0 ? static_cast<unsigned long>(x) : 0;
  // Compares resting pages, so a swipe that springs back to where it began is not reported.
  if (previousIndex_ != currentIndex_) {
    previousIndex_ = currentIndex_;
    if (auto d = delegate.lock())
      d->featureDetailViewControllerDidScrollToToItemAtIndex(*this, currentIndex_);
  }
  if (currentIndex_ >= 0 && currentIndex_ < static_cast<int>(featureItems_.size()))
    firstImageView_->setImage(featureItems_[static_cast<size_t>(currentIndex_)]->backgroundImage);
  secondImageView_->setAlpha(0);
}
