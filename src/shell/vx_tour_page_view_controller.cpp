#include "src/shell/vx_tour_page_view_controller.h"

#include <numbers>

#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/shell/vx_shell_page_support.h"
#include "src/shell/vx_tour_helper.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutConstraintPtr;
using platform::ui::View;

namespace {

LayoutConstraintPtr tourConstraint(const std::shared_ptr<View>& a,
                                   LayoutAttribute attributeA,
                                   const std::shared_ptr<View>& b,
                                   LayoutAttribute attributeB,
                                   double multiplier,
                                   double constant) {
  return LayoutConstraint::constraintWithItem(a.get(), attributeA,
                                              platform::ui::LayoutRelation::Equal, b.get(),
                                              attributeB, multiplier, constant);
}

std::optional<VXStyleSheetFont> tourFont(double size, long weight) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return std::nullopt;
  return sheet->fontWithCustomSize(size, weight, sheet->colorWhite().value_or(Color::whiteColor()));
}

std::optional<VXStyleSheetFont> tourStepFont(long step, long weight) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return std::nullopt;
  return sheet->fontWithSize(step, weight, sheet->colorWhite().value_or(Color::whiteColor()));
}

std::shared_ptr<View> tourRoot() {
  auto root = std::make_shared<View>(platform::ui::Screen::mainScreen().bounds());
  root->setBackgroundColor(Color::clearColor());
  return root;
}

platform::ui::NibContents buildTourPageNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = tourRoot();
  auto picture = std::make_shared<platform::ui::ImageView>();
  picture->setTranslatesAutoresizingMaskIntoConstraints(false);
  picture->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  root->addSubview(picture);
  auto title = VXShellAddCentredLabel(*root);
  auto subtitle = VXShellAddCentredLabel(*root);
  // Wrapped at the width their margins leave on the screen.
  title->setPreferredMaxLayoutWidth(root->bounds().width() - 40);
  subtitle->setPreferredMaxLayoutWidth(root->bounds().width() - 72);
  const std::map<std::string, std::shared_ptr<View>> views = {
      {"picture", picture}, {"title", title}, {"subtitle", subtitle}};
  VXShellAddVisualFormats(*root,
                          {"H:|-(20)-[title]-(20)-|", "H:|-(36)-[subtitle]-(36)-|",
                           "V:[picture]-(28)-[title]-(12)-[subtitle]"},
                          views);
  platform::ui::addConstraints(
      *root,
      {tourConstraint(picture, LayoutAttribute::CenterX, root, LayoutAttribute::CenterX, 1, 0),
       tourConstraint(picture, LayoutAttribute::CenterY, root, LayoutAttribute::CenterY, 0.62, 0),
       tourConstraint(picture, LayoutAttribute::Width, root, LayoutAttribute::Width, 0.48, 0),
       tourConstraint(picture, LayoutAttribute::Height, picture, LayoutAttribute::Width, 1, 0)});
  if (auto c = std::dynamic_pointer_cast<VXTourPageViewController>(owner)) {
    c->titleLabel = title;
    c->subtitleLabel = subtitle;
    c->imageView = picture;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"titleLabel", title}, {"subtitleLabel", subtitle}, {"imageView", picture}};
  return contents;
}

