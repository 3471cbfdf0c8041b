/*
 * Keeps a collection view's sections as an ordered list of identifiers and a map from identifier
 * to items. The view's questions start from a position, which is turned into an identifier and
 * then into items, so the order lives in identifiers_ alone. Each edit method checks its
 * arguments, then gives applyChange one step that alters the data and one that tells the view
 * about it. A refused edit returns false before that point, leaving the data, the view and the
 * completion untouched.
 */
#include "src/screens/sessiondetail/vx_reuseable_collection_view_data_source.h"

#include <algorithm>

using platform::ui::CollectionView;
using platform::ui::IndexPath;

// Runs an edit either as an animated batch or as a plain change followed by a full reload. The
// data changes even when the collection view is gone.
void VXReuseableCollectionViewDataSource::applyChange(
    bool animated,
    const std::function<void()>& change,
    const std::function<void(CollectionView&)>& announce,
    Completion done,
    bool immediateCompletion) {
  auto view = collectionView.lock();
  // The data must change before the announcement, because the announce steps work out positions
  // from the updated lists. The block captures by reference, so it relies on performBatchUpdates
  // running it before returning.
  if (animated && view) {
    (void)view->performBatchUpdates(
        [&] {
          change();
          announce(*view);
        },
        std::move(done));
    return;
  }
  change();
  if (view)
    view->reloadData();
  // Without a batch nothing else would call done. insertSection and the two item edits ask for
  // this call, with false; addSection and removeSectionWithIdentifer do not.
  if (immediateCompletion && done)
    done(false);
}

bool VXReuseableCollectionViewDataSource::addSection(SectionItems section,
                                                     std::int64_t identifier,
                                                     bool animated,
                                                     Completion done) {
  // An identifier may occur only once, since it is the key of the map and also marks the section's
  // place in the list.
  if (!section || sections_.count(identifier))
    return false;
  // The announced position is read after the append: with two sections before, the size is now 3
  // and the new section is 2.
  applyChange(
      animated,
      [&] {
        identifiers_.push_back(identifier);
        sections_[identifier] = section;
      },
      [&](CollectionView& view) {
        (void)view.insertSections({static_cast<int>(identifiers_.size()) - 1});
      },
      std::move(done), false);
  return true;
}

bool VXReuseableCollectionViewDataSource::removeSectionWithIdentifer(std::int64_t identifier,
                                                                     bool animated,
                                                                     Completion done) {
  // The position is looked up before the change, as the identifier cannot be found afterwards.
  // Removing 8 from 7, 8, 9 announces section 1, its place before the removal.
  const auto index = indexPathSectionForIdentifer(identifier);
  if (!index)
    return false;
  applyChange(
      animated,
      [&] {
        identifiers_.erase(identifiers_.begin() + static_cast<std::ptrdiff_t>(*index));
        sections_.erase(identifier);
      },
      [&](CollectionView& view) { (void)view.deleteSections({static_cast<int>(*index)}); },
      std::move(done), false);
  return true;
}

bool VXReuseableCollectionViewDataSource::insertSection(SectionItems section,
                                                        std::int64_t identifier,
                                                        std::int32_t index,
                                                        bool animated,
                                                        Completion done) {
  // An index equal to the number of sections is allowed and appends. The range check has to come
  // before the iterator arithmetic below, which is undefined outside the list.
  if (!section || sections_.count(identifier) || index < 0 ||
      static_cast<std::size_t>(index) > identifiers_.size())
    return false;
  applyChange(
      animated,
      [&] {
        identifiers_.insert(identifiers_.begin() + index, identifier);
        sections_[identifier] = section;
      },
      [&](CollectionView& view) { (void)view.insertSections({index}); }, std::move(done), true);
  return true;
}

bool VXReuseableCollectionViewDataSource::insertItem(const platform::Value& item,
                                                     std::int64_t identifier,
                                                     std::int32_t index,
                                                     bool animated,
                                                     Completion done) {
  auto section = sectionForIdentifier(identifier);
  // An item equal to one already in this section is refused, but other sections are not searched.
  // An index equal to the item count appends.
  if (!section || item.isNull() || index < 0 || static_cast<std::size_t>(index) > section->size() ||
      std::find(section->begin(), section->end(), item) != section->end())
    return false;
  // The pointer refers to the list held in sections_, so inserting through it changes the stored
  // section directly.
  applyChange(
      animated, [&] { section->insert(section->begin() + index, item); },
      [&](CollectionView& view) {
        // Both containers are changed together in the section edits, so a section found in the map
        // also has a place in the list.
        const auto at = indexPathSectionForIdentifer(identifier).value_or(0);
        (void)view.insertItemsAtIndexPaths({IndexPath::forItem(index, static_cast<int>(at))});
      },
      std::move(done), true);
  return true;
}

