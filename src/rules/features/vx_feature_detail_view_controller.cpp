#include "src/rules/features/vx_feature_detail_view_controller.h"

#include <cmath>

#include "platform/ui/screen.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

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
  auto view = std::make_shared<VXFeatureItemView>();
  view->detailItem = item;
  view->initializeUI();
  return view;
}

void VXFeatureItemView::initializeUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  titleLabel = std::make_shared<Label>();
  descriptionLabel = std::make_shared<Label>();
  featureImageView = std::make_shared<ImageView>();
  iconContainerView = std::make_shared<View>();
  featureActionButton = Button::buttonWithType(ButtonType::Custom);
  for (auto& v : std::vector<std::shared_ptr<View>>{featureImageView, iconContainerView, titleLabel,
                                                    descriptionLabel, featureActionButton})
    addSubview(v);

  setStyleSheetFont(*titleLabel, sheet->featurePresentationTitleFont());
  setStyleSheetFont(*descriptionLabel, sheet->featurePresentationDescriptionFont());
  titleLabel->setNumberOfLines(0);
  descriptionLabel->setNumberOfLines(0);
  titleLabel->setTextAlignment(TextAlignment::Center);
  descriptionLabel->setTextAlignment(TextAlignment::Center);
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

  if (detailItem->buttonTitle && detailItem->actionButtonHandler) {
    featureActionButton->setTitle(*detailItem->buttonTitle, kControlStateNormal);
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

void VXFeatureItemView::layoutSubviews() {
  View::layoutSubviews();
  auto b = bounds();
  double pad = 24;
  iconContainerView->setFrame(Rect((b.width() - 108) / 2, 110, 108, 108));
  featureImageView->setFrame(Rect(pad, 110, b.width() - 2 * pad, b.height() * 0.35));
  titleLabel->setFrame(Rect(pad, b.height() * 0.55, b.width() - 2 * pad, 48));
  descriptionLabel->setFrame(Rect(pad, b.height() * 0.55 + 56, b.width() - 2 * pad, 90));
  featureActionButton->setFrame(Rect(pad, b.height() - 110, b.width() - 2 * pad, 46));
}

void VXFeatureItemView::actionButtonTouched() {
  if (auto d = delegate.lock())
    d->actionButtonTouchedForFeatureDetailItem(detailItem);
}

// Pager --------------------------------------------------------------------------

std::shared_ptr<VXFeatureDetailViewController> VXFeatureDetailViewController::create(
    std::vector<std::shared_ptr<VXFeatureDetailItem>> items,
    std::string headline) {
  auto vc = std::shared_ptr<VXFeatureDetailViewController>(new VXFeatureDetailViewController());
  vc->featureItems_ = std::move(items);
  vc->headline_ = std::move(headline);
  return vc;
}

void VXFeatureDetailViewController::touchDoneButton() {
  if (auto d = delegate.lock())
    d->featureDetailViewControllerFinishedWithActionBlock(*this, nullptr);
}

void VXFeatureDetailViewController::actionButtonTouchedForFeatureDetailItem(
    const std::shared_ptr<VXFeatureDetailItem>& item) {
  if (auto d = delegate.lock())
    d->featureDetailViewControllerFinishedWithActionBlock(*this, item->actionButtonHandler);
}

std::optional<Color> VXFeatureDetailViewController::colorByMixingColor(
    const std::optional<Color>& first,
    const std::optional<Color>& second,
    double f) {
  if (!first || !second)
    return std::nullopt;
  double r1, g1, b1, a1, r2, g2, b2, a2;
  if (!first->getRed(&r1, &g1, &b1, &a1) || !second->getRed(&r2, &g2, &b2, &a2))
    return first;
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
  return (r + g + b) / 3 >= static_cast<double>(0.4f) ? StatusBarStyle::LightContent
                                                      : StatusBarStyle::Default;
}

void VXFeatureDetailViewController::loadView() {
  auto screen = Screen::mainScreen().bounds();
  auto root = std::make_shared<View>(screen);
  root->setBackgroundColor(Color::blackColor());
  firstImageView_ = std::make_shared<ImageView>(screen);
  secondImageView_ = std::make_shared<ImageView>(screen);
  secondImageView_->setAlpha(0);
  scrollView_ = std::make_shared<ScrollView>(screen);
  scrollView_->setPagingEnabled(true);
  headlineLabel_ = std::make_shared<Label>(Rect(20, 30, screen.width() - 40, 36));
  headlineLabel_->setTextAlignment(TextAlignment::Center);
  closeImageView_ = std::make_shared<ImageView>(Rect(screen.width() - 44, 32, 24, 24));
  closeButton_ = Button::buttonWithType(ButtonType::Custom);
  closeButton_->setFrame(Rect(screen.width() - 56, 20, 48, 48));
  std::weak_ptr<VXFeatureDetailViewController> weak = sharedAs<VXFeatureDetailViewController>();
  closeButton_->addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->touchDoneButton();
      },
      kControlEventTouchUpInside);
  pageControl_ = std::make_shared<PageControl>(Rect(0, screen.height() - 40, screen.width(), 20));
  for (auto& v : std::vector<std::shared_ptr<View>>{firstImageView_, secondImageView_, scrollView_,
                                                    headlineLabel_, closeImageView_, closeButton_,
                                                    pageControl_})
    root->addSubview(v);
  setView(root);
}

void VXFeatureDetailViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setScreenName(std::string("feature_presentation"));
  setLocalyticsScreenName(std::string("Onboarding - Feature Presentation"));
  pageControl_->setNumberOfPages(static_cast<int>(featureItems_.size()));
  previousScrollViewOffsetX_ = 0;
  currentIndex_ = 0;
  previousIndex_ = 0;
  for (auto& item : featureItems_)
    item->backgroundImage = blurredBackground(item->backgroundImage);
  initializeUI();
  initializeScrollView();
  setNeedsStatusBarAppearanceUpdate();
}

void VXFeatureDetailViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  auto b = view()->bounds();
  scrollView_->setContentSize(
      graphics::Size{b.width() * static_cast<double>(featureItems_.size()), b.height()});
}

Color VXFeatureDetailViewController::textColorOf(const VXFeatureDetailItem& item) const {
  if (item.tintColor)
    return *item.tintColor;
  auto font = VXStyleSheet::globalStyleSheet()->featurePresentationHeadlineFont();
  return font ? font->fontColor() : Color::whiteColor();
}

Color VXFeatureDetailViewController::backgroundColorOf(const VXFeatureDetailItem& item) const {
  return item.backgroundColor.value_or(Color::clearColor());
}

void VXFeatureDetailViewController::setCloseIconColor(const Color& color) {
  // Tinted afresh on every step: a cache keyed by colour would grow with each
  // blended colour of a swipe.
  auto image = graphics::Image::imageNamed("ic_close_x");
  double r, g, b, a;
  Color faded = color.getRed(&r, &g, &b, &a) ? Color::rgba(r, g, b, 0.7) : color;
  closeImageView_->setImage(image ? colorWith(*image, faded) : nullptr);
}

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
  for (size_t i = 0; i < featureItems_.size(); ++i) {
    auto page = VXFeatureItemView::initWithFeatureDetailItem(featureItems_[i]);
    page->delegate = sharedAs<VXFeatureDetailViewController>();
    page->setFrame(Rect(static_cast<double>(i) * size.width, 0, size.width, size.height));
    scrollView_->addSubview(page);
    pageViews_.push_back(page);
  }
  scrollView_->setContentSize(
      graphics::Size{size.width * static_cast<double>(featureItems_.size()), size.height});
  if (featureItems_.size() < 2) {
    scrollView_->setScrollEnabled(false);
    pageControl_->setHidden(true);
  } else {
    scrollView_->setScrollEnabled(true);
    pageControl_->setHidden(false);
    pageControl_->setCurrentPage(0);
    if (auto d = delegate.lock())
      d->featureDetailViewControllerDidScrollToToItemAtIndex(*this, 0);
  }
}

void VXFeatureDetailViewController::scrollViewDidScroll(ScrollView& scrollView) {
  const int n = static_cast<int>(featureItems_.size());
  double w = scrollView.bounds().width();
  if (n == 0 || w <= 0)
    return;
  double x = scrollView.contentOffset().x;
  double p = x / w;
  double f = p - std::floor(p);
  int right = std::min(static_cast<int>(std::ceil(p)), n - 1);
  int left = std::max(static_cast<int>(std::floor(p)), 0);
  right = std::max(right, 0);
  left = std::min(left, n - 1);
  bool backward = x < static_cast<double>(previousScrollViewOffsetX_);
  int anchor = backward ? right : left;
  const auto& L = *featureItems_[static_cast<size_t>(left)];
  const auto& R = *featureItems_[static_cast<size_t>(right)];

  auto text = colorByMixingColor(textColorOf(R), textColorOf(L), f);
  if (text) {
    headlineLabel_->setTextColor(*text);
    setCloseIconColor(*text);
  }
  scrollView_->setBackgroundColor(colorByMixingColor(backgroundColorOf(R), backgroundColorOf(L), f));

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
  previousScrollViewOffsetX_ = x > 0 ? static_cast<unsigned long>(x) : 0;
  if (previousIndex_ != currentIndex_) {
    previousIndex_ = currentIndex_;
    if (auto d = delegate.lock())
      d->featureDetailViewControllerDidScrollToToItemAtIndex(*this, currentIndex_);
  }
  if (currentIndex_ >= 0 && currentIndex_ < static_cast<int>(featureItems_.size()))
    firstImageView_->setImage(featureItems_[static_cast<size_t>(currentIndex_)]->backgroundImage);
  secondImageView_->setAlpha(0);
}
