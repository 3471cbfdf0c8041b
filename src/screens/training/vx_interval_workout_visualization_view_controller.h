#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

class VXDatabaseWorkoutItem;

// A bar of the interval row: grows above and below the row when highlighted.
class VXHighlightView : public platform::ui::View {
 public:
  using View::View;
  std::string className() const override { return "VXHighlightView"; }

  bool isHighlighted() const { return isHighlighted_; }
  float highlightHeight() const { return highlightHeight_; }
  void setHighlightHeight(float h) { highlightHeight_ = h; }
  void setIsHighlighted(bool flag, double animationDuration);
  // The flag alone, for a frame that was drawn in that form.
  void setHighlightedState(bool flag) { isHighlighted_ = flag; }

 private:
  bool isHighlighted_ = false;
  float highlightHeight_ = 0;
};

class VXIntervalWorkoutVisualizationDelegate {
 public:
  virtual ~VXIntervalWorkoutVisualizationDelegate() = default;
  virtual void intervalVisualizationDidSelectWorkout(
      const std::shared_ptr<VXDatabaseWorkoutItem>& item,
      size_t index) = 0;
};

// The items of an interval workout as one row of coloured bars whose widths are the items'
// shares of the workout's time. Hosts embed its view; it can show a selection (touch and drag
// select) and the progress through one item (the rest of the row darkened). Main thread.
class VXIntervalWorkoutVisualizationViewController : public platform::ui::ViewController {
 public:
  using ItemPtr = std::shared_ptr<VXDatabaseWorkoutItem>;
  using Items = std::vector<ItemPtr>;
  static constexpr size_t kNotFound = std::numeric_limits<size_t>::max();
  static constexpr double kItemAnimationDuration = 0.2;

  // One bar: its time, colour and view, and the geometry of the last drawing.
  struct Entry {
    float time = 0;
    std::optional<platform::graphics::Color> color;
    std::shared_ptr<VXHighlightView> view;
    double percent = 0;
    double width = 0;
    float origin = 0;
  };

  VXIntervalWorkoutVisualizationViewController();
  std::string className() const override { return "VXIntervalWorkoutVisualizationViewController"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable);
  bool isUsingPaceBoundsFromSettings() const { return usePaceBoundsFromSettings_; }
  void setUsePaceBoundsFromSettings(bool use) { usePaceBoundsFromSettings_ = use; }
  bool isAddingOrRemovingItem() const { return isAddingOrRemovingItem_; }
  float pointerHeight() const { return pointerHeight_; }
  void setPointerHeight(float h) { pointerHeight_ = h; }
  float totalTime() const { return totalTime_; }
  std::shared_ptr<VXIntervalWorkoutVisualizationDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(const std::shared_ptr<VXIntervalWorkoutVisualizationDelegate>& d) {
    delegate_ = d;
  }

  // nullopt: no items set (nil).
  const std::optional<Items>& workoutItems() const { return workoutItems_; }
  void setWorkoutItems(std::optional<Items> items);

  size_t currentlySelectedIndex() const { return currentlySelectedIndex_; }
  void setCurrentlySelectedIndex(size_t index);
  void resetCurrentSelectedIndexToDefault();

  void addWorkoutItemBeforeItem(const ItemPtr& item, const ItemPtr& existing);
  void addWorkoutItemAfterItem(const ItemPtr& item, const ItemPtr& existing);
  // index from 0 up to the number of items.
  void addWorkoutItemAtIndex(const ItemPtr& item, size_t index);
  void removeWorkoutItem(const ItemPtr& item);
  void updateWorkoutItem(const ItemPtr& item);
  void updateProgress(float progress, size_t index, double animationDuration);

  size_t indexOfWorkoutItem(const ItemPtr& item) const;
  // Milliseconds; 0 when no speed is known for the item.
  float timeForDistanceWorkoutItem(const VXDatabaseWorkoutItem& item) const;

  bool handlesTouches() const override { return true; }
  void touchesBegan(const platform::ui::TouchSet& touches, const platform::ui::Event* e) override;
  void touchesMoved(const platform::ui::TouchSet& touches, const platform::ui::Event* e) override;

  // nullopt until the row was built.
  const std::optional<std::vector<Entry>>& internalItemsArray() const { return entries_; }
  const std::shared_ptr<platform::ui::View>& progressView() const { return progressView_; }

 private:
  // False for item types without a bar.
  bool addTimeAndColorToEntry(Entry& entry, const VXDatabaseWorkoutItem& item) const;
  void initialDataSetup();
  void updateItems();
  void updateItemsAnimated(double duration, std::function<void(bool)> completion);
  void highlight(size_t index, bool on);
  void selectItemAtPoint(platform::graphics::Point p);
  void selectFromTouches(const platform::ui::TouchSet& touches);
  static bool isWarmUpOrCoolDown(const VXDatabaseWorkoutItem& item);

  bool selectable_ = false;
  bool usePaceBoundsFromSettings_ = false;
  bool isAddingOrRemovingItem_ = false;
  float pointerHeight_ = 10;
  float totalTime_ = 0;
  std::optional<Items> workoutItems_;
  std::weak_ptr<VXIntervalWorkoutVisualizationDelegate> delegate_;
  size_t currentlySelectedIndex_ = 0;
  std::optional<std::vector<Entry>> entries_;
  std::shared_ptr<platform::ui::View> progressView_;
};
