/*
 * Checks the model that edits a workout's intervals: setting the warm-up and cool-down, deleting,
 * inserting and making new intervals. Each edit is judged by the order of intensities left in the
 * workout, by the events a listener receives and, where items are removed, by the count of stored
 * items. Removals reach the store at once, while additions and new values wait for the caller's
 * save.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/database/objects/vx_database_workout.h"
#include "src/screens/training/vx_interval_workout_edit_model.h"
#include "tests/src/screens/training/training_fixture.h"

namespace kv::test {
namespace {

// Writes each change as the bars would see it: "-i" removed, "+i<a" / "+i>a" added before or
// after the anchor's intensity, "+i@n" added at an index, "=i" updated.
class RecordingEditListener : public VXIntervalWorkoutEditListener {
 public:
  void intervalWillBeRemoved(const ItemPtr& item) override {
    events.push_back("-" + std::to_string(item->intensity()));
  }
  void intervalAdded(const ItemPtr& item,
                     const ItemPtr& anchor,
                     bool beforeAnchor,
                     size_t index) override {
    const std::string added = "+" + std::to_string(item->intensity());
    // With an anchor the index is left out, and without one the side is, so each event shows just
    // the position the bars have to use.
    events.push_back(anchor
                         ? added + (beforeAnchor ? "<" : ">") + std::to_string(anchor->intensity())
                         : added + "@" + std::to_string(index));
  }
  void intervalUpdated(const ItemPtr& item) override {
    events.push_back("=" + std::to_string(item->intensity()));
  }
  std::vector<std::string> events;
};

class IntervalEditModelTest : public WorkoutTest {
 protected:
  VXIntervalWorkoutEditModel edit(const std::shared_ptr<VXDatabaseWorkout>& workout) {
    VXIntervalWorkoutEditModel model;
    model.setWorkout(workout);
    model.setListener(listener);
    return model;
  }
  std::shared_ptr<RecordingEditListener> listener = std::make_shared<RecordingEditListener>();
};

using Intensities = std::vector<std::int64_t>;

// withWarmUp and withCoolDown describe the workout at the start, warmUp picks the end to set and
// ms is its new duration. wantsSave is the expected result of setEdgeDuration(): true after an
// addition or a new value, false after a removal or when nothing changed.
struct EdgeCase {
  const char* name;
  bool withWarmUp, withCoolDown;
  bool warmUp;
  double ms;
  bool wantsSave;
  Intensities after;
  std::vector<std::string> events;
};

TEST_F(IntervalEditModelTest, WarmUpAndCoolDownAreAddedSetAndRemovedAtTheEnds) {
  // In the fourth case {3, 0, 2, 4} loses its warm-up at 0 ms and becomes {0, 2, 4} with the event
  // "-3". In the last one there is no cool-down to remove, so no event follows.
  const EdgeCase cases[] = {
      {"first warm-up", false, false, true, 90000, true, {3, 0, 2}, {"+3<0"}},
      {"first cool-down", false, false, false, 90000, true, {0, 2, 4}, {"+4>2"}},
      {"longer warm-up", true, false, true, 120000, true, {3, 0, 2}, {"=3"}},
      {"warm-up to zero", true, true, true, 0, false, {0, 2, 4}, {"-3"}},
      {"no cool-down at zero", false, false, false, 0, false, {0, 2}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    listener->events.clear();
    std::vector<std::tuple<std::int64_t, double, std::int64_t>> items;
    if (c.withWarmUp)
      items.push_back({1, 60000, 3});
    items.push_back({1, 60000, 0});
    items.push_back({1, 60000, 2});
    if (c.withCoolDown)
      items.push_back({1, 60000, 4});
    auto workout = interval({});
    for (const auto& [type, value, intensity] : items) {
      auto item = VXDatabaseWorkoutItem::createWorkoutItemForType(type, value, intensity);
      workout->addWorkoutItem(item);
    }
    // The items must be stored first, or a removal could not lower the count taken next.
    ASSERT_TRUE(workout->save());
    const size_t storedBefore = storedWorkoutItemCount();
    auto model = edit(workout);
    EXPECT_EQ(model.setEdgeDuration(c.warmUp, c.ms), c.wantsSave);
    EXPECT_EQ(itemIntensities(*workout), c.after);
    EXPECT_EQ(listener->events, c.events);
    if (c.ms > 0) {
      EXPECT_EQ(model.firstItemOfIntensity(c.warmUp ? 3 : 4)->value(), c.ms);
    } else if (!c.events.empty()) {
      // A removed end leaves the store at once; added ones wait for the save.
      EXPECT_EQ(storedWorkoutItemCount(), storedBefore - 1);
    }
  }
}

// Warm-up and cool-down do not count as regular, so three items hold just one interval. Deleting
// it is refused with nullopt, and neither the workout nor the listener sees a change.
TEST_F(IntervalEditModelTest, TheLastIntervalIsKept) {
  auto workout = interval({{1, 300000, 3}, {0, 1000, 0}, {1, 60000, 4}});
  auto model = edit(workout);
  EXPECT_EQ(model.regularIntervalCount(), 1);
  EXPECT_FALSE(model.canDeleteInterval());
  EXPECT_EQ(model.deleteInterval(workout->workoutItems()[1]), std::nullopt);
  EXPECT_EQ(itemIntensities(*workout), (Intensities{3, 0, 4}));
  EXPECT_TRUE(listener->events.empty());
}

// The result is the index to show next. Deleting index 2 gives 1, the interval before it; deleting
// index 0 has none before it and gives 0, where the next interval has moved up. Both leave the
// store without a save.
TEST_F(IntervalEditModelTest, DeletingShowsTheIntervalBeforeAndLeavesTheStore) {
  auto workout = interval({{1, 60000, 0}, {1, 60000, 1}, {1, 60000, 2}});
  auto model = edit(workout);
  const size_t stored = storedWorkoutItemCount();
  EXPECT_EQ(model.deleteInterval(workout->workoutItems()[2]), 1u);
  EXPECT_EQ(model.deleteInterval(workout->workoutItems()[0]), 0u);
  EXPECT_EQ(itemIntensities(*workout), (Intensities{1}));
  EXPECT_EQ(listener->events, (std::vector<std::string>{"-2", "-0"}));
  EXPECT_EQ(storedWorkoutItemCount(), stored - 2);
  // Not in the workout: nothing happens.
  auto stranger = VXDatabaseWorkoutItem::createDurationWorkoutItem(60000.0, 2);
  EXPECT_EQ(model.deleteInterval(stranger), std::nullopt);
}

// The second argument is the selected index and the third puts the new interval before or after
// it. Index 9 is outside the four items, so the last one is appended at 4. The intensities 4 and 3
// act only as marks here, as insertInterval() does not sort them to the ends.
TEST_F(IntervalEditModelTest, NewIntervalsGoBesideTheSelectedOne) {
  auto workout = interval({{1, 60000, 0}, {1, 60000, 2}});
  auto model = edit(workout);
  model.insertInterval(VXDatabaseWorkoutItem::createDurationWorkoutItem(60000.0, 1), 1, true);
  EXPECT_EQ(itemIntensities(*workout), (Intensities{0, 1, 2}));
  model.insertInterval(VXDatabaseWorkoutItem::createDurationWorkoutItem(60000.0, 4), 0, false);
  EXPECT_EQ(itemIntensities(*workout), (Intensities{0, 4, 1, 2}));
  // Without a selection after: appended, the bars told its index.
  model.insertInterval(VXDatabaseWorkoutItem::createDurationWorkoutItem(60000.0, 3), 9, false);
  EXPECT_EQ(itemIntensities(*workout), (Intensities{0, 4, 1, 2, 3}));
  EXPECT_EQ(listener->events, (std::vector<std::string>{"+1<2", "+4>0", "+3@4"}));
}

// Only the kind is taken over: after a timed interval of 30000 ms at intensity 2 the new one has
// 60000 ms at intensity 1. For distances the flag chooses between 1000 m and one mile, 1609.344 m,
// and without a shown interval the new one is a distance.
TEST_F(IntervalEditModelTest, ANewIntervalTakesTheShownKind) {
  auto timed = VXDatabaseWorkoutItem::createDurationWorkoutItem(30000.0, 2);
  auto measured = VXDatabaseWorkoutItem::createDistanceWorkoutItem(400.0, 2);
  auto afterTimed = VXIntervalWorkoutEditModel::newInterval(timed, true);
  EXPECT_EQ(afterTimed->itemType(), 1);
  EXPECT_EQ(afterTimed->value(), 60000.0);
  EXPECT_EQ(afterTimed->intensity(), 1);
  EXPECT_EQ(VXIntervalWorkoutEditModel::newInterval(measured, true)->value(), 1000.0);
  EXPECT_NEAR(*VXIntervalWorkoutEditModel::newInterval(nullptr, false)->value(), 1609.344, 0.01);
}

}  // namespace
}  // namespace kv::test
