#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/coredata/object_id.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view.h"

class VXDistanceFormatter;
class VXURLImageLoader;
class VXDynamicBlurView;

// The drawer menu's header: the logged-in user's round avatar over a blurred copy, the first name,
// the number of activities and their summed distance; or the invitation to log in. The whole
// header is one tap target. Main thread; the totals are summed on a worker.
class VXDrawerUserView : public platform::ui::View {
 public:
  static constexpr const char* kNibName = "VXDrawerUserView";
  static constexpr double kLoggedInNameTop = 48;
  static constexpr double kLoggedOutNameTop = 55;

  explicit VXDrawerUserView(const platform::graphics::Rect& frame);
  static std::shared_ptr<VXDrawerUserView> create(const platform::graphics::Rect& frame);
  ~VXDrawerUserView() override;
  std::string className() const override { return "VXDrawerUserView"; }

  void updateUserDataForCurrentUser();
  // The header control's label: what it does for the current user.
  void updateSelectionLabel();
  void updateSessionStatsForCurrentUser();
  void setTargetForSelection(std::function<void()> action);
  void startAvatarImageLoadingAnimation();
  void stopAvatarImageLoadingAnimation();
  void setUserImage(std::shared_ptr<const platform::graphics::Image> image);
  void loadAndSetUserImageWithURLString(const std::string& urlString);
  void setBackgroundImage(std::shared_ptr<const platform::graphics::Image> image);
  void setDefaultImageForGenderIsMale(bool male);
  void metricChanged(bool metric);

  bool isUpdatingSessionStats() const { return isUpdatingSessionStats_; }
  bool shouldUpdateSessionStatsAfterCurrentUpdate() const { return shouldUpdateAfter_; }
  // How many totals fetches ran to their end (tests and benchmarks wait on it).
  size_t finishedSessionStatsUpdates() const { return finishedUpdates_; }

  struct SessionTotals {
    size_t count = 0;
    double distance = 0;  // metres
  };
  // The number of sessions in the session list with this ID and their summed distance, in a
  // fresh context of the calling thread: a count and one aggregate fetch. A failed fetch counts
  // as 0.
  static SessionTotals sessionTotalsOfList(const platform::coredata::ManagedObjectID& listID);

  // Outlets (the nib sets them).
  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::ImageView> backgroundImageView;
  std::weak_ptr<VXDynamicBlurView> blurView;
  std::weak_ptr<platform::ui::ImageView> avatarImageView;
  std::weak_ptr<platform::ui::Label> usernameLabel;
  std::weak_ptr<platform::ui::Label> topUserStatsLabel;
  std::weak_ptr<platform::ui::Label> bottomUserStatsLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> usernameTopConstraint;
  std::weak_ptr<platform::ui::ActivityIndicatorView> avatarImageLoadingIndicator;
  std::shared_ptr<platform::ui::Button> selectionButton;

 private:
  void initializeUI();
  void styleUI();
  void applySessionStats(SessionTotals totals, const std::string& userId);

  std::shared_ptr<VXDistanceFormatter> distanceFormatter_;
  // Kept while it loads: a loader that goes away delivers nothing.
  std::shared_ptr<VXURLImageLoader> imageLoader_;
  bool isUpdatingSessionStats_ = false;
  bool shouldUpdateAfter_ = false;
  size_t finishedUpdates_ = 0;
  // The picture URL the header shows or waits for; a late answer for another is dropped.
  std::string imageURLString_;
  int selectionToken_ = -1;
};
