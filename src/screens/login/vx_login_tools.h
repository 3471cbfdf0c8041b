#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

// Small helpers of the login screens.
class VXLoginTools {
 public:
  // The main screen is 480 points high (the small phone).
  static bool isRetina3dot5InchIPhoneSize();
  // The system version's first component is above 6.
  static bool isIOS7Device();
  static bool isPadIdiom();
  // A system alert with the title, no message and one "OK" button.
  static void showAlertWithTitle(const std::string& title);
  // The localized text of the key (the key itself without a localization).
  static std::string localized(const std::string& key, const std::string& comment);
  static std::string localized(const std::string& key,
                               const std::string& comment,
                               const std::string& table);
  // A snapshot of the view's bounds at scale 1 over black.
  static std::shared_ptr<platform::graphics::Image> snapshotOnBlack(platform::ui::View& view);
  // The box blur of the start screen: k x k box (k = r - 1 - r mod 2, r = level x 100, 50 for a
  // level outside 0..1) with edge extension. A level too small for a box (k below 1) gives the
  // image back unblurred.
  static std::shared_ptr<platform::graphics::Image> blurryImage(
      const std::shared_ptr<const platform::graphics::Image>& image,
      double level);
  static int blurKernelSize(double level);
};
