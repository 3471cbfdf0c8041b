#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;

// Told of each change to the intervals, so that the bars can follow the workout.
class VXIntervalWorkoutEditListener {
 public:
  using ItemPtr = std::shared_ptr<VXDatabaseWorkoutItem>;
  virtual ~VXIntervalWorkoutEditListener() = default;
  virtual void intervalWillBeRemoved(const ItemPtr& item) = 0;
  // The item went in before or after the anchor, or, without an anchor, at the index.
  virtual void intervalAdded(const ItemPtr& item,
                             const ItemPtr& anchor,
                             bool beforeAnchor,
                             size_t index) = 0;
  virtual void intervalUpdated(const ItemPtr& item) = 0;
};

// The edits the interval editor makes to one workout: its name, the warm-up and cool-down, and
// the intervals between them, which never fall below one. Saving is the caller's.
class VXIntervalWorkoutEditModel {
 public:
  using ItemPtr = std::shared_ptr<VXDatabaseWorkoutItem>;
  // The intensities of the warm-up and the cool-down items.
  static constexpr std::int64_t kWarmUpIntensity = 3;
  static constexpr std::int64_t kCoolDownIntensity = 4;

  const std::shared_ptr<VXDatabaseWorkout>& workout() const { return workout_; }
  void setWorkout(std::shared_ptr<VXDatabaseWorkout> workout) { workout_ = std::move(workout); }
  void setListener(std::weak_ptr<VXIntervalWorkoutEditListener> listener) {
    listener_ = std::move(listener);
  }

  // The intervals other than the warm-up and the cool-down.
  int regularIntervalCount() const;
  bool canDeleteInterval() const { return regularIntervalCount() > 1; }
  ItemPtr firstItemOfIntensity(std::int64_t intensity) const;

  // Sets the warm-up (first item) or cool-down (last item) to ms: 0 or less removes it, a first
  // length adds it. True when the workout changed and wants saving.
  bool setEdgeDuration(bool warmUp, double ms);
  // A new interval of one minute when the shown one is timed, else of one kilometre or mile.
  static ItemPtr newInterval(const ItemPtr& shown, bool metric);
  // Puts the interval before or after the selected one; without a selection at the start
  // (before) or the end (after).
  void insertInterval(const ItemPtr& item, size_t selected, bool before);
  // Takes the interval out of the workout and the store; the index of the one to show next.
  // Nothing when it is not in the workout or is the last interval.
  std::optional<size_t> deleteInterval(const ItemPtr& item);
  void setName(const std::string& name);
  // False when the store refused the workout; the reason is logged.
  bool save();

 private:
  void notify(void (VXIntervalWorkoutEditListener::*event)(const ItemPtr&), const ItemPtr& item);
  void added(const ItemPtr& item, const ItemPtr& anchor, bool before, size_t index);

  std::shared_ptr<VXDatabaseWorkout> workout_;
  std::weak_ptr<VXIntervalWorkoutEditListener> listener_;
};
