#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view_controller.h"

enum VXTourType : int {
  VXTourTypeIntroduction = 0,
  VXTourTypeWhatsNew = 1,
};

// Builds the onboarding tour: its pages, the four background layers with their vertical
// offsets and the indicator a page shows while the app's data are being converted.
class VXTourHelper {
 public:
  VXTourHelper() = delete;

  // The pages of a tour type; nullopt for an unknown type. The what's-new page gets a
  // button only when both target and action are given.
  static std::optional<std::vector<std::shared_ptr<platform::ui::ViewController>>>
  tourPagesForTourType(int type,
                       const std::shared_ptr<platform::Object>& target,
                       std::function<void()> action);
  // Bottom to top: sky, light, back, front; a missing image is nullptr in its place.
  static std::vector<std::shared_ptr<platform::graphics::Image>> backgroundImages();
  // Points, one per layer, by the main screen's height.
  static std::vector<double> backgroundImageOffsets();
  static std::shared_ptr<platform::ui::Label> migrationLabelWithFrame(
      const platform::graphics::Rect& frame);
  static std::shared_ptr<platform::ui::ActivityIndicatorView> migrationActivityIndicator();
  // The views of the three try-out pages (their controllers are not kept).
  static std::vector<std::shared_ptr<platform::ui::View>> loginTryoutContentViews();
  static platform::ui::StatusBarStyle loginPreferredStatusBarStyle() {
    return platform::ui::StatusBarStyle::LightContent;
  }
  // Internal to the pages: fades the views out, then shows the label and the spinner.
  static void showMigrationIndicatorOnView(const std::shared_ptr<platform::ui::View>& pageView,
                                           std::vector<std::shared_ptr<platform::ui::View>> fade);
};
