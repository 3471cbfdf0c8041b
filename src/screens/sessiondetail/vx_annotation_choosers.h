#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform::ui {
class CollectionView;
}
class VXExpandCollectionViewCell;
class VXReuseableCollectionViewDataSource;
class VXSessionDetailData;

// The feeling and surface choosers of an annotation page. A tapped chooser widens over the
// rows after it: they leave the list while it is open and come back where they stood once a
// choice is made. Cells are told apart by the row they show, since a cell's position changes
// while the other chooser is out.
class VXAnnotationChoosers {
 public:
  using Row = std::shared_ptr<VXSessionDetailData>;

  bool isWidened() const { return widened_; }
  void setRowOfCell(const VXExpandCollectionViewCell* cell, const Row& row);
  Row rowOfCell(const VXExpandCollectionViewCell* cell) const;

  // Takes the contiguous `rows` (the first at `first`) out of the section, model and view in
  // one batch, the list not answering touches meanwhile. False when it cannot: already
  // widened, or the rows are not there.
  bool widen(std::vector<Row> rows,
             std::int32_t first,
             VXReuseableCollectionViewDataSource& dataSource,
             std::int64_t section,
             const std::shared_ptr<platform::ui::CollectionView>& view);
  // A choice was made: the rows that gave way come back in their order.
  void fold(VXReuseableCollectionViewDataSource& dataSource,
            std::int64_t section,
            const std::shared_ptr<platform::ui::CollectionView>& view);

 private:
  std::map<const VXExpandCollectionViewCell*, std::weak_ptr<VXSessionDetailData>> cellRows_;
  std::int32_t hiddenFirst_ = 0;
  std::vector<Row> hidden_;
  bool widened_ = false;
};
