#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view_controller.h"
#include "src/screens/analysis/vx_analysis_rules.h"

class VXDatabaseSession;
class VXHairlineView;

class VXHeartRateZoneTabsDelegate {
 public:
  virtual ~VXHeartRateZoneTabsDelegate() = default;
  virtual void zoneTappedAtIndex(int index) {}
};

// Six equal tabs, one per heart-rate zone (0 outside the zones, 1 to 5): the zone's share of the
// session as a whole percent, its range in beats per minute and a bar in its colour. The selected
// tab fills with the colour.
class VXHeartRateZoneTabsViewController : public platform::ui::ViewController {
 public:
  static constexpr const char* kNibName = "VXHeartRateZoneTabsViewController";
  static constexpr double kStripHeight = 64;

  VXHeartRateZoneTabsViewController(const VXZoneShares& zones,
                                    std::shared_ptr<VXDatabaseSession> session);
  ~VXHeartRateZoneTabsViewController() override;
  std::string className() const override { return kNibName; }

  std::weak_ptr<VXHeartRateZoneTabsDelegate> delegate;
  const VXZoneShares& zones() const { return zones_; }
  int activeZoneTabIndex() const { return activeZoneTabIndex_; }
  int initialTabHeight() const { return initialTabHeight_; }

  std::shared_ptr<platform::ui::LayoutConstraint> zoneTabsWidthConstraint;
  std::vector<std::shared_ptr<platform::ui::View>> zoneTabViews;
  std::vector<std::shared_ptr<platform::ui::View>> zoneHighlightedViews;
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> zoneHighlightedViewConstraints;
  std::vector<std::shared_ptr<platform::ui::Label>> zonePercentageLabels;
  std::vector<std::shared_ptr<platform::ui::Label>> zoneRangeLabels;
  std::vector<std::shared_ptr<platform::ui::View>> zoneColoredBarViews;
  std::vector<std::shared_ptr<VXHairlineView>> zoneSeparatorViews;
  std::shared_ptr<VXHairlineView> zoneTabsSeparatorView;
  // One per tab; attached only to tabs with a share of at least 0.005.
  std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>> gestureRecognizers;
  std::vector<platform::graphics::Color> zoneColors;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void selectHRZoneAtIndex(int index);
  void didTapZone(platform::ui::GestureRecognizer& recognizer);

 private:
  void initializeUI();
  void styleUI();
  void updateZonePercentageLabels();
  void highlightHRZoneAtIndex(int index);
  void resetTabsAnimated(bool animated);

  VXZoneShares zones_;
  std::shared_ptr<VXDatabaseSession> session_;
  int activeZoneTabIndex_ = -1;
  int initialTabHeight_ = 0;
  platform::graphics::Color inactivePercentLabelColor_;
};

// The zone colours in zone order, from the style sheet.
std::vector<platform::graphics::Color> VXHeartRateZoneColors();
