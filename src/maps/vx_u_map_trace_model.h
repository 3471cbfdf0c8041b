#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "src/maps/vx_observer_list.h"
#include "src/maps/vx_u_map_annotation.h"
#include "src/maps/vx_u_map_types.h"

class VXSplitCalculatorModel;
class VXSplitItem;
class VXUMapColoredTraceCalculator;

using VXUMapColorArray = std::vector<platform::graphics::Color>;
using VXUMapColorArrayPtr = std::shared_ptr<const VXUMapColorArray>;
using VXSplitItemArray = std::vector<std::shared_ptr<VXSplitItem>>;

// One trace on a map: the points of a session or route, its start, end and
// distance markers, and for a session the split items and colours of its
// colored trace. Main thread only.
class VXUMapTraceModel : public platform::Object {
 public:
  // The flags observers are told about, by these key paths.
  static constexpr const char* kShowStartMarker = "showStartMarker";
  static constexpr const char* kShowEndMarker = "showEndMarker";
  static constexpr const char* kShowDistanceMarkers = "showDistanceMarkers";
  static constexpr const char* kHighlighted = "highlighted";
  using FlagObservers = VXObserverList<VXUMapTraceModel&, const std::string&>;

  VXUMapTraceModel();
  ~VXUMapTraceModel() override;

  // The trace's points in recording order; the array is kept, not copied.
  const VXUMapLocationArrayPtr& locationArray() const { return locationArray_; }
  size_t locationCount() const { return locationArray_ ? locationArray_->size() : 0; }
  // Widens the bounding box with every location and rebuilds the markers.
  void setLocationArray(VXUMapLocationArrayPtr locations);
  // The caller appended a location to the array.
  void locationAdded();
  // Appends to the array (making one when there is none), then locationAdded.
  void addLocation(VXUMapLocation location);

  // One colour per location, or none.
  const VXUMapColorArrayPtr& coloredTraceColorArray() const { return coloredTraceColorArray_; }
  void setColoredTraceColorArray(VXUMapColorArrayPtr colors) {
    coloredTraceColorArray_ = std::move(colors);
  }
  platform::graphics::Color simpleTraceColor() const { return simpleTraceColor_; }
  void setSimpleTraceColor(platform::graphics::Color c) { simpleTraceColor_ = c; }
  platform::graphics::Color highlightedTraceColor() const { return highlightedTraceColor_; }
  void setHighlightedTraceColor(platform::graphics::Color c) { highlightedTraceColor_ = c; }

  const std::vector<VXUMapAnnotationPtr>& annotations() const { return annotations_; }
  void addAnnotation(const VXUMapAnnotationPtr& annotation);
  const VXUMapAnnotationPtr& startMarker() const { return startMarker_; }
  const VXUMapAnnotationPtr& endMarker() const { return endMarker_; }

  // The session's splits: the source of the colored trace.
  const std::shared_ptr<VXSplitCalculatorModel>& splitCalculatorModel() const {
    return splitCalculatorModel_;
  }
  void setSplitCalculatorModel(std::shared_ptr<VXSplitCalculatorModel> model);
  // The split items merged for the current zoom.
  const VXSplitItemArray& coloredTraceSplitItems() const { return coloredTraceSplitItems_; }
  const std::shared_ptr<VXUMapColoredTraceCalculator>& coloredTraceCalculator() const {
    return coloredTraceCalculator_;
  }
  void setColoredTraceCalculator(std::shared_ptr<VXUMapColoredTraceCalculator> calculator) {
    coloredTraceCalculator_ = std::move(calculator);
  }

  double maxLat() const { return maxLat_; }
  double maxLon() const { return maxLon_; }
  double minLat() const { return minLat_; }
  double minLon() const { return minLon_; }

  const std::string& modelId() const { return modelId_; }
  void setModelId(std::string id) { modelId_ = std::move(id); }

