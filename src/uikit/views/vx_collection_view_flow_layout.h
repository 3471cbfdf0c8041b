#pragma once

#include <memory>

#include "platform/ui/lists/collection_view.h"

// A collection view's flow-layout metrics: the delegate's answer when it gives
// one, else the flow layout's own value, else zero (no flow layout).

// The collection view's delegate as a flow-layout delegate (nullptr when it is none).
std::shared_ptr<platform::ui::CollectionViewDelegateFlowLayout> delegateFlowLayout(
    const platform::ui::CollectionView& cv);
// The collection view's layout when it is a flow layout, else nullptr.
std::shared_ptr<platform::ui::CollectionViewFlowLayout> collectionViewFlowLayout(
    const platform::ui::CollectionView& cv);

platform::graphics::Size sizeForItemAtIndexPath(platform::ui::CollectionView& cv,
                                                const platform::ui::IndexPath& indexPath);
platform::graphics::Size referenceSizeForHeaderInSection(platform::ui::CollectionView& cv,
                                                         int section);
platform::graphics::Size referenceSizeForFooterInSection(platform::ui::CollectionView& cv,
                                                         int section);
platform::graphics::EdgeInsets insetForSectionAtIndex(platform::ui::CollectionView& cv,
                                                      int section);
double minimumLineSpacingForSectionAtIndex(platform::ui::CollectionView& cv, int section);
double minimumInteritemSpacingForSectionAtIndex(platform::ui::CollectionView& cv, int section);
