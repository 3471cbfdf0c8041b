/*
 * Finds the metrics of a collection view by asking the delegate first, then the flow layout's own
 * property, and falling back to a default value. The public metric functions hand lookup() two
 * callables, one that asks the delegate and one that reads the layout, and lookup() alone decides
 * which answer counts.
 */
#include "src/uikit/views/vx_collection_view_flow_layout.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::CollectionViewDelegateFlowLayout;
using platform::ui::CollectionViewFlowLayout;
using platform::ui::CollectionViewLayout;
using platform::ui::IndexPath;

std::shared_ptr<CollectionViewDelegateFlowLayout> delegateFlowLayout(const CollectionView& cv) {
  // Null when there is no delegate or when it does not implement the flow layout interface.
  return std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv.collectionDelegate());
}

std::shared_ptr<CollectionViewFlowLayout> collectionViewFlowLayout(const CollectionView& cv) {
  return std::dynamic_pointer_cast<CollectionViewFlowLayout>(cv.collectionViewLayout());
}

namespace {

// The delegate's answer to `ask`, else `own` of the flow layout, else T{}.
template <typename T, typename Ask, typename Own>
T lookup(CollectionView& cv, Ask ask, Own own) {
  auto layout = cv.collectionViewLayout();
  // The delegate's methods take the layout by reference, so without a layout the delegate is not
  // asked.
  if (auto d = delegateFlowLayout(cv); d && layout) {
    // Tests whether there is an answer, not its value: a delegate that answers a spacing of 0 gets
    // 0, even when the layout's own spacing is 10.
    if (std::optional<T> answer = ask(*d, *layout))
      return *answer;
  }
  if (auto flow = collectionViewFlowLayout(cv))
    return own(*flow);
  // Reached when the delegate gives no answer and the layout is not a flow layout, or there is
  // none; for the spacings this is 0.0.
  return T{};
}

}  // namespace

Size sizeForItemAtIndexPath(CollectionView& cv, const IndexPath& indexPath) {
  // T cannot be deduced from the arguments, so it is named here. The first lambda captures by
  // reference, which holds because lookup() calls it before returning.
  return lookup<Size>(
      cv,
      [&](CollectionViewDelegateFlowLayout& d, CollectionViewLayout& l) {
        return d.collectionViewLayoutSizeForItemAtIndexPath(cv, l, indexPath);
      },
      [](const CollectionViewFlowLayout& f) { return f.itemSize(); });
}

Size referenceSizeForHeaderInSection(CollectionView& cv, int section) {
  return lookup<Size>(
      cv,
      [&](CollectionViewDelegateFlowLayout& d, CollectionViewLayout& l) {
        return d.collectionViewLayoutReferenceSizeForHeaderInSection(cv, l, section);
      },
      [](const CollectionViewFlowLayout& f) { return f.headerReferenceSize(); });
}

Size referenceSizeForFooterInSection(CollectionView& cv, int section) {
  return lookup<Size>(
      cv,
      [&](CollectionViewDelegateFlowLayout& d, CollectionViewLayout& l) {
        return d.collectionViewLayoutReferenceSizeForFooterInSection(cv, l, section);
      },
      [](const CollectionViewFlowLayout& f) { return f.footerReferenceSize(); });
}

EdgeInsets insetForSectionAtIndex(CollectionView& cv, int section) {
  return lookup<EdgeInsets>(
      cv,
      [&](CollectionViewDelegateFlowLayout& d, CollectionViewLayout& l) {
        // An answer replaces the layout's insets as a whole; single edges are not merged.
        return d.collectionViewLayoutInsetForSectionAtIndex(cv, l, section);
      },
      [](const CollectionViewFlowLayout& f) { return f.sectionInset(); });
}

// The section matters only to the delegate: the layout's own spacing is read without it.
double minimumLineSpacingForSectionAtIndex(CollectionView& cv, int section) {
  return lookup<double>(
      cv,
      [&](CollectionViewDelegateFlowLayout& d, CollectionViewLayout& l) {
        return d.collectionViewLayoutMinimumLineSpacingForSectionAtIndex(cv, l, section);
      },
      [](const CollectionViewFlowLayout& f) { return f.minimumLineSpacing(); });
}

double minimumInteritemSpacingForSectionAtIndex(CollectionView& cv, int section) {
  return lookup<double>(
      cv,
      [&](CollectionViewDelegateFlowLayout& d, CollectionViewLayout& l) {
        return d.collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(cv, l, section);
      },
      [](const CollectionViewFlowLayout& f) { return f.minimumInteritemSpacing(); });
}