  // Observed flags: every set tells the flag observers.
  bool showStartMarker() const { return showStartMarker_; }
  void setShowStartMarker(bool show);
  bool showEndMarker() const { return showEndMarker_; }
  void setShowEndMarker(bool show);
  bool showDistanceMarkers() const { return showDistanceMarkers_; }
  void setShowDistanceMarkers(bool show);
  bool highlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  [[nodiscard]] FlagObservers::Token observeFlags(FlagObservers::Callback callback) {
    return flagObservers_.add(std::move(callback));
  }
  size_t flagObserverCount() const { return flagObservers_.size(); }

  // Stored only: markers follow the isMetric setting.
  bool useMetricUnits() const { return useMetricUnits_; }
  void setUseMetricUnits(bool metric) { useMetricUnits_ = metric; }
  bool showColoredTrace() const { return showColoredTrace_; }
  void setShowColoredTrace(bool show) { showColoredTrace_ = show; }
  float lineWidthModifier() const { return lineWidthModifier_; }
  void setLineWidthModifier(float modifier) { lineWidthModifier_ = modifier; }

  // Zoom changed: thins the markers and merges the split items.
  void updateWithMetersPerPixel(float metersPerPixel);
  void updateAnnotationsWithMetersPerPixel(float metersPerPixel);
  void updateColoredTraceWithMetersPerPixel(float metersPerPixel);
  // Asks the calculator for the colours of a colored-trace type.
  void updateColoredTraceForColoredTraceType(int type);

  void recreateAnnotations();
  void updateAnnotationsWithMostRecentLocation(const VXUMapLocation& location);
  void createTraceAnnotations();
  // Whole kilometres (or miles) completed at a location.
  int distanceMarkForPoint(const VXSessionLocationProtocol& location) const;
  static float meterToMiles(float meters);
  static float milesToMeter(float miles);
  void updateMinMaxValuesForLocation(const VXSessionLocationProtocol& location);

  // Merging split items: a copy of the first of a group, then one item for
  // the group (its last item's running values, the sum of durations, the
  // averages of values over the items that have them) whose split distance is
  // `dividor` times the first's.
  std::shared_ptr<VXSplitItem> newSplitItemFromSplitItem(const VXSplitItem& item) const;
  std::shared_ptr<VXSplitItem> mergedSplitItem(const VXSplitItemArray& items,
                                               size_t first,
                                               size_t count,
                                               int dividor) const;
  int currentSplitItemDividor() const { return currentSplitItemDividor_; }

  // Always the zero rectangle.
  platform::graphics::Rect boundingBox() const { return {}; }

 private:
  void notifyFlag(const char* keyPath);
  std::optional<size_t> firstValidIndex() const;
  std::optional<size_t> lastValidIndex() const;
  bool locationIsUsable(size_t index) const;
  // Hides the shown distance markers closer than `markerMeters` (a marker's width on the
  // ground at this zoom) to the shown start or end marker.
  void hideDistanceMarkersUnderEnds(double markerMeters);

  VXUMapLocationArrayPtr locationArray_;
  VXUMapColorArrayPtr coloredTraceColorArray_;
  platform::graphics::Color simpleTraceColor_ = platform::graphics::Color::grayColor();
  platform::graphics::Color highlightedTraceColor_ =
      platform::graphics::Color::rgba(0.07, 0.579, 0.936, 0.9);
  std::vector<VXUMapAnnotationPtr> annotations_;
  std::shared_ptr<VXSplitCalculatorModel> splitCalculatorModel_;
  VXUMapAnnotationPtr startMarker_;
  VXUMapAnnotationPtr endMarker_;
  double maxLat_ = -90, maxLon_ = -180, minLat_ = 90, minLon_ = 180;
  VXSplitItemArray coloredTraceSplitItems_;
  std::shared_ptr<VXUMapColoredTraceCalculator> coloredTraceCalculator_;
  std::string modelId_;
  bool showStartMarker_ = true;
  bool showEndMarker_ = false;
  bool showDistanceMarkers_ = false;
  bool useMetricUnits_ = false;
  bool highlighted_ = false;
  bool showColoredTrace_ = false;
  float lineWidthModifier_ = 1.0f;
  size_t lastLocationAddedToTrace_ = 0;
  int currentSplitItemDividor_ = 1;
  FlagObservers flagObservers_;
};

using VXUMapTraceModelPtr = std::shared_ptr<VXUMapTraceModel>;
