#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/graphics/geometry.h"
#include "platform/maps/annotation.h"

class VXUMapTraceModel;

// Marker types of a trace.
enum VXUMapAnnotationType : int {
  kVXUMapAnnotationStart = 0,
  kVXUMapAnnotationEnd = 1,
  kVXUMapAnnotationDistance = 2,
};

// One marker on the map: a trace's start, end or distance marker, or a free
// annotation of a screen. Main thread only.
class VXUMapAnnotation : public platform::Object, public platform::maps::Annotation {
 public:
  VXUMapAnnotation(int type, platform::Coordinate2D coordinate);
  ~VXUMapAnnotation() override;

  platform::Coordinate2D coordinate() const override { return coordinate_; }
  void setCoordinate(platform::Coordinate2D coordinate) { coordinate_ = coordinate; }
  std::optional<std::string> title() const override { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  std::optional<std::string> subtitle() const override { return subtitle_; }
  void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  // The marker's own visibility: the map shows only annotations not hidden.
  bool hidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  // Width of the marker's view in points, written when its view is made.
  double viewWidth() const { return viewWidth_; }
  void setViewWidth(double width) { viewWidth_ = width; }
  // The trace that owns the marker, none for a free annotation.
  std::shared_ptr<VXUMapTraceModel> content() const { return content_.lock(); }
  void setContent(std::weak_ptr<VXUMapTraceModel> content) { content_ = std::move(content); }
  // Where the marker's view hangs on its point (0.5, 1: bottom centre).
  platform::graphics::Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(platform::graphics::Point anchor) { anchorPoint_ = anchor; }

 private:
  platform::Coordinate2D coordinate_;
  std::optional<std::string> title_;
  std::optional<std::string> subtitle_;
  int type_ = kVXUMapAnnotationStart;
  bool hidden_ = false;
  double viewWidth_ = 0;
  std::weak_ptr<VXUMapTraceModel> content_;
  platform::graphics::Point anchorPoint_{0.5, 0.5};
};

using VXUMapAnnotationPtr = std::shared_ptr<VXUMapAnnotation>;
