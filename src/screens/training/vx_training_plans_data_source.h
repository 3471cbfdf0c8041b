#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/ui/lists/index_path.h"

namespace platform {
class Object;
}
class VXDatabaseUserTrainingPlan;

// The sections of the plan list as the store holds them: the user's active, accomplished and
// expired plans, then the catalogue's categories ("Shop"); empty sections are left out.
class VXTrainingPlansDataSource {
 public:
  using Row = std::shared_ptr<platform::Object>;
  // Reads the sections anew: the user's plans when a user is logged in, the categories when
  // asked for.
  void reload(bool withCatalogue);
  void clear();
  bool empty() const { return sections.empty(); }
  int sectionCount() const { return static_cast<int>(sections.size()); }
  int rowCount(int section) const;
  std::optional<std::string> title(int section) const;
  Row rowAt(const platform::ui::IndexPath& p) const;
  // A plan's second line: when it was accomplished or expired, else its dates.
  static std::string subline(const VXDatabaseUserTrainingPlan& plan, platform::Date now);

  std::vector<std::vector<Row>> sections;
  std::vector<std::string> sectionTitles;
};
