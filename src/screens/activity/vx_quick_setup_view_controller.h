#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/collection_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXHairlineView;

// The option bits of the quick settings.
enum : std::uint64_t {
  VXQuickSetupLiveTracking = 1,
  VXQuickSetupIndoorMode = 2,
  VXQuickSetupAutoPause = 4,
  VXQuickSetupVoiceFeedback = 8,
  VXQuickSetupShowCountdown = 16,
};

// One on/off option of the quick settings.
class VXSessionSetup : public platform::Object {
 public:
  VXSessionSetup(std::string title,
                 std::shared_ptr<const platform::graphics::Image> image,
                 std::uint64_t related = 0)
      : title(std::move(title)), image(std::move(image)), relatedQuickSetup(related) {}
  std::string className() const override { return "VXSessionSetup"; }
  std::string title;
  std::shared_ptr<const platform::graphics::Image> image;
  std::uint64_t relatedQuickSetup = 0;
  bool enabled = true;
};

class VXQuickSetupCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* cellIdentifier = "VXQuickSetupCellIdentifier";
  VXQuickSetupCell();
  std::string className() const override { return "VXQuickSetupCell"; }

  std::weak_ptr<platform::ui::ImageView> imageView;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<VXHairlineView> topSeparatorView, leftSeparatorView, rightSeparatorView;

  void setSetupTitle(const std::string& title);
  void setSetupImage(std::shared_ptr<const platform::graphics::Image> image);
  void setSetupEnabled(bool enabled);
  void setSetupOn(bool on);
  bool setupEnabled() const { return enabled_; }
  bool setupOn() const { return on_; }
  platform::graphics::Color stateColor() const;
  void layoutSubviews() override;

 private:
  void updateUI();
  std::shared_ptr<const platform::graphics::Image> image_;
  bool enabled_ = true;
  bool on_ = false;
};

// The tab of session options: voice coach and auto pause tiles; live tracking, indoor mode
// and countdown kept in step without tiles. A tap writes only its own option.
class VXQuickSetupViewController : public VXKestravonBaseViewController,
                                   public platform::ui::CollectionViewDataSource,
                                   public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  // Tile size for n tiles in a grid of that size.
  static platform::graphics::Size tileSize(std::size_t n, platform::graphics::Size grid);

  VXQuickSetupViewController();
  std::string className() const override { return "VXQuickSetupViewController"; }

  std::shared_ptr<platform::ui::CollectionView> collectionView;
  double collectionViewTopSpace = 0, collectionViewBottomSpace = 0;
  // How far the start control reaches over the tab's bottom: the grid ends above it. Set before
  // the view loads; a host whose tab area ends above the control sets 0.
  double startControlOverlap = 50;
  std::uint64_t currentSelectedSettings = 0;
  std::vector<std::shared_ptr<VXSessionSetup>> collectionViewDataSource;
  std::shared_ptr<VXSessionSetup> liveTrackingSetup, indoorModeSetup, autoPauseSetup,
      voiceFeedbackSetup, showCountdownSetup;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void initializeSettings();
  void updateSettings(std::uint64_t changedBit);
  void updateDataSource();
  void checkIfAutoPauseIsSupportedForCurrentSportType();

  int collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, int) override {
    return static_cast<int>(collectionViewDataSource.size());
  }
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& p) override;
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView& view,
                                              const platform::ui::IndexPath& p) override;
  std::optional<platform::graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(
      platform::ui::CollectionView& view,
      platform::ui::CollectionViewLayout&,
      const platform::ui::IndexPath&) override;
};
