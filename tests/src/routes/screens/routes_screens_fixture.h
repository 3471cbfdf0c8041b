#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/database/traces/vx_database_trace.h"
#include "src/framework/formatters/vx_formatter_protocol.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {

// A route trace held in memory: one point per elevation (kUndefinedValue for none), 10 m
// apart, along a line east of 52.5, 13.4.
inline std::shared_ptr<VXDatabaseRouteLocationTrace> routeTraceWithElevations(
    const std::vector<float>& elevations) {
  auto points = std::make_shared<VXDatabaseRouteLocationTrace::Points>();
  for (size_t i = 0; i < elevations.size(); ++i) {
    auto p = std::make_shared<VXTraceRouteLocation>();
    p->setLatitude(52.5f);
    p->setLongitude(13.4f + 0.0001f * static_cast<float>(i));
    p->setElevation(elevations[i]);
    p->setRouteDistance(10.0f * static_cast<float>(i));
    points->push_back(p);
  }
  auto trace = std::make_shared<VXDatabaseRouteLocationTrace>(
      platform::Data{}, static_cast<std::int32_t>(elevations.size()));
  trace->setCachedObjects(points);
  return trace;
}

inline constexpr float kNoElevation = static_cast<float>(kUndefinedValue);

}  // namespace kv::test
