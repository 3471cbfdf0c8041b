#pragma once

// The map's annotation views: made (or reused) for each annotation, placed at its coordinate,
// selected by a tap or by code, with the callout of the selected one.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/maps/annotation.h"

namespace platform::maps {

class MapAnnotationLayer {
 public:
  struct Callbacks {
    // The delegate's view for an annotation; none: a pin (the dot for the user's position).
    std::function<AnnotationViewPtr(const AnnotationPtr&)> viewFor;
    // Where a coordinate lies in the host view; not a number: off the map.
    std::function<Point(Coordinate2D)> pointFor;
    std::function<void(AnnotationView&)> didSelect;
    std::function<void(AnnotationView&)> didDeselect;
  };

  // The views are subviews of host, below onTop (the map's notice); the user's dot lies above
  // the other views and is never reused.
  MapAnnotationLayer(ui::View& host,
                     AnnotationPtr userLocation,
                     std::shared_ptr<ui::View> onTop,
                     Callbacks callbacks);

  // Shown once however often added.
  void add(const AnnotationPtr& annotation);
  // A selected one is deselected first; its view goes to the reuse pool.
  void remove(const AnnotationPtr& annotation);
  bool contains(const AnnotationPtr& annotation) const { return view(annotation) != nullptr; }
  std::vector<AnnotationPtr> annotations() const;
  AnnotationViewPtr view(const AnnotationPtr& annotation) const;
  AnnotationViewPtr dequeueReusable(const std::string& identifier);

  // One at a time: selecting another deselects the one before.
  void select(const AnnotationPtr& annotation, bool animated);
  void deselect(const AnnotationPtr& annotation, bool animated);
  const std::vector<AnnotationPtr>& selected() const { return selected_; }
  // Selects the frontmost annotation view at a point of the host; elsewhere, deselects.
  void tapAt(Point point);
  // The callout of the selected annotation, when shown.
  const std::shared_ptr<ui::View>& callout() const { return callout_; }

  // Each view at its coordinate, the callout above the selected one.
  void place();

 private:
  AnnotationView* viewAt(Point point) const;
  void showCallout(AnnotationView& view);
  void hideCallout();

  ui::View& host_;
  AnnotationPtr userLocation_;
  std::shared_ptr<ui::View> onTop_;
  Callbacks callbacks_;
  std::vector<std::pair<AnnotationPtr, AnnotationViewPtr>> views_;
  std::map<std::string, std::vector<AnnotationViewPtr>> reusable_;
  std::vector<AnnotationPtr> selected_;
  std::shared_ptr<ui::View> callout_;
};

}  // namespace platform::maps