platform::ui::NibContents buildMainTourPageNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = tourRoot();
  auto title = VXShellAddCentredLabel(*root);
  // The app's name under the title, as the logo.
  auto logo = VXShellAddCentredLabel(*root);
  logo->setText("KESTRAVON");
  setStyleSheetFont(*logo, tourFont(34, VXFontWeightMedium));
  auto subtitle = VXShellAddCentredLabel(*root);
  subtitle->setPreferredMaxLayoutWidth(root->bounds().width() - 72);
  // The hint: an arrow and its word, as wide as they are, centred together.
  auto swipe = std::make_shared<View>();
  swipe->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(swipe);
  auto icon = std::make_shared<platform::ui::ImageView>();
  icon->setTranslatesAutoresizingMaskIntoConstraints(false);
  icon->setImage(platform::graphics::Image::imageNamed("ic_arrow_right"));
  icon->setContentMode(platform::ui::ContentMode::Center);
  swipe->addSubview(icon);
  auto swipeText = std::make_shared<platform::ui::Label>();
  swipeText->setTranslatesAutoresizingMaskIntoConstraints(false);
  swipeText->setTextColor(Color::whiteColor());
  swipe->addSubview(swipeText);
  VXShellAddVisualFormats(*swipe,
                          {"H:|[icon(24)]-(8)-[text]|", "V:|-(3)-[icon(24)]-(3)-|", "V:|[text]|"},
                          {{"icon", icon}, {"text", swipeText}});
  auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(button);

  const std::map<std::string, std::shared_ptr<View>> views = {{"title", title},
                                                              {"logo", logo},
                                                              {"subtitle", subtitle},
                                                              {"swipe", swipe},
                                                              {"button", button}};
  VXShellAddVisualFormats(*root,
                          {"H:|-(20)-[logo]-(20)-|", "H:|-(36)-[subtitle]-(36)-|",
                           "V:[title]-(4)-[logo]-(20)-[subtitle]", "V:[swipe]-(64)-|",
                           "V:[button(44)]-(58)-|", "H:[button(>=140)]"},
                          views);
  auto titleWidth = tourConstraint(title, LayoutAttribute::Width, nullptr,
                                   LayoutAttribute::NotAnAttribute, 1, 280);
  auto titleHeight = tourConstraint(title, LayoutAttribute::Height, nullptr,
                                    LayoutAttribute::NotAnAttribute, 1, 40);
  // The hint sits centred; a positive constant moves it left, towards the next page.
  auto swipeCentre =
      tourConstraint(root, LayoutAttribute::CenterX, swipe, LayoutAttribute::CenterX, 1, 0);
  platform::ui::addConstraints(
      *root,
      {titleWidth, titleHeight, swipeCentre,
       tourConstraint(title, LayoutAttribute::CenterX, root, LayoutAttribute::CenterX, 1, 0),
       tourConstraint(title, LayoutAttribute::Bottom, root, LayoutAttribute::CenterY, 0.62, 0),
       tourConstraint(button, LayoutAttribute::CenterX, root, LayoutAttribute::CenterX, 1, 0)});
  if (auto c = std::dynamic_pointer_cast<VXMainTourPageViewController>(owner)) {
    c->titleLabel = title;
    c->subtitleLabel = subtitle;
    c->swipeLabel = swipeText;
    c->titleHeightConstraint = titleHeight;
    c->titleWidthConstraint = titleWidth;
    c->swipeContainerConstraint = swipeCentre;
    c->swipeIconImageView = icon;
    c->swipeContainer = swipe;
    c->button = button;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"titleLabel", title},
                      {"subtitleLabel", subtitle},
                      {"swipeLabel", swipeText},
                      {"titleHeightConstraint", titleHeight},
                      {"titleWidthConstraint", titleWidth},
                      {"swipeContainerConstraint", swipeCentre},
                      {"swipeIconImageView", icon},
                      {"swipeContainer", swipe},
                      {"button", button}};
  return contents;
}

void registerTourNib(const char* name, platform::ui::NibRegistry::Builder builder) {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(name))
    registry.registerNib(name, std::move(builder));
}

double tourScreenWidth() {
  return platform::ui::Screen::mainScreen().bounds().width();
}

// The title runs ahead of its page: the single-precision 1.6 of the layout's maths.
double tourLeadPosition(double x) {
  return tourScreenWidth() * 0.5 + x / static_cast<double>(1.6f);
}

void reportTourScreen(const VXViewController& page) {
  if (auto name = page.localyticsScreenName())
    VXAnalyticsTracking::tagScreen(*name);
}

}  // namespace

