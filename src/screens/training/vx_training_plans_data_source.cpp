/*
 * Gathers the user's plans and the shop categories into the sections of one list and answers the
 * table's questions about them. A reload rebuilds everything and leaves out empty groups, so a
 * section number has no fixed meaning and must be looked up again after each reload. The lookups
 * accept out-of-range positions and return an empty answer.
 */
#include "src/screens/training/vx_training_plans_data_source.h"

#include "src/database/objects/vx_database_training_plan.h"
#include "src/screens/training/vx_training_plan_look.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_training_plan_module.h"

void VXTrainingPlansDataSource::clear() {
  // Sections and titles share their index, so they are emptied together.
  sections.clear();
  sectionTitles.clear();
}

void VXTrainingPlansDataSource::reload(bool withCatalogue) {
  clear();
  std::vector<Row> lists[4];
  auto module = VXTrainingPlanModule::sharedModule();
  auto users = VXUserModule::sharedModule();
  auto append = [](std::vector<Row>& to, const auto& from) {
    for (const auto& o : from)
      to.push_back(o);
  };
  // The user's own plans need a login; the catalogue below does not.
  if (module && users && users->isCurrentUserLoggedIn()) {
    append(lists[0], module->findAllActiveTrainingPlans());
    append(lists[1], module->findAllAccomplishedTrainingPlans());
    append(lists[2], module->findAllExpiredTrainingPlans());
  }
  if (module && withCatalogue)
    append(lists[3], module->findAllShopCategories());
  // In the order of the lists above. If only accomplished plans and shop categories exist, section
  // 0 is "Accomplished" and section 1 is "Shop".
  static const char* titles[] = {"Active", "Accomplished", "Expired", "Shop"};
  for (int i = 0; i < 4; ++i)
    if (!lists[i].empty()) {
      sections.push_back(lists[i]);
      sectionTitles.push_back(VXTrainingLocalized(titles[i]));
    }
}

int VXTrainingPlansDataSource::rowCount(int section) const {
  if (section < 0 || section >= sectionCount())
    return 0;
  return static_cast<int>(sections[static_cast<size_t>(section)].size());
}

std::optional<std::string> VXTrainingPlansDataSource::title(int section) const {
  if (section < 0 || section >= static_cast<int>(sectionTitles.size()))
    return std::nullopt;
  return sectionTitles[static_cast<size_t>(section)];
}

VXTrainingPlansDataSource::Row VXTrainingPlansDataSource::rowAt(
    const platform::ui::IndexPath& p) const {
  // Negative values are refused before the casts, which would turn them into huge indexes.
  if (p.section < 0 || p.section >= sectionCount() || p.row < 0)
    return nullptr;
  const auto& rows = sections[static_cast<size_t>(p.section)];
  return static_cast<size_t>(p.row) < rows.size() ? rows[static_cast<size_t>(p.row)] : nullptr;
}

std::string VXTrainingPlansDataSource::subline(const VXDatabaseUserTrainingPlan& plan,
                                               platform::Date now) {
  // Checked first, so a plan that was accomplished and has since run out still shows as
  // accomplished.
  if (auto accomplished = plan.accomplishedAt())
    return VXTrainingLocalized("Accomplished at") + ": " + VXTrainingPlanShortDate(accomplished);
  // A plan without an end of validity does not expire and falls through to its date range.
  if (auto validTo = plan.validTo(); validTo && *validTo < now)
    return VXTrainingLocalized("Expired at") + ": " + VXTrainingPlanShortDate(validTo);
  return VXTrainingPlanShortDate(plan.beginDate()) + " - " +
         VXTrainingPlanShortDate(plan.endDate());
}
