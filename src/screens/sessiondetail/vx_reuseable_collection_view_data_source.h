#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/ui/lists/collection_view.h"

class VXReuseableCollectionViewDataSourceDelegate {
 public:
  virtual ~VXReuseableCollectionViewDataSourceDelegate() = default;
  virtual std::shared_ptr<platform::ui::CollectionViewCell> collectionViewConfigureCellWithCellInfo(
      platform::ui::CollectionView& view,
      const platform::Value& cellInfo,
      std::int64_t identifier,
      const platform::ui::IndexPath& path) = 0;
  virtual std::shared_ptr<platform::ui::CollectionReusableView>
  collectionViewViewForSupplementaryElementOfKindAtIndexPath(platform::ui::CollectionView&,
                                                             const std::string&,
                                                             const platform::ui::IndexPath&) {
    return nullptr;
  }
};

// Feeds a collection view whose sections are known by identifier, not by position:
// whole sections and single items are added, inserted and removed by identifier,
// with a batch update or a reload, and the view's positions follow.
class VXReuseableCollectionViewDataSource : public platform::Object,
                                            public platform::ui::CollectionViewDataSource {
 public:
  using Items = std::vector<platform::Value>;
  using SectionItems = std::shared_ptr<Items>;
  using Completion = std::function<void(bool finished)>;
  static constexpr const char* kBlankCellIdentifier = "cellIdentifier";

  std::weak_ptr<platform::ui::CollectionView> collectionView;
  std::weak_ptr<VXReuseableCollectionViewDataSourceDelegate> delegate;

  // False when refused (see each); the caller's array is kept and changed in place.
  // Refused: the id is present or the array is null.
  bool addSection(SectionItems section, std::int64_t identifier, bool animated, Completion done);
  // Refused: the id is absent.
  bool removeSectionWithIdentifer(std::int64_t identifier, bool animated, Completion done);
  // Refused: the id is present, the array is null or the position is past the end.
  bool insertSection(SectionItems section,
                     std::int64_t identifier,
                     std::int32_t index,
                     bool animated,
                     Completion done);
  // Refused: the id is absent, the item is null, the section holds an equal item or
  // the position is past the end.
  bool insertItem(const platform::Value& item,
                  std::int64_t identifier,
                  std::int32_t index,
                  bool animated,
                  Completion done);
  // Refused: the id is absent or the position is not below the item count.
  bool removeItemInSectionWithIdentifier(std::int64_t identifier,
                                         std::int32_t index,
                                         bool animated,
                                         Completion done);

  SectionItems sectionForIdentifier(std::int64_t identifier) const;
  // nullopt, not a valid-looking 0, when the position or the id is not there.
  std::optional<std::int64_t> identifierForIndexPathSection(std::int64_t section) const;
  std::optional<std::size_t> indexPathSectionForIdentifer(std::int64_t identifier) const;
  std::optional<platform::Value> itemForSectionIdentifier(std::int64_t identifier,
                                                          std::int32_t index) const;
  const std::vector<std::int64_t>& sectionIdentifiers() const { return identifiers_; }

  int numberOfSectionsInCollectionView(platform::ui::CollectionView&) override;
  int collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      platform::ui::CollectionView& view,
      const platform::ui::IndexPath& path) override;
  std::shared_ptr<platform::ui::CollectionReusableView>
  collectionViewViewForSupplementaryElementOfKindAtIndexPath(
      platform::ui::CollectionView& view,
      const std::string& kind,
      const platform::ui::IndexPath& path) override;

 private:
  // Runs the model change with its announcement in one batch update, or the change
  // and a reload; immediateCompletion says whether a reload calls done with false.
  void applyChange(bool animated,
                   const std::function<void()>& change,
                   const std::function<void(platform::ui::CollectionView&)>& announce,
                   Completion done,
                   bool immediateCompletion);

  std::map<std::int64_t, SectionItems> sections_;
  std::vector<std::int64_t> identifiers_;
};
