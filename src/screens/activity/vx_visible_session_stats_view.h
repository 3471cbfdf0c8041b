#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "src/screens/activity/vx_session_stat.h"

class VXHairlineView;
class VXSessionStatsController;

// The panel of the four visible live values: the main value large with its title, three sub
// values beneath, a heart-rate zone field beside each. A tap on a sub value swaps it with the
// main value, a long press opens the selection mode (the edited position pulses), and while
// the map is full screen the panel is a compact strip whose tap closes the map.
class VXVisibleSessionStatsView : public platform::ui::View,
                                  public platform::ui::GestureRecognizerDelegate {
 public:
  static constexpr const char* kNibName = "VXVisibleSessionStatsView";
  // The panel of the nib, set up.
  static std::shared_ptr<VXVisibleSessionStatsView> loadFromNib();
  static void registerNib();

  explicit VXVisibleSessionStatsView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXVisibleSessionStatsView"; }
  void awakeFromNib();

  void setStatController(const std::shared_ptr<VXSessionStatsController>& c) {
    statController_ = c;
  }
  const std::shared_ptr<VXSessionStatsController>& statController() const {
    return statController_;
  }
  void setupWithValues(const VXSessionStatMap& values);
  void updateSessionStats();
  std::int64_t selectedSessionStatPosition() const { return selectedSessionStatPosition_; }
  void replaceSelectedVisibleSessionStatWithSessionStat(const VXSessionStatPtr& stat);
  void replaceSessionStatAtPosition(std::uint64_t position, const VXSessionStatPtr& stat);
  std::int64_t positionIndexForSessionStat(const VXSessionStatPtr& stat) const;
  void deselectSessionStatValue();
  VXSessionStatPtr sessionStatAtPosition(std::uint64_t position) const;
  // YES: the map leaves full screen and the panel returns to normal; NO: the panel turns
  // compact.
  void startAnimation(bool leavingFullscreen);
  bool isMapFullscreenMode() const { return isMapFullscreenMode_; }
  bool settingsShown() const { return settingsShown_; }
  const VXSessionStatMap& values() const { return values_; }

  // The title line of a value ("%@ (%@)" with its unit when that fits a sub position).
  std::string descriptionStringForSessionStat(const VXSessionStat& stat, bool mainPosition) const;
  // The zone colour of a heart-rate text; nullopt for text that is no number.
  static std::optional<platform::graphics::Color> colorForHeartRateZone(const std::string& text);
  platform::ui::Label* labelForViewTag(std::int64_t tag) const;

  void layoutSubviews() override;
  bool handlesTouches() const override { return true; }
  void touchesEnded(const platform::ui::TouchSet& touches,
                    const platform::ui::Event* event) override;
  bool gestureRecognizerShouldRequireFailureOf(platform::ui::GestureRecognizer& recognizer,
                                               platform::ui::GestureRecognizer& other) override;
  bool gestureRecognizerShouldBeRequiredToFailBy(platform::ui::GestureRecognizer& recognizer,
                                                 platform::ui::GestureRecognizer& other) override;

  // Outlets.
  std::shared_ptr<platform::ui::View> mainValueView;
  std::shared_ptr<platform::ui::Label> mainValueLabel, mainValueLabelSmall, mainValueDescLabel;
  std::shared_ptr<platform::ui::View> mainValueHeartRateZoneField;
  std::shared_ptr<platform::ui::View> subValueLeftView, subValueMiddleView, subValueRightView;
  std::shared_ptr<platform::ui::Label> subValueLeftLabel, subValueMiddleLabel, subValueRightLabel;
  std::shared_ptr<platform::ui::Label> subValueLeftDescLabel, subValueMiddleDescLabel,
      subValueRightDescLabel;
  std::shared_ptr<platform::ui::View> subValueLeftHeartRateZoneField,
      subValueMiddleHeartRateZoneField, subValueRightHeartRateZoneField;
  std::shared_ptr<VXHairlineView> topHairlineView, leftHairlineView, rightHairlineView,
      bottomHairlineView;
  // The constants the panel lays its parts out with (the nib's constraints).
  double mainDescLabelTopConstraint = 7;
  double mainValueLabelCenterYConstraint = 0;
  double hairlineEqualHeightConstraint = 0;
  double topHairlineBottomConstraint = 0;
  double subValueHeightConstraint = 64;
  double heartrateMainWidthConstraint = 24;
  double heartrateMainHeightConstraint = 60;
  double heartrateMainLeadingConstraint = 44;
  double heartrateMainCenterYConstraint = 4;

  platform::graphics::Color enabledValueTextColor, enabledDescTextColor, disabledValueTextColor,
      disabledDescTextColor, defaultBackgroundColor;

 private:
  void setupUI();
  void styleUI();
  void updateSessionStatsUI();
  void updateSessionStatLabelUI();
  void enableMainValueSwitch(bool enable);
  void toggleSessionStats(platform::ui::GestureRecognizer& recognizer);
  void startPulseAnimation();
  void stopPulseAnimation();
  std::string valueStringForSessionStat(const VXSessionStatPtr& stat) const;
  void setIfChanged(platform::ui::Label& label, const std::string& text);
  static bool tallScreen();

  std::shared_ptr<VXSessionStatsController> statController_;
  bool isMapFullscreenMode_ = false;
  bool settingsShown_ = false;
  std::int64_t selectedSessionStatPosition_ = -1;
  VXSessionStatMap values_;
};
