#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/location/location.h"
#include "platform/maps/map_types.h"
#include "platform/ui/view.h"

namespace platform::maps {

// A place on the map with an optional title and subtitle.
class Annotation {
 public:
  virtual ~Annotation() = default;
  virtual Coordinate2D coordinate() const = 0;
  virtual std::optional<std::string> title() const { return std::nullopt; }
  virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

using AnnotationPtr = std::shared_ptr<Annotation>;

class PointAnnotation : public Object, public Annotation {
 public:
  PointAnnotation() = default;
  explicit PointAnnotation(Coordinate2D coordinate, std::optional<std::string> title = {})
      : coordinate_(coordinate), title_(std::move(title)) {}
  Coordinate2D coordinate() const override { return coordinate_; }
  // The map places the annotation's view again on its next camera change or
  // layout; callers that move it call MapView::setNeedsLayout.
  void setCoordinate(Coordinate2D c) { coordinate_ = c; }
  std::optional<std::string> title() const override { return title_; }
  void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
  std::optional<std::string> subtitle() const override { return subtitle_; }
  void setSubtitle(std::optional<std::string> s) { subtitle_ = std::move(s); }

 private:
  Coordinate2D coordinate_;
  std::optional<std::string> title_;
  std::optional<std::string> subtitle_;
};

// The device's position while the map shows it: the location services' last
// fix, read without asking for permission.
class UserLocation : public Object, public Annotation {
 public:
  Coordinate2D coordinate() const override;
  std::optional<std::string> title() const override { return title_; }
  void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
  const std::optional<Location>& location() const { return location_; }
  bool isUpdating() const { return updating_; }

 private:
  friend class MapUserLocationTracker;
  std::optional<Location> location_;
  std::optional<std::string> title_ = std::string("Current Location");
  bool updating_ = false;
};

// The view of an annotation: its image (or drawing) centred on the
// annotation's point, moved by centerOffset. Selected by a tap or by code;
// with canShowCallout the map shows the title and subtitle above it.
class AnnotationView : public ui::View {
 public:
  AnnotationView(AnnotationPtr annotation, std::string reuseIdentifier);

  const AnnotationPtr& annotation() const { return annotation_; }
  void setAnnotation(AnnotationPtr annotation) { annotation_ = std::move(annotation); }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // Called when the view is taken from the reuse pool.
  virtual void prepareForReuse();

  std::shared_ptr<const graphics::Image> image() const { return image_; }
  // Sizes the view to the image.
  void setImage(std::shared_ptr<const graphics::Image> image);
  Point centerOffset() const { return centerOffset_; }
  void setCenterOffset(Point offset);
  Point calloutOffset() const { return calloutOffset_; }
  void setCalloutOffset(Point offset) { calloutOffset_ = offset; }
  bool canShowCallout() const { return canShowCallout_; }
  void setCanShowCallout(bool show) { canShowCallout_ = show; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isSelected() const { return selected_; }
  // Only the state: the map's selectAnnotation also reports it.
  virtual void setSelected(bool selected, bool animated = false);

  void drawRect(const Rect& rect) override;

 private:
  friend class MapAnnotationLayer;
  AnnotationPtr annotation_;
  std::string reuseIdentifier_;
  std::shared_ptr<const graphics::Image> image_;
  Point centerOffset_;
  Point calloutOffset_;
  bool canShowCallout_ = false;
  bool enabled_ = true;
  bool selected_ = false;
  void* map_ = nullptr;  // the map showing it (identity only)
};

using AnnotationViewPtr = std::shared_ptr<AnnotationView>;

// The map's default view: a pin whose tip is on the point.
class PinAnnotationView : public AnnotationView {
 public:
  PinAnnotationView(AnnotationPtr annotation, std::string reuseIdentifier);
  graphics::Color pinTintColor() const { return pinTint_; }
  void setPinTintColor(graphics::Color c);
  void drawRect(const Rect& rect) override;

 private:
  graphics::Color pinTint_;
};

// The blue dot of the user's position.
class UserLocationView : public AnnotationView {
 public:
  explicit UserLocationView(AnnotationPtr annotation);
  void drawRect(const Rect& rect) override;
};

}  // namespace platform::maps
