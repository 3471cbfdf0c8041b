/*
 * Shows the launch image across the screen with a spinner over it. viewDidLoad builds both views
 * and hands them to the root, which keeps them alive; the two members are weak, so the later
 * callbacks and getters lock them first. Appearing starts the spinner and disappearing stops it.
 */
#include "src/shell/vx_startup_view_controller.h"

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/screen.h"
#include "src/framework/helpers/tools.h"

void VXStartupViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto root = view();
  auto image = Tools::launchImage();
  // The image may be null; the view is still made and then takes the main screen's size.
  auto imageView = std::make_shared<platform::ui::ImageView>(image);
  // The launch image has the screen's size, placed at the origin.
  imageView->setFrame(platform::graphics::Rect(
      platform::graphics::Point{0, 0},
      image ? image->size() : platform::ui::Screen::mainScreen().bounds().size));
  imageView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(imageView);
  imageView_ = imageView;

  auto indicator = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::WhiteLarge);
  indicator->setHidesWhenStopped(true);
  // Otherwise the constraints derived from the autoresizing mask would compete with the two
  // centring constraints below.
  indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(indicator);
  using platform::ui::LayoutAttribute;
  // Ties one attribute of the spinner to the same attribute of the root; both must already share a
  // view tree when the constraints are added.
  auto centre = [&](LayoutAttribute attribute) {
    return platform::ui::LayoutConstraint::constraintWithItem(indicator.get(), attribute,
                                                              platform::ui::LayoutRelation::Equal,
                                                              root.get(), attribute, 1, 0);
  };
  platform::ui::addConstraints(
      *root, {centre(LayoutAttribute::CenterX), centre(LayoutAttribute::CenterY)});
  indicator->startAnimating();
  indicator_ = indicator;
}

void VXStartupViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto indicator = indicator_.lock())
    indicator->startAnimating();
}

void VXStartupViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  if (auto indicator = indicator_.lock())
    indicator->stopAnimating();
}