// VXTourPageViewController.

VXTourPageViewController::VXTourPageViewController() : VXKestravonBaseViewController(kNibName) {
  registerTourNib(kNibName, buildTourPageNib);
}

void VXTourPageViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  if (auto title = titleLabel.lock()) {
    setStyleSheetFont(*title, tourFont(22, VXFontWeightLight));
    title->setText(titleString);
  }
  if (auto subtitle = subtitleLabel.lock()) {
    setStyleSheetFont(*subtitle, tourStepFont(4, VXFontWeightRegular));
    subtitle->setText(subtitleString);
  }
  if (auto picture = imageView.lock())
    picture->setImage(image);
}

void VXTourPageViewController::didAppear() {
  reportTourScreen(*this);
}

void VXTourPageViewController::didScrollToXPosition(double x) {
  if (auto title = titleLabel.lock()) {
    Point centre = title->center();
    title->setCenter(Point{tourLeadPosition(x), centre.y});
  }
}

void VXTourPageViewController::showMigrationIndicator() {
  if (migrationIndicatorVisible_)
    return;
  migrationIndicatorVisible_ = true;
  auto root = view();  // loads the outlets
  root->setUserInteractionEnabled(false);
  std::vector<std::shared_ptr<View>> fade;
  if (auto subtitle = subtitleLabel.lock())
    fade.push_back(subtitle);
  VXTourHelper::showMigrationIndicatorOnView(root, std::move(fade));
}

// VXMainTourPageViewController.

VXMainTourPageViewController::VXMainTourPageViewController()
    : VXKestravonBaseViewController(kNibName) {
  registerTourNib(kNibName, buildMainTourPageNib);
}

VXMainTourPageViewController::~VXMainTourPageViewController() {
  if (animationTimer_)
    animationTimer_->invalidate();
}

void VXMainTourPageViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  auto title = titleLabel.lock();
  if (title)
    setStyleSheetFont(*title, tourFont(titleFontSize > 0 ? titleFontSize : 30, VXFontWeightLight));
  if (auto label = swipeLabel.lock())
    setStyleSheetFont(*label, tourStepFont(4, VXFontWeightLight));
  auto subtitle = subtitleLabel.lock();
  if (subtitle)
    setStyleSheetFont(*subtitle, tourStepFont(4, VXFontWeightRegular));

  if (auto icon = swipeIconImageView.lock()) {
    icon->setTransform(platform::graphics::AffineTransform::makeRotation(std::numbers::pi));
    if (auto arrow = icon->image())
      icon->setImage(colorWith(*arrow, Color::whiteColor()));
  }

  // The nudge holds the page weakly: a page let go stops nudging.
  std::weak_ptr<VXMainTourPageViewController> weak = sharedAs<VXMainTourPageViewController>();
  animationTimer_ = platform::RunLoop::main().scheduleTimer(3.5, true, [weak](platform::Timer&) {
    if (auto self = weak.lock())
      self->animateSwipeContainer();
  });
  auto swipe = swipeContainer.lock();
  if (swipe)
    swipe->setAlpha(0.6);

  if (title)
    title->setText(titleString);
  if (subtitle)
    subtitle->setText(subtitleString);
  if (auto c = titleWidthConstraint.lock(); c && titleWidth > 0)
    c->setConstant(titleWidth);
  if (auto c = titleWidthConstraint.lock(); c && title)
    title->setPreferredMaxLayoutWidth(c->constant());
  if (auto c = titleHeightConstraint.lock(); c && titleHeight > 0)
    c->setConstant(titleHeight);
  if (auto label = swipeLabel.lock())
    label->setText(VXShellLocalizedText("Swipe", "Swipe - hint on tour page to swipe"));

  auto b = button.lock();
  if (b) {
    b->setTitle(buttonTitle, platform::ui::kControlStateNormal);
    setStyleSheetFont(*b, tourStepFont(6, VXFontWeightRegular));
    b->setContentEdgeInsets({0, 8, 0, 8});
    b->layer()->setCornerRadius(4);
    auto sheet = VXStyleSheet::globalStyleSheet();
    // The light blue darkened until the white title reads on it.
    if (auto blue = sheet ? sheet->colorBlueLight() : std::nullopt)
      b->setBackgroundColor(VXStyleReadableShade(*blue, Color::whiteColor()));
    b->setTitleColor(Color::whiteColor(), platform::ui::kControlStateNormal);
    b->setTitleColor(Color::whiteColor(), platform::ui::kControlStateHighlighted);
    b->layer()->setBorderColor(Color::clearColor());
  }
  if (!buttonTarget.expired() && buttonSelector) {
    hasButtonInteraction_ = true;
    if (swipe)
      swipe->setHidden(true);
    // The page's text runs over the evening glow: a faint shade keeps it readable.
    auto root = view();
    auto shade = std::make_shared<View>(root->bounds());
    shade->setBackgroundColor(Color::white(0, 0.15));
    shade->setUserInteractionEnabled(false);
    shade->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
    root->insertSubviewAtIndex(shade, 0);
    if (b) {
      b->setHidden(false);
      b->addTarget(
          [weak](platform::ui::Control&, const platform::ui::Event*) {
            if (auto self = weak.lock())
              self->buttonTapped();
          },
          platform::ui::kControlEventTouchUpInside);
    }
  } else if (b) {
    b->setHidden(true);
  }
}

