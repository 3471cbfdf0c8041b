#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"

// The four toggles under the session setup's rows: each drawn on or off (or greyed where the
// feature cannot work) from the settings, and the short line under them that says what a press
// switched.
class VXSessionSetupToggles : public platform::Object {
 public:
  // The buttons' tags, their columns from the left.
  enum Tag { kCountdown = 0, kLiveTracking = 1, kVoice = 2, kAutoPause = 3 };
  static constexpr std::size_t kCount = 4;
  static constexpr double kSide = 50;

  VXSessionSetupToggles(std::array<std::weak_ptr<platform::ui::Button>, kCount> buttons,
                        std::weak_ptr<platform::ui::Label> infoLabel,
                        std::weak_ptr<platform::ui::LayoutConstraint> sideConstraint);
  ~VXSessionSetupToggles() override;
  std::string className() const override { return "VXSessionSetupToggles"; }

  // The feature a toggle switches, as its untranslated key; nullptr for an unknown tag.
  static const char* featureName(std::int64_t tag);
  static double toggleColumnWidth(double viewWidth, bool showAutoPause);
  // Six hex digits of the colour's red, green and blue, or nullopt.
  static std::optional<std::string> hexValuesFromUIColor(
      const std::optional<platform::graphics::Color>& color);
  static bool showAutoPauseSetting();

  std::shared_ptr<platform::ui::Button> button(Tag tag) const { return buttons_[tag].lock(); }
  void updateButtonStates();
  void setupButton(platform::ui::Button& button,
                   const std::string& imageName,
                   bool selected,
                   bool enabled = true);
  // The icon in a ring of the colour, drawn once per icon and colour.
  std::shared_ptr<const platform::graphics::Image> createImageWithIconName(
      const std::string& name,
      const platform::graphics::Color& color);
  std::size_t buttonImagesCacheSize() const { return buttonImagesCache_.size(); }

  // Fades in " <feature>: on " (or off) for a few seconds.
  void showInfoTextForFeature(std::int64_t tag, bool on);
  void hideInfo();

 private:
  void stopInfoTimer();

  std::array<std::weak_ptr<platform::ui::Button>, kCount> buttons_;
  std::weak_ptr<platform::ui::Label> infoLabel_;
  std::weak_ptr<platform::ui::LayoutConstraint> sideConstraint_;
  std::map<std::string, std::shared_ptr<const platform::graphics::Image>> buttonImagesCache_;
  std::shared_ptr<platform::Timer> infoTimer_;
};