bool VXReuseableCollectionViewDataSource::removeItemInSectionWithIdentifier(std::int64_t identifier,
                                                                            std::int32_t index,
                                                                            bool animated,
                                                                            Completion done) {
  auto section = sectionForIdentifier(identifier);
  // Unlike an insertion, a removal needs an existing item, so an index equal to the size is
  // refused.
  if (!section || index < 0 || static_cast<std::size_t>(index) >= section->size())
    return false;
  // Removing the last item leaves an empty section in place; only removeSectionWithIdentifer takes
  // the section itself away.
  applyChange(
      animated, [&] { section->erase(section->begin() + index); },
      [&](CollectionView& view) {
        const auto at = indexPathSectionForIdentifer(identifier).value_or(0);
        (void)view.deleteItemsAtIndexPaths({IndexPath::forItem(index, static_cast<int>(at))});
      },
      std::move(done), true);
  return true;
}

VXReuseableCollectionViewDataSource::SectionItems
VXReuseableCollectionViewDataSource::sectionForIdentifier(std::int64_t identifier) const {
  auto it = sections_.find(identifier);
  return it == sections_.end() ? nullptr : it->second;
}

std::optional<std::int64_t> VXReuseableCollectionViewDataSource::identifierForIndexPathSection(
    std::int64_t section) const {
  // The sign is checked first, because a negative number cast to an unsigned type would become a
  // huge one.
  if (section < 0 || static_cast<std::size_t>(section) >= identifiers_.size())
    return std::nullopt;
  return identifiers_[static_cast<std::size_t>(section)];
}

std::optional<std::size_t> VXReuseableCollectionViewDataSource::indexPathSectionForIdentifer(
    std::int64_t identifier) const {
  // A linear search, whose result holds only until the next section is inserted or removed before
  // it.
  auto it = std::find(identifiers_.begin(), identifiers_.end(), identifier);
  if (it == identifiers_.end())
    return std::nullopt;
  return static_cast<std::size_t>(it - identifiers_.begin());
}

std::optional<platform::Value> VXReuseableCollectionViewDataSource::itemForSectionIdentifier(
    std::int64_t identifier,
    std::int32_t index) const {
  auto section = sectionForIdentifier(identifier);
  // An unknown identifier and an index outside the section both end in nullopt, so callers need no
  // check of their own first.
  if (!section || index < 0 || static_cast<std::size_t>(index) >= section->size())
    return std::nullopt;
  return (*section)[static_cast<std::size_t>(index)];
}

int VXReuseableCollectionViewDataSource::numberOfSectionsInCollectionView(CollectionView&) {
  return static_cast<int>(identifiers_.size());
}

int VXReuseableCollectionViewDataSource::collectionViewNumberOfItemsInSection(CollectionView&,
                                                                              int section) {
  // A position without a section counts as zero items instead of failing.
  const auto identifier = identifierForIndexPathSection(section);
  auto items = identifier ? sectionForIdentifier(*identifier) : nullptr;
  return items ? static_cast<int>(items->size()) : 0;
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXReuseableCollectionViewDataSource::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                                          const IndexPath& path) {
  const auto identifier = identifierForIndexPathSection(path.section);
  // An item is found only when the identifier was, so reading *identifier in the delegate branch
  // is valid.
  const auto item = identifier ? itemForSectionIdentifier(*identifier, path.row) : std::nullopt;
  if (auto d = delegate.lock(); d && item)
    return d->collectionViewConfigureCellWithCellInfo(view, *item, *identifier, path);
  // With no delegate or no item a plain cell is returned instead. Its class is registered right
  // before the dequeue that uses the identifier, so nobody has to prepare the view for this case.
  view.registerClassForCellWithReuseIdentifier<platform::ui::CollectionViewCell>(
      kBlankCellIdentifier);
  return view.dequeueReusableCellWithReuseIdentifierForIndexPath(kBlankCellIdentifier, path);
}

std::shared_ptr<platform::ui::CollectionReusableView>
VXReuseableCollectionViewDataSource::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    CollectionView& view,
    const std::string& kind,
    const IndexPath& path) {
  // Headers and other supplementary views come from the delegate alone; without one the result is
  // null.
  if (auto d = delegate.lock())
    return d->collectionViewViewForSupplementaryElementOfKindAtIndexPath(view, kind, path);
  return nullptr;
}
