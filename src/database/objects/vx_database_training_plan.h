/*
 * Declares the managed-object classes for training plans: categories hold catalogue plans, a
 * started plan holds days and constraints, and a day holds workouts. Accessors read and write
 * named attributes through the OnQueue helpers and keep no copy in the C++ object, so the name in
 * a getter must match the one in its setter. Links can be followed both ways, from a started plan
 * down to its workouts and from a workout back up to its plan.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/database/core/vx_managed_object.h"
#include "src/database/objects/vx_database_workout.h"

// The classes refer to each other, and shared_ptr may name a class that is only declared. Getters
// that need a class defined further down, such as trainingDays(), have their bodies in the .cpp;
// the inline ones use classes defined above them.
class VXDatabaseTrainingPlan;
class VXDatabaseUserTrainingPlan;
class VXDatabaseTrainingPlanDay;
class VXDatabaseTrainingPlanWorkout;
class VXDatabaseTrainingPlanWorkoutItemConstraint;

// The training-plan catalogue and the plans a user started. Collection edits never save.

class VXDatabaseTrainingPlanCategory : public VXManagedObjectClass<VXDatabaseTrainingPlanCategory> {
 public:
  static constexpr const char* kClassName = "VXDatabaseTrainingPlanCategory";

  std::int64_t categoryGlobalId() const { return int64OnQueue("categoryGlobalId"); }
  void setCategoryGlobalId(std::int64_t v) {
    setValueOnQueue("categoryGlobalId", platform::Value(v));
  }
  std::string name() const { return stringOnQueue("name"); }
  void setName(const std::string& v) { setStringOnQueue("name", v); }
  std::string imageRemoteUrl() const { return stringOnQueue("imageRemoteUrl"); }
  void setImageRemoteUrl(const std::string& v) { setStringOnQueue("imageRemoteUrl", v); }
  std::int64_t sortOrder() const { return int64OnQueue("sortOrder"); }
  void setSortOrder(std::int64_t v) { setValueOnQueue("sortOrder", platform::Value(v)); }
  // Returns a list by value, so changing the returned vector does not change the category.
  std::vector<std::shared_ptr<VXDatabaseTrainingPlan>> plans() const;
  void addTrainingPlan(const std::shared_ptr<VXDatabaseTrainingPlan>& plan);
  void removeTrainingPlan(const std::shared_ptr<VXDatabaseTrainingPlan>& plan);
};

// Holds the fields that the plan classes share. The base class depends on T, so inherited members
// must be reached through this->, or the compiler does not look for them there.
template <typename T>
class VXTrainingPlanBase : public VXManagedObjectClass<T> {
 public:
  std::int64_t globalId() const { return this->int64OnQueue("globalId"); }
  void setGlobalId(std::int64_t v) { this->setValueOnQueue("globalId", platform::Value(v)); }
  std::string name() const { return this->stringOnQueue("name"); }
  void setName(const std::string& v) { this->setStringOnQueue("name", v); }
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category() const {
    // The template keyword is needed because the base depends on T; without it the < would be read
    // as less-than.
    return this->template relatedObjectOnQueue<VXDatabaseTrainingPlanCategory>("category");
  }
  void setCategory(const std::shared_ptr<VXDatabaseTrainingPlanCategory>& category) {
    // Null is not filtered out here, unlike in the collection edits; it goes to setObject as it
    // is.
    this->onContextQueue([&] { (void)this->setObject("category", category); });
  }
  // Catalogue fields, copied into a started plan.
  std::int64_t productId() const { return this->int64OnQueue("productId"); }
  void setProductId(std::int64_t v) { this->setValueOnQueue("productId", platform::Value(v)); }
  std::string authorName() const { return this->stringOnQueue("authorName"); }
  void setAuthorName(const std::string& v) { this->setStringOnQueue("authorName", v); }
  std::string descriptionText() const { return this->stringOnQueue("descriptionText"); }
  void setDescriptionText(const std::string& v) { this->setStringOnQueue("descriptionText", v); }
  std::string descriptionUrl() const { return this->stringOnQueue("descriptionUrl"); }
  void setDescriptionUrl(const std::string& v) { this->setStringOnQueue("descriptionUrl", v); }
  std::int64_t sortOrder() const { return this->int64OnQueue("sortOrder"); }
  void setSortOrder(std::int64_t v) { this->setValueOnQueue("sortOrder", platform::Value(v)); }
  std::int64_t sportTypeId() const { return this->int64OnQueue("sportTypeId"); }
  void setSportTypeId(std::int64_t v) { this->setValueOnQueue("sportTypeId", platform::Value(v)); }
  // A stored total, not a count of trainingDays(); addTrainingDay and removeTrainingDay do not
  // update it.
  std::int64_t sumTrainingDays() const { return this->int64OnQueue("sumTrainingDays"); }
  void setSumTrainingDays(std::int64_t v) {
    this->setValueOnQueue("sumTrainingDays", platform::Value(v));
  }
  // Also stored as given: nothing here derives weeks from days, so setting 28 days does not set 4
  // weeks.
  std::int64_t sumTrainingWeeks() const { return this->int64OnQueue("sumTrainingWeeks"); }
  void setSumTrainingWeeks(std::int64_t v) {
    this->setValueOnQueue("sumTrainingWeeks", platform::Value(v));
  }
};

// A plan of the catalogue.
class VXDatabaseTrainingPlan : public VXTrainingPlanBase<VXDatabaseTrainingPlan> {
 public:
  static constexpr const char* kClassName = "VXDatabaseTrainingPlan";
};

// A plan the user started; it belongs to the user by the user's objectId.
class VXDatabaseUserTrainingPlan : public VXDatabaseTrainingPlan {
 public:
  // Hides the inherited name. The same string is the fetch entity, the class look-up key and the
  // factory key, so those uses have to change together.
  static constexpr const char* kClassName = "VXDatabaseUserTrainingPlan";
  using Ptr = std::shared_ptr<VXDatabaseUserTrainingPlan>;
  // The inherited template is bound to VXDatabaseTrainingPlan, so the started plan looks up its
  // own class here. The result is dereferenced directly, so VXDatabaseClassNamed must know the
  // class before the first call.
  static const VXDatabaseClass& databaseClassInfo() { return *VXDatabaseClassNamed(kClassName); }
  // Ties the class name to a function that builds an object of this exact type, the type that the
  // casts in createObject and findAllByPredicate ask for.
  static void registerClass() {
    VXRegisterManagedObjectFactory(kClassName,
                                   [] { return std::make_shared<VXDatabaseUserTrainingPlan>(); });
  }
  // The result can be null, either because no context was found or because the new object is of
  // another type.
  static Ptr createObject(ContextPtr context = nullptr);
  // The sort keys travel as one string, and ascending has an effect only when that string is not
  // empty.
  static platform::Result<std::vector<Ptr>> findAllByPredicate(const Predicate& predicate,
                                                               const std::string& sortKeys = {},
                                                               bool ascending = true);

  // Written by VXDatabaseUser::addTrainingPlan and matched by trainingPlans() there; a plan with a
  // different id is not found for that user.
  std::string userObjectId() const { return stringOnQueue("userObjectId"); }
  void setUserObjectId(const std::string& id) { setStringOnQueue("userObjectId", id); }
  // Orders the list that VXDatabaseUser::trainingPlans returns, earliest first.
  std::optional<platform::Date> beginDate() const { return dateOnQueue("beginDate"); }
  void setBeginDate(std::optional<platform::Date> d) { setDateOnQueue("beginDate", d); }
  std::optional<platform::Date> accomplishedAt() const { return dateOnQueue("accomplishedAt"); }
  void setAccomplishedAt(std::optional<platform::Date> d) { setDateOnQueue("accomplishedAt", d); }
  std::int64_t referenceId() const { return int64OnQueue("referenceId"); }
  void setReferenceId(std::int64_t v) { setValueOnQueue("referenceId", platform::Value(v)); }
  // A text attribute of its own; setBeginDate does not update it.
  std::string startedAtString() const { return stringOnQueue("startedAtString"); }
  void setStartedAtString(const std::string& v) { setStringOnQueue("startedAtString", v); }
  // Kept apart from validTo: setting one leaves the other unchanged, so a caller has to write both
  // to keep them in step.
  std::string validToString() const { return stringOnQueue("validToString"); }
  void setValidToString(const std::string& v) { setStringOnQueue("validToString", v); }
  // Not looked at by alreadyAccomplished(), so a plan past its end date is not finished by that
  // alone.
  std::optional<platform::Date> endDate() const { return dateOnQueue("endDate"); }
  void setEndDate(std::optional<platform::Date> d) { setDateOnQueue("endDate", d); }
  std::optional<platform::Date> validTo() const { return dateOnQueue("validTo"); }
  void setValidTo(std::optional<platform::Date> d) { setDateOnQueue("validTo", d); }
  // Finished after the 1970 epoch.
  bool alreadyAccomplished() const;
  std::vector<std::shared_ptr<VXDatabaseTrainingPlanDay>> trainingDays() const;
  void addTrainingDay(const std::shared_ptr<VXDatabaseTrainingPlanDay>& day);
  // Takes the day out of the collection; it makes no call to delete the day's record.
  void removeTrainingDay(const std::shared_ptr<VXDatabaseTrainingPlanDay>& day);
  std::vector<std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint>> constraints() const;
  void addTrainingPlanWorkoutItemConstraint(
      const std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint>& c);
  void removeTrainingPlanWorkoutItemConstraint(
      const std::shared_ptr<VXDatabaseTrainingPlanWorkoutItemConstraint>& c);
};

// One training day of a started plan.
class VXDatabaseTrainingPlanDay : public VXManagedObjectClass<VXDatabaseTrainingPlanDay> {
 public:
  static constexpr const char* kClassName = "VXDatabaseTrainingPlanDay";

  // This date and scheduledAtString are separate attributes, and neither setter touches the other.
  std::optional<platform::Date> scheduledAt() const { return dateOnQueue("scheduledAt"); }
  void setScheduledAt(std::optional<platform::Date> d) { setDateOnQueue("scheduledAt", d); }
  std::string scheduledAtString() const { return stringOnQueue("scheduledAtString"); }
  void setScheduledAtString(const std::string& v) { setStringOnQueue("scheduledAtString", v); }
  std::optional<platform::Date> accomplishedAt() const { return dateOnQueue("accomplishedAt"); }
  void setAccomplishedAt(std::optional<platform::Date> d) { setDateOnQueue("accomplishedAt", d); }
  // The day, training day and week numbers are stored side by side and none is worked out from
  // another, so moving a day means writing each number that changes.
  std::int64_t dayNumber() const { return int64OnQueue("dayNumber"); }
  void setDayNumber(std::int64_t v) { setValueOnQueue("dayNumber", platform::Value(v)); }
  std::int64_t trainingDayNumber() const { return int64OnQueue("trainingDayNumber"); }
  void setTrainingDayNumber(std::int64_t v) {
    setValueOnQueue("trainingDayNumber", platform::Value(v));
  }
  std::int64_t weekNumber() const { return int64OnQueue("weekNumber"); }
  void setWeekNumber(std::int64_t v) { setValueOnQueue("weekNumber", platform::Value(v)); }
  // A stored flag, not a test of the day's place in trainingDays(); adding a later day does not
  // clear it on this one.
  bool isLastTrainingDay() const { return valueOnQueue("isLastTrainingDay").boolValue(); }
  void setIsLastTrainingDay(bool v) { setValueOnQueue("isLastTrainingDay", platform::Value(v)); }
  std::int64_t referenceId() const { return int64OnQueue("referenceId"); }
  void setReferenceId(std::int64_t v) { setValueOnQueue("referenceId", platform::Value(v)); }
  // There is no setter for this link; the plan has addTrainingDay and removeTrainingDay for its
  // side of it.
  std::shared_ptr<VXDatabaseUserTrainingPlan> trainingPlan() const {
    return relatedObjectOnQueue<VXDatabaseUserTrainingPlan>("trainingPlan");
  }

  bool alreadyAccomplished() const;
  std::vector<std::shared_ptr<VXDatabaseTrainingPlanWorkout>> workouts() const;
  // A workout for an empty day has to come in here, because an insert at index 0 is ignored while
  // the count is 0.
  void addTrainingPlanWorkout(const std::shared_ptr<VXDatabaseTrainingPlanWorkout>& workout);
  // Only below the workout count.
  void insertTrainingPlanWorkout(const std::shared_ptr<VXDatabaseTrainingPlanWorkout>& workout,
                                 size_t index);
  void removeTrainingPlanWorkoutAtIndex(size_t index);
  void removeTrainingPlanWorkout(const std::shared_ptr<VXDatabaseTrainingPlanWorkout>& workout);
};

// One workout of a training day.
class VXDatabaseTrainingPlanWorkout : public VXManagedObjectClass<VXDatabaseTrainingPlanWorkout> {
 public:
  static constexpr const char* kClassName = "VXDatabaseTrainingPlanWorkout";

  std::string name() const { return stringOnQueue("name"); }
  void setName(const std::string& v) { setStringOnQueue("name", v); }
  std::int64_t sportTypeId() const { return int64OnQueue("sportTypeId"); }
  void setSportTypeId(std::int64_t v) { setValueOnQueue("sportTypeId", platform::Value(v)); }
  // For isTrainingActivity() an id of zero or below counts as no id; the same holds for
  // workoutReferenceId.
  std::int64_t workoutGlobalId() const { return int64OnQueue("workoutGlobalId"); }
  void setWorkoutGlobalId(std::int64_t v) {
    setValueOnQueue("workoutGlobalId", platform::Value(v));
  }
  std::int64_t workoutReferenceId() const { return int64OnQueue("workoutReferenceId"); }
  void setWorkoutReferenceId(std::int64_t v) {
    setValueOnQueue("workoutReferenceId", platform::Value(v));
  }
  // Not part of the isTrainingActivity() test, so a session id alone does not make that true.
  std::int64_t globalSessionId() const { return int64OnQueue("globalSessionId"); }
  void setGlobalSessionId(std::int64_t v) {
    setValueOnQueue("globalSessionId", platform::Value(v));
  }
  std::optional<platform::Date> accomplishedAt() const { return dateOnQueue("accomplishedAt"); }
  void setAccomplishedAt(std::optional<platform::Date> d) { setDateOnQueue("accomplishedAt", d); }
  // The first hop of trainingPlan(), which checks this result for null before it goes on.
  std::shared_ptr<VXDatabaseTrainingPlanDay> trainingDay() const {
    return relatedObjectOnQueue<VXDatabaseTrainingPlanDay>("trainingDay");
  }
  std::shared_ptr<VXDatabaseWorkout> workout() const {
    return relatedObjectOnQueue<VXDatabaseWorkout>("workout");
  }
  // Sets the relation only. workoutGlobalId and workoutReferenceId are not written, so linking a
  // workout does not by itself make isTrainingActivity() true.
  void setWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout) {
    onContextQueue([&] { (void)setObject("workout", workout); });
  }
  // The plan of its training day.
  std::shared_ptr<VXDatabaseUserTrainingPlan> trainingPlan() const;
  bool isTrainingActivity() const;
  // Looks at this workout's own date. Finishing the last open workout does not mark its day as
  // finished.
  bool alreadyAccomplished() const;
};

// A limit attached to a started plan.
class VXDatabaseTrainingPlanWorkoutItemConstraint
    : public VXConstraintObject<VXDatabaseTrainingPlanWorkoutItemConstraint> {
 public:
  static constexpr const char* kClassName = "VXDatabaseTrainingPlanWorkoutItemConstraint";

  std::int64_t globalId() const { return int64OnQueue("globalId"); }
  void setGlobalId(std::int64_t v) { setValueOnQueue("globalId", platform::Value(v)); }
  // The way back to the plan that lists this limit in constraints().
  std::shared_ptr<VXDatabaseUserTrainingPlan> trainingPlan() const {
    return relatedObjectOnQueue<VXDatabaseUserTrainingPlan>("trainingPlan");
  }
};
