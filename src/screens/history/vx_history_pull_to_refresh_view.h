#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/views/vx_small_views.h"

// The history list's animated pull-to-refresh header: a location point that pops, circles while
// the host works and settles when the host says the work is done, at the end of a circle.
// (The shared controls have a plain pull-to-refresh of their own under the other name.)
class VXHistoryPullToRefreshView : public platform::ui::View {
 public:
  static constexpr double kHeight = 75;
  static constexpr double kReleaseDistance = 60;
  static constexpr double kReleaseProgress = 0.983;
  static constexpr double kCirclePeriod = 1.175;

  // Puts the header on the list; nullptr without a list.
  static std::shared_ptr<VXHistoryPullToRefreshView> initWithTableView(
      const std::shared_ptr<platform::ui::TableView>& tableView,
      std::function<void()> updateBlock,
      std::function<void()> completionBlock);
  explicit VXHistoryPullToRefreshView(const platform::graphics::Rect& frame);
  ~VXHistoryPullToRefreshView() override;
  std::string className() const override { return "VXHistoryPullToRefreshView"; }

  void setTitleText(const std::string& text);
  void setUpdateText(const std::string& text);
  void setLoadingText(const std::string& text) { loadingText_ = text; }
  void setReleaseText(const std::string& text) { releaseText_ = text; }
  const std::string& titleText() const { return titleText_; }

  void scrollViewDidScroll(platform::ui::ScrollView& scrollView);
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool decelerate);
  void startRefreshing();
  void endRefreshing();
  bool isRefreshing() const { return !updateRequiered_; }
  void reset();
  // Only frames of the header's own height are taken.
  void setHeaderFrame(const platform::graphics::Rect& frame);
  void layoutSubviews() override;

  // Test access.
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::Label>& lastUpdateLabel() const { return lastUpdateLabel_; }
  const std::shared_ptr<platform::ui::ImageView>& gpsPointImageView() const { return point_; }
  const std::shared_ptr<platform::ui::ImageView>& gpsSignalImageView() const { return signal_; }
  double gpsSignalWidth() const { return signalWidth_; }
  double gpsSignalHeight() const { return signalHeight_; }
  bool shouldEndRefreshing() const { return shouldEndRefreshing_; }
  bool isCircling() const { return circleTimer_ != nullptr; }

 private:
  void startCircleAnimation();
  void circleAnimationDidFinish();
  void hideViewFromTableView();
  void setSignalSize(double size);
  void setContentAlpha(double alpha);

  std::weak_ptr<platform::ui::TableView> tableView_;
  std::function<void()> updateBlock_;
  std::function<void()> completionBlock_;
  std::string titleText_, loadingText_, releaseText_;
  platform::ui::EdgeInsets initialContentInset_;
  bool updateRequiered_ = true;
  bool shouldEndRefreshing_ = false;
  double signalWidth_ = 0, signalHeight_ = 0;
  std::shared_ptr<platform::Timer> circleTimer_;
  std::shared_ptr<platform::Timer> stepTimer_;
  std::shared_ptr<const platform::graphics::Image> gpsPointImage_;
  std::vector<std::shared_ptr<const platform::graphics::Image>> startSequenceImages_,
      circleSequenceImages_, endSequenceImages_;
  std::shared_ptr<platform::ui::ImageView> point_, signal_;
  std::shared_ptr<platform::ui::Label> titleLabel_, lastUpdateLabel_;
  std::shared_ptr<VXHairlineView> bottomHairline_;
};
