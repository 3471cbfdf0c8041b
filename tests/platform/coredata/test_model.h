/*
 * Builds a managed object model in code, entity by entity, through chained calls that set just the
 * fields differing from their defaults. Relationships name their destination and inverse as
 * strings, so an entity can refer to one added further down, as SessionInfo does with Session.
 * Both sides of a relationship are declared and name each other, so a rename has to be made in
 * both places. The flag adds one entity and one attribute on top of the same base, which gives
 * tests two schemas to move between.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/coredata/managed_object_context.h"
#include "platform/coredata/model.h"

namespace kv::test {

using namespace platform::coredata;

// A small model shaped like the app's: sessions in a user's list, a location info with ordered
// rows, an entity hierarchy, and one entity per delete rule.
inline std::shared_ptr<ManagedObjectModel> makeTestModel(bool version2 = false) {
  // The name is the same with and without version2, so the two models differ in their contents
  // alone.
  auto m = ManagedObjectModel::create("TestModel");
  // Covers the attribute types side by side, with two defaults of different types. "required" is
  // the one attribute here declared non-optional, and its default gives it a value when a test
  // sets none.
  m->addEntity("Kinds")
      .addAttribute({.name = "i16", .type = AttributeType::Int16})
      .addAttribute({.name = "i32", .type = AttributeType::Int32})
      .addAttribute({.name = "i64", .type = AttributeType::Int64, .indexed = true})
      .addAttribute({.name = "integer", .type = AttributeType::Integer})
      .addAttribute({.name = "f", .type = AttributeType::Float})
      .addAttribute({.name = "d", .type = AttributeType::Double})
      .addAttribute({.name = "b", .type = AttributeType::Bool})
      .addAttribute({.name = "s", .type = AttributeType::String})
      .addAttribute({.name = "date", .type = AttributeType::Date})
      .addAttribute({.name = "bin", .type = AttributeType::Binary})
      .addAttribute({.name = "t", .type = AttributeType::Transformable})
      .addAttribute({.name = "withDefault", .type = AttributeType::Int32, .defaultValue = 7})
      .addAttribute({.name = "required",
                     .type = AttributeType::String,
                     .optional = false,
                     .defaultValue = "x"});
  // Cascade sits on the list side: deleting a SessionInfo takes its sessions along, while
  // Session's side states no rule and gets the default.
  m->addEntity("SessionInfo")
      .addAttribute({.name = "userId", .type = AttributeType::String, .indexed = true})
      .addRelationship({.name = "sessions",
                        .destination = "Session",
                        .inverse = "sessionInfo",
                        .toMany = true,
                        .deleteRule = DeleteRule::Cascade});
  m->addEntity("Session")
      .addAttribute({.name = "startUnixTimestamp", .type = AttributeType::Int64, .indexed = true})
      .addAttribute({.name = "distance", .type = AttributeType::Float})
      .addAttribute({.name = "duration", .type = AttributeType::Int32})
      .addAttribute({.name = "deletedUnixTimestamp", .type = AttributeType::Int64})
      .addAttribute({.name = "name", .type = AttributeType::String})
      .addRelationship(
          {.name = "sessionInfo", .destination = "SessionInfo", .inverse = "sessions"});
  // Two relationships lead to Location, each with an inverse of its own. A location can therefore
  // be a row in the ordered list and the last location at once, without one link replacing the
  // other.
  m->addEntity("LocationInfo")
      .addAttribute({.name = "sessionObjectId", .type = AttributeType::String, .indexed = true})
      .addRelationship({.name = "locations",
                        .destination = "Location",
                        .inverse = "locationInfo",
                        .toMany = true,
                        .ordered = true,
                        .deleteRule = DeleteRule::Cascade})
      .addRelationship({.name = "lastLocation",
                        .destination = "Location",
                        .inverse = "locationInfoLastLocation"});
  m->addEntity("Location")
      .addAttribute({.name = "unixTimestamp", .type = AttributeType::Int64})
      .addAttribute({.name = "latitude", .type = AttributeType::Float})
      .addAttribute({.name = "longitude", .type = AttributeType::Float})
      .addRelationship(
          {.name = "locationInfo", .destination = "LocationInfo", .inverse = "locations"})
      .addRelationship({.name = "locationInfoLastLocation",
                        .destination = "LocationInfo",
                        .inverse = "lastLocation"});
  // Deny makes a plan that still has days refuse deletion, so a test has to detach or delete the
  // days first.
  m->addEntity("Plan")
      .addAttribute({.name = "name", .type = AttributeType::String})
      .addAttribute({.name = "sortOrder", .type = AttributeType::Int32})
      .addRelationship({.name = "days",
                        .destination = "Day",
                        .inverse = "plan",
                        .toMany = true,
                        .deleteRule = DeleteRule::Deny});
  // With Plan as parent, a UserPlan also has name, sortOrder and days, and a Day's plan may be
  // either kind.
  m->addEntity("UserPlan", "Plan")
      .addAttribute({.name = "userObjectId", .type = AttributeType::String});
  m->addEntity("Day")
      .addAttribute({.name = "weekNumber", .type = AttributeType::Int32})
      .addAttribute({.name = "dayNumber", .type = AttributeType::Int32})
      .addRelationship({.name = "plan", .destination = "Plan", .inverse = "days"});
  if (version2) {
    m->addEntity("Extra").addAttribute(
        {.name = "note", .type = AttributeType::String, .indexed = true});
    // The entity is already in the model and the lookup gives const access, so the cast is what
    // allows one more attribute. The default of 42 can be told from a plain zero.
    auto& e = const_cast<EntityDescription&>(*m->entityNamed("Session"));
    e.addAttribute({.name = "calories", .type = AttributeType::Int32, .defaultValue = 42});
  }
  return m;
}

}  // namespace kv::test