void VXMainTourPageViewController::buttonTapped() {
  if (buttonTarget.lock() && buttonSelector)
    buttonSelector();
}

void VXMainTourPageViewController::animateSwipeContainer() {
  auto swipe = swipeContainer.lock();
  auto constraint = swipeContainerConstraint.lock();
  // A hint that is hidden or off the screen has nothing to show: nudging it would only
  // keep the screen busy.
  if (!swipe || !constraint || swipe->isHidden() || !isViewLoaded())
    return;
  if (auto* window = swipe->window();
      window && !window->bounds().intersects(swipe->convertRectToView(swipe->bounds(), nullptr)))
    return;
  std::weak_ptr<VXMainTourPageViewController> weak = sharedAs<VXMainTourPageViewController>();
  auto layOut = [weak](double constant) {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto c = self->swipeContainerConstraint.lock())
      c->setConstant(constant);
    self->view()->layoutIfNeeded();
  };
  View::animateWithDuration(
      0.3, 0, platform::ui::kAnimationOptionCurveEaseIn, [layOut] { layOut(10); },
      [layOut](bool) {
        View::animateWithDuration(0.3, 0, platform::ui::kAnimationOptionCurveEaseOut,
                                  [layOut] { layOut(0); });
      });
}

void VXMainTourPageViewController::didAppear() {
  reportTourScreen(*this);
}

void VXMainTourPageViewController::didDisappear() {
  if (animationTimer_)
    animationTimer_->invalidate();
  animationTimer_.reset();
}

void VXMainTourPageViewController::didScrollToXPosition(double x) {
  if (x >= 0)
    return;
  if (auto swipe = swipeContainer.lock()) {
    Point centre = swipe->center();
    swipe->setCenter(Point{tourLeadPosition(x), centre.y});
  }
}

void VXMainTourPageViewController::showMigrationIndicator() {
  if (migrationIndicatorVisible_)
    return;
  migrationIndicatorVisible_ = true;
  auto root = view();  // loads the outlets
  std::vector<std::shared_ptr<View>> fade;
  if (auto subtitle = subtitleLabel.lock())
    fade.push_back(subtitle);
  if (auto swipe = swipeContainer.lock())
    fade.push_back(swipe);
  if (auto b = button.lock())
    fade.push_back(b);
  VXTourHelper::showMigrationIndicatorOnView(root, std::move(fade));
}
