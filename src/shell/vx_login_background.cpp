/*
 * Tries the tall launch image first where it applies, then the common one; when neither loads, the
 * view is still returned, with a null image.
 */
#include "src/shell/vx_login_background.h"

#include "platform/ui/controls/image_view.h"
#include "src/framework/helpers/tools.h"

std::shared_ptr<platform::ui::View> VXLoginLaunchImageBackgroundView() {
  std::shared_ptr<platform::graphics::Image> image;
  if (Tools::isIphone5())
    image = platform::graphics::Image::imageNamed("LaunchImage-700-568h");
  if (!image)
    image = platform::graphics::Image::imageNamed("LaunchImage");
  auto view = std::make_shared<platform::ui::ImageView>();
  view->setImage(image);
  return view;
}
