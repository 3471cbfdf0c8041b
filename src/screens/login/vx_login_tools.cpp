/*
 * Device checks, localized texts, a plain alert and the picture work behind the blurred login
 * backgrounds. The functions keep no state of their own and ask the current device, screen or
 * localization at each call. For a blur, a view is first drawn into an opaque bitmap and that
 * picture then goes through a box filter sized by the blur level.
 */
#include "src/screens/login/vx_login_tools.h"

#include <cmath>
#include <cstdlib>

#include "platform/foundation/device.h"
#include "platform/graphics/box_blur.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/render.h"
#include "platform/ui/screen.h"
#include "src/framework/localization/vx_localization.h"

bool VXLoginTools::isRetina3dot5InchIPhoneSize() {
  // The tolerance is far below the gap between neighbouring doubles near 480 (about 5.7e-14), so
  // only a height of exactly 480 passes.
  return std::fabs(platform::ui::Screen::mainScreen().bounds().height() - 480) <
         2.220446049250313e-16;
}

bool VXLoginTools::isIOS7Device() {
  auto device = platform::Device::currentDevice();
  if (!device)
    return false;
  // atoi stops at the first character that is not a digit: "7.1.2" gives 7 and passes, "6.1" gives
  // 6 and does not. Text without a leading number gives 0.
  return std::atoi(device->systemVersion().c_str()) > 6;
}

bool VXLoginTools::isPadIdiom() {
  auto device = platform::Device::currentDevice();
  return device && device->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::string VXLoginTools::localized(const std::string& key, const std::string& comment) {
  auto l10n = VXLocalization::sharedLocalization();
  return l10n ? l10n->localizedStringWithKey(key, comment) : key;
}

std::string VXLoginTools::localized(const std::string& key,
                                    const std::string& comment,
                                    const std::string& table) {
  auto l10n = VXLocalization::sharedLocalization();
  return l10n ? l10n->localizedStringWithKey(key, comment, table) : key;
}

void VXLoginTools::showAlertWithTitle(const std::string& title) {
  auto alert = platform::ui::AlertView::create(title, "", {}, localized("OK", "OK"));
  alert->show();
}

std::shared_ptr<platform::graphics::Image> VXLoginTools::snapshotOnBlack(platform::ui::View& view) {
  auto size = view.bounds().size;
  // Leaves before a context is opened, so begin and end stay paired.
  if (size.width <= 0 || size.height <= 0)
    return nullptr;
  // Pending layout is applied first, or the picture would show old positions.
  view.layoutIfNeeded();
  platform::graphics::beginImageContextWithOptions(size, true, 1);
  auto context = platform::graphics::currentContext();
  context->setFillColor(platform::graphics::Color::blackColor());
  context->fillRect(platform::graphics::Rect(0, 0, size.width, size.height));
  platform::ui::renderLayer(*context, *view.layer(), false);
  // The image has to be taken while the context is still open.
  auto image = platform::graphics::imageFromCurrentImageContext();
  platform::graphics::endImageContext();
  return image;
}

int VXLoginTools::blurKernelSize(double level) {
  const int r = level < 0 || level > 1 ? 50 : static_cast<int>(level * 100);
  // The result is odd, so the box has a centre pixel: level 0.3 gives r = 30 and k = 29, level 1
  // gives 99, and a level outside the range gives 49. For r of 0 or 1 it is -1, which blurryImage
  // treats as no box.
  return r - 1 - r % 2;
}

std::shared_ptr<platform::graphics::Image> VXLoginTools::blurryImage(
    const std::shared_ptr<const platform::graphics::Image>& image,
    double level) {
  if (!image)
    return nullptr;
  const int k = blurKernelSize(level);
  const auto& source = image->bitmap();
  // Below 0.02 there is no box: the picture stays as it is.
  if (k < 1 || source.empty())
    return platform::graphics::Image::withBitmap(source, 1);
  // The filter writes to a second bitmap of the same size because source belongs to the caller's
  // image and is const.
  platform::graphics::Bitmap output(source.width(), source.height());
  platform::graphics::boxConvolveARGB8888(source, output, k, k);
  return platform::graphics::Image::withBitmap(std::move(output), 1);
}
