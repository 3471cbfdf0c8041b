#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "src/maps/coloredtraces/vx_colored_trace_session.h"
#include "src/maps/vx_u_map_trace_model.h"

class VXDatabaseSession;
class VXSplitCalculatorModel;
class VXSplitItem;

// Colored-trace types.
enum VXColoredTraceType : int {
  kVXColoredTraceNone = 0,
  kVXColoredTraceSpeed = 1,
  kVXColoredTracePace = 2,
  kVXColoredTraceElevation = 3,
  kVXColoredTraceGrade = 4,
  kVXColoredTraceHeartRate = 5,
  kVXColoredTraceCadence = 6,
};

// Turns a session's split items into one colour per location of a trace: an
// intensity per split, a five-band colour per intensity, blended between the
// middles of neighbouring splits. Keeps no results between calls.
class VXUMapColoredTraceCalculator : public platform::Object {
 public:
  VXUMapColoredTraceCalculator(std::shared_ptr<VXDatabaseSession> session,
                               std::weak_ptr<VXUMapTraceModel> traceModel);
  // With the session's values given directly.
  VXUMapColoredTraceCalculator(VXColoredTraceSessionValues values,
                               std::weak_ptr<VXUMapTraceModel> traceModel);

  int coloredTraceType() const { return coloredTraceType_; }
  void setColoredTraceType(int type) { coloredTraceType_ = type; }
  std::shared_ptr<VXUMapTraceModel> traceModel() const { return traceModel_.lock(); }
  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  VXColoredTraceSessionValues sessionValues() const;

  // 0...1 for the current type.
  float calculateIntensityForSplitItem(const VXSplitItem& item,
                                       const VXSplitCalculatorModel& model,
                                       const VXColoredTraceSessionValues& session) const;
  static platform::graphics::Color colorForIntensity(float intensity);
  // One colour per location of the trace model; none without split items.
  VXUMapColorArrayPtr interpolatedColors() const;

  float avgPaceForSessionInSecondsPerKilometer() const;
  float maxPaceForSessionInSecondsPerKilometer() const;
  float minPaceForSessionInSecondsPerKilometer() const;

 private:
  int coloredTraceType_ = kVXColoredTraceNone;
  std::weak_ptr<VXUMapTraceModel> traceModel_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::optional<VXColoredTraceSessionValues> values_;
};
