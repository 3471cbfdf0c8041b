#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/object_id.h"
#include "platform/foundation/value.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view.h"

class VXDatabaseSession;
class VXDistanceFormatter;
class VXDurationFormatter;
class VXCaloriesFormatter;
class VXElevationFormatter;

// The sums over one set of sessions. Durations are whole milliseconds in 64 bits and the
// measured sums doubles: a float cannot hold 359,999,999 ms (it becomes 360,000,000).
struct VXHistoryStatisticsModel {
  std::uint64_t numberOfSessions = 0;
  double distance = 0;
  std::int64_t duration = 0;
  double calories = 0;
  double elevationLoss = 0;
  double elevationGain = 0;
  std::int64_t numberOfCheers = 0;
};

// What the worker needs of a set of sessions: their stored identifiers, never the objects of
// the main thread's context.
struct VXHistorySessionKeys {
  std::vector<platform::coredata::ManagedObjectID> ids;
  std::vector<std::string> objectIds;  // URI texts, as the info records name their session
};

// Sums stored sessions with aggregate "sum:" fetches, each in a new context of its own.
class VXHistoryStatisticsHelper {
 public:
  VXHistoryStatisticsHelper() = delete;

  // Main thread: the keys of the sessions (permanent identifiers are obtained).
  static VXHistorySessionKeys keysForSessions(
      const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions);
  // Any thread. nullopt when a store fetch failed.
  static std::optional<VXHistoryStatisticsModel> calculateStatisticsForSessionKeys(
      const VXHistorySessionKeys& keys);
  // Calling thread; a failed fetch counts as no sessions.
  static VXHistoryStatisticsModel calculateStatisticsForSessions(
      const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions);

  // The first dictionary holds "sumDuration", "sumDistance", "sumCalories".
  static std::optional<std::vector<platform::Value>> sessionStatisticsForSessionObjects(
      const std::vector<platform::coredata::ManagedObjectID>& ids);
  // "sumElevationGain", "sumElevationLoss".
  static std::optional<std::vector<platform::Value>>
  sessionStatisticsLocationInfoForSessionObjectIds(const std::vector<std::string>& objectIds);
  // "sumNumberOfCheers".
  static std::optional<std::vector<platform::Value>>
  sessionStatisticsLiveTrackingForSessionObjectIds(const std::vector<std::string>& objectIds);

  // "4d 15h 06m" (localized unit letters); seconds are dropped.
  static std::string durationStringFromSeconds(std::int64_t seconds);
  // The clock form below 100 hours, the day form from there on.
  static std::string durationText(std::int64_t wholeSeconds, VXDurationFormatter& formatter);
};

// One page of the sums header: a big value over its caption.
class VXHistoryStatisticsItemView : public platform::ui::View {
 public:
  static constexpr const char* kNibName = "VXHistoryStatisticsItemView";
  explicit VXHistoryStatisticsItemView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXHistoryStatisticsItemView"; }
  // From its nib, styled; nullptr when the nib yields no such view.
  static std::shared_ptr<VXHistoryStatisticsItemView> create();
  void styleUI();
  void layoutSubviews() override;

  std::weak_ptr<platform::ui::Label> valueLabel;
  std::weak_ptr<platform::ui::Label> infoLabel;
};

// The paged sums header of the history list: distance, duration, calories, cheers,
// elevation gain and loss of the sessions it is given.
class VXHistoryStatisticsView : public platform::ui::View, public platform::ui::ScrollViewDelegate {
 public:
  static constexpr int kPageCount = 6;
  explicit VXHistoryStatisticsView(const platform::graphics::Rect& frame = {});
  ~VXHistoryStatisticsView() override;
  std::string className() const override { return "VXHistoryStatisticsView"; }
  // Builds the pages; call once the view is owned by a shared pointer.
  void initialize();

  void updateStatisticsWithSessions(const std::vector<std::shared_ptr<VXDatabaseSession>>& sessions,
                                    bool animated);
  void updateFormatters();
  std::string infoTextForIndex(long index) const;
  void changePage();

  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool decelerate) override;
  void layoutSubviews() override;

  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<platform::ui::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<platform::ui::Label>& infoLabel() const { return infoLabel_; }
  const std::vector<std::shared_ptr<VXHistoryStatisticsItemView>>& itemViews() const {
    return itemViews_;
  }
  // The value text of a page (tests and the walkthrough read it).
  std::string valueTextForIndex(int index) const;
  bool pageBeingTurned() const { return pageBeingTurned_; }
  // Updates asked for and not applied yet.
  bool isComputing() const { return pendingGeneration_ != appliedGeneration_; }
  // Test hook: the sums of a set of keys; replaces the store fetch.
  using Summer =
      std::function<std::optional<VXHistoryStatisticsModel>(const VXHistorySessionKeys&)>;
  void setSummerForTesting(Summer summer) { summer_ = std::move(summer); }

 private:
  void continueStatisticUpdate(std::uint64_t generation,
                               const VXHistorySessionKeys& keys,
                               bool empty,
                               bool animated);
  void applyModel(const VXHistoryStatisticsModel& model, bool animated);
  void fadeValuesIn(bool animated);
  void rebuildCaptions(double distance, double elevation);

  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  std::shared_ptr<platform::ui::PageControl> pageControl_;
  std::shared_ptr<platform::ui::Label> infoLabel_;
  std::vector<std::shared_ptr<VXHistoryStatisticsItemView>> itemViews_;
  std::shared_ptr<VXDistanceFormatter> distanceFormatter_;
  std::shared_ptr<VXDurationFormatter> durationFormatter_;
  std::shared_ptr<VXCaloriesFormatter> caloriesFormatter_;
  std::shared_ptr<VXElevationFormatter> elevationFormatter_;
  std::optional<std::string> distanceInfoString_;
  std::string elevationGainInfoString_;
  std::string elevationLossInfoString_;
  bool pageBeingTurned_ = false;
  // Each update takes the next number; a result that is not the latest one is dropped, so a
  // slow fetch never overwrites the sums of a later section.
  std::uint64_t pendingGeneration_ = 0;
  std::uint64_t appliedGeneration_ = 0;
  Summer summer_;
};
