// The statistics rows the widget keeps as a keyed archive in its shared defaults, damaged or not:
// every row decodes into texts and a comparison code, and archiving the rows again and reading
// them back gives the same rows.
#include "platform/foundation/keyed_archive.h"
#include "src/screens/history/vx_statistics_helper.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_screens_statistic_items(const std::uint8_t* data, std::size_t size) {
  VXStatisticItem::registerArchiveClass();
  platform::Data bytes(data, data + size);
  auto decoded = platform::KeyedUnarchiver::unarchiveObjectWithData(bytes);
  if (!decoded || !decoded->isArray())
    return 0;
  std::vector<std::shared_ptr<VXStatisticItem>> rows;
  for (const auto& v : decoded->asArray())
    if (auto row = v.asObjectOf<VXStatisticItem>())
      rows.push_back(row);
  platform::Value again = platform::Array{};
  for (const auto& row : rows)
    again.append(platform::Value(row));
  auto archived = platform::KeyedArchiver::archivedDataWithRootObject(again);
  kv::fuzz::check(archived.ok(), "decoded rows could not be archived again");
  auto back = platform::KeyedUnarchiver::unarchiveObjectWithData(*archived);
  kv::fuzz::check(back.ok() && back->asArray().size() == rows.size(), "rows lost on the way back");
  for (size_t i = 0; i < rows.size(); ++i) {
    auto row = (*back)[i].asObjectOf<VXStatisticItem>();
    kv::fuzz::check(row && row->name == rows[i]->name &&
                        row->currentValue == rows[i]->currentValue &&
                        row->oldValue == rows[i]->oldValue &&
                        row->statisticComparison == rows[i]->statisticComparison,
                    "a row changed on the way back");
  }
  return 0;
}
