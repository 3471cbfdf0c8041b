/*
 * Defines the record that ties a session to a story by a string key, and gathers the headers of
 * other records that sessions use, so that one include brings them all in.
 */
#pragma once

#include <string>

#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_record.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/database/objects/vx_session_managed_object.h"

// The story a session was run with.
class VXDatabaseStoryRunInfo : public VXSessionManagedObject<VXDatabaseStoryRunInfo> {
 public:
  static constexpr const char* kClassName = "VXDatabaseStoryRunInfo";
  std::string storyRunKey() const { return stringOnQueue("storyRunKey"); }
  void setStoryRunKey(const std::string& key) { setStringOnQueue("storyRunKey", key); }
};
