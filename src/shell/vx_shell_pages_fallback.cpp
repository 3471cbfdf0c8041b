// The pages before the login until their screens join the shell: the placeholder shows the launch
// image with a spinning indicator; there is no tour and there are no try-out pages.
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "src/framework/helpers/tools.h"
#include "src/shell/vx_shell_pages.h"

std::shared_ptr<platform::ui::ViewController> VXMakeStartupViewController() {
  auto controller = std::make_shared<platform::ui::ViewController>();
  auto view = controller->view();
  auto image = std::make_shared<platform::ui::ImageView>(view->bounds());
  image->setImage(Tools::launchImage());
  image->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  image->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  view->addSubview(image);
  auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  spinner->setCenter({view->bounds().width() / 2, view->bounds().height() * 0.75});
  view->addSubview(spinner);
  return controller;
}

VXTourPages VXMakeTourPages(int, std::function<void()>) {
  return {};
}

std::vector<std::shared_ptr<platform::ui::ViewController>> VXMakeTryoutContentViewControllers() {
  return {};
}
