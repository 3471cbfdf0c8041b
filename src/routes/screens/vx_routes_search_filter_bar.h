#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "src/routes/screens/vx_routes_search_filter_steps.h"
#include "src/routes/screens/vx_sport_type_chooser.h"
#include "src/routes/vx_routes_search_parameter.h"

class VXRangeSlider;
namespace platform::ui {
class ViewController;
}

// The filter bar of the route search: the sport-type, distance and elevation buttons, the
// sport-type list and the range panel they open, and the filter they edit. The screen it sits
// on decides what a tap on a button leads to and runs the searches.
class VXRoutesSearchFilterBar : public SportTypeChooserDelegate,
                                public std::enable_shared_from_this<VXRoutesSearchFilterBar> {
 public:
  using ButtonPtr = std::shared_ptr<platform::ui::Button>;
  static constexpr double kButtonsHeight = 50;
  static constexpr double kRangePanelHeight = 150;
  static constexpr double kPanelDuration = 0.5;

  // The stored filter, or a fresh one when the stored one no longer fits the steps.
  explicit VXRoutesSearchFilterBar(bool metric);

  // Builds the buttons and the panel for a screen of that width; the panels open over host's
  // view, the range panel right above panelsAbove.
  void build(const std::shared_ptr<platform::ui::ViewController>& host,
             const std::shared_ptr<platform::ui::View>& panelsAbove);
  void style();

  // A button was tapped: the screen decides (usually by calling pressButton).
  std::function<void(const ButtonPtr&)> buttonTapped;
  // A panel is about to open.
  std::function<void()> panelWillOpen;
  // Search with the filter; sender is the control that asked.
  std::function<void(const void* sender)> searchRequested;
  // A sport type was chosen: editing is over.
  std::function<void()> editingFinished;

  // Marks the button pressed and opens its panel (closing the one open).
  void pressButton(const ButtonPtr& button);
  void hideAll();
  void rangeSliderChanged();
  void updateButtonLabels();
  // Back to the filter last searched with.
  void dropUnsearchedEdits();
  std::int64_t sportType() const;
  void sportTypeChooserSelectedSportTypeChangedTo(VXSportTypeChooser& chooser,
                                                  std::int64_t sportType) override;

  VXRoutesSearchParameter currentFilter;
  std::optional<VXRoutesSearchFilterSteps> filterSteps;

  std::shared_ptr<platform::ui::View> filterButtonsView;
  ButtonPtr sportTypeFilterButton;
  ButtonPtr distanceFilterButton;
  ButtonPtr elevationFilterButton;
  ButtonPtr currentlyPressedFilterButton;
  std::shared_ptr<platform::ui::View> rangeFilterView;
  std::shared_ptr<platform::ui::ImageView> rangeFilterTypeImageView;
  std::shared_ptr<platform::ui::Label> rangeFilterTypeLabel;
  std::shared_ptr<platform::ui::Label> rangeFilterValuesLabel;
  std::shared_ptr<platform::ui::View> rangeSliderViewContainer;
  ButtonPtr rangeFilterSearchButton;
  std::shared_ptr<VXRangeSlider> rangeSlider;
  std::shared_ptr<VXSportTypeChooser> sportTypeChooser;

 private:
  void buildButtons(double width);
  void buildRangePanel(double width);
  void showSportTypeFilter();
  void hideSportTypeFilterOnCompletion(std::function<void()> completion);
  void showDistanceOrElevationFilter();
  void hideDistanceOrElevationFilterOnCompletion(std::function<void()> completion);
  void updateRangeFilterViewValues();
  void postFilterChanged() const;
  VXRoutesSearchFilterSteps::Kind pressedKind() const;
  platform::graphics::Rect hostBounds() const;
  // The callback runs with the bar while it exists, and does nothing after.
  template <typename F>
  auto weakly(F&& f) {
    std::weak_ptr<VXRoutesSearchFilterBar> weak = weak_from_this();
    return [weak, f = std::forward<F>(f)](auto&&... args) {
      if (auto self = weak.lock())
        f(*self, std::forward<decltype(args)>(args)...);
    };
  }

  std::weak_ptr<platform::ui::ViewController> host_;
  std::weak_ptr<platform::ui::View> panelsAbove_;
};
