/*
 * Builds the tour's first page in code where a nib would serve, fills it from the public strings
 * and sizes, and nudges the swipe hint on a timer. The constructor registers the builder; loading
 * the view runs it and hands the controller weak outlets, which viewDidLoad then styles, so the
 * content has to be set before that. viewDidLoad also decides once between the hint and the
 * button. The nudge moves a layout constraint, while scrolling moves the hint's centre directly.
 * The timer starts at load and is stopped by didDisappear or the destructor.
 */
#include "src/shell/vx_main_tour_page_view_controller.h"

#include <numbers>

#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/shell/vx_shell_page_support.h"
#include "src/shell/vx_tour_helper.h"
#include "src/shell/vx_tour_page_support.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace {

platform::ui::NibContents buildMainTourPageNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = VXTourRoot();
  auto title = VXShellAddCentredLabel(*root);
  // The app's name under the title, as the logo.
  auto logo = VXShellAddCentredLabel(*root);
  logo->setText("KESTRAVON");
  setStyleSheetFont(*logo, VXTourFont(34, VXFontWeightMedium));
  auto subtitle = VXShellAddCentredLabel(*root);
  // Matches the 36-point margins set on each side below, so the text wraps at the width it gets:
  // 248 on a root 320 wide.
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
  // Pinned to both edges, the contents give the container its size: 24 + 8 plus the text's width
  // across, and 3 + 24 + 3 = 30 down.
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
  // Logo and subtitle hang from the title, which is placed from the root's centre. The hint (64 to
  // 94 points above the bottom) and the button (58 to 102) share one place, so viewDidLoad must
  // show only one of them.
  VXShellAddVisualFormats(*root,
                          {"H:|-(20)-[logo]-(20)-|", "H:|-(36)-[subtitle]-(36)-|",
                           "V:[title]-(4)-[logo]-(20)-[subtitle]", "V:[swipe]-(64)-|",
                           "V:[button(44)]-(58)-|", "H:[button(>=140)]"},
                          views);
  // The 280 here and the 40 below are defaults; viewDidLoad overwrites them when the page gives
  // its own sizes, hence the two outlets.
  auto titleWidth = VXTourConstraint(title, LayoutAttribute::Width, nullptr,
                                     LayoutAttribute::NotAnAttribute, 1, 280);
  auto titleHeight = VXTourConstraint(title, LayoutAttribute::Height, nullptr,
                                      LayoutAttribute::NotAnAttribute, 1, 40);
  // The hint sits centred; a positive constant moves it left, towards the next page.
  auto swipeCentre =
      VXTourConstraint(root, LayoutAttribute::CenterX, swipe, LayoutAttribute::CenterX, 1, 0);
  // With CenterY scaled by 0.62, the title ends above the middle: at 284 * 0.62 = 176 on a root
  // 568 high.
  platform::ui::addConstraints(
      *root,
      {titleWidth, titleHeight, swipeCentre,
       VXTourConstraint(title, LayoutAttribute::CenterX, root, LayoutAttribute::CenterX, 1, 0),
       VXTourConstraint(title, LayoutAttribute::Bottom, root, LayoutAttribute::CenterY, 0.62, 0),
       VXTourConstraint(button, LayoutAttribute::CenterX, root, LayoutAttribute::CenterX, 1, 0)});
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

}  // namespace

VXMainTourPageViewController::VXMainTourPageViewController()
    : VXKestravonBaseViewController(kNibName) {
  // The base class got only the name, so the builder has to be registered under it before the view
  // is first loaded.
  VXTourRegisterNib(kNibName, buildMainTourPageNib);
}

VXMainTourPageViewController::~VXMainTourPageViewController() {
  if (animationTimer_)
    animationTimer_->invalidate();
}

void VXMainTourPageViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  auto title = titleLabel.lock();
  if (title)
    setStyleSheetFont(*title,
                      VXTourFont(titleFontSize > 0 ? titleFontSize : 30, VXFontWeightLight));
  if (auto label = swipeLabel.lock())
    setStyleSheetFont(*label, VXTourStepFont(4, VXFontWeightLight));
  auto subtitle = subtitleLabel.lock();
  if (subtitle)
    setStyleSheetFont(*subtitle, VXTourStepFont(4, VXFontWeightRegular));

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
  // A size of 0 keeps the builder's constant. The wrap width is read after this change, so it
  // follows: a titleWidth of 240 wraps the title at 240 instead of 280.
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
    setStyleSheetFont(*b, VXTourStepFont(6, VXFontWeightRegular));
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
  // With a live target and an action the page runs on its button: the flag makes
  // shouldShowPageControl and shouldBeScrollable answer false. Otherwise the hint stays and the
  // button is hidden.
  if (!buttonTarget.expired() && buttonSelector) {
    hasButtonInteraction_ = true;
    if (swipe)
      swipe->setHidden(true);
    // The page's text runs over the evening glow: a faint shade keeps it readable.
    auto root = view();
    // Index 0 puts the shade behind the text and the button; the resizing mask lets it follow the
    // root's size.
    auto shade = std::make_shared<View>(root->bounds());
    shade->setBackgroundColor(Color::white(0, 0.15));
    shade->setUserInteractionEnabled(false);
    shade->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                               platform::ui::kAutoresizingFlexibleHeight);
    root->insertSubviewAtIndex(shade, 0);
    if (b) {
      b->setHidden(false);
      // The handler holds the page weakly, since the page owns the view that holds the button and
      // a strong capture would close a cycle.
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
  // The target may have gone since the page loaded, so it is tested again at each tap.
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
  // A null target view converts to window coordinates. Without a window this test is passed over
  // and the nudge goes on.
  if (auto* window = swipe->window();
      window && !window->bounds().intersects(swipe->convertRectToView(swipe->bounds(), nullptr)))
    return;
  std::weak_ptr<VXMainTourPageViewController> weak = sharedAs<VXMainTourPageViewController>();
  auto layOut = [weak](double constant) {
    auto self = weak.lock();
    if (!self)
      return;
    // Changing the constant alone would wait for the next layout pass and jump; laying out inside
    // the animation block makes the move gradual.
    if (auto c = self->swipeContainerConstraint.lock())
      c->setConstant(constant);
    self->view()->layoutIfNeeded();
  };
  // The root's centre equals the hint's plus the constant, so 10 takes the hint from 160 to 150 on
  // a root 320 wide, then 0 brings it back. The 0.6 seconds in all fit well inside the timer's
  // 3.5.
  View::animateWithDuration(
      0.3, 0, platform::ui::kAnimationOptionCurveEaseIn, [layOut] { layOut(10); },
      [layOut](bool) {
        View::animateWithDuration(0.3, 0, platform::ui::kAnimationOptionCurveEaseOut,
                                  [layOut] { layOut(0); });
      });
}

void VXMainTourPageViewController::didAppear() {
  VXTourReportScreen(*this);
}

void VXMainTourPageViewController::didDisappear() {
  if (animationTimer_)
    animationTimer_->invalidate();
  animationTimer_.reset();
}

void VXMainTourPageViewController::didScrollToXPosition(double x) {
  // Only a negative x moves the hint, and only sideways; from 0 on, this method leaves it alone.
  if (x >= 0)
    return;
  if (auto swipe = swipeContainer.lock()) {
    Point centre = swipe->center();
    swipe->setCenter(Point{VXTourLeadPosition(x), centre.y});
  }
}

void VXMainTourPageViewController::showMigrationIndicator() {
  // The flag never goes back to false, so repeated blocked page turns show the indicator once.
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
