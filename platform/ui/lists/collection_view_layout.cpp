/*
 * Applies computed attributes to reusable views, stacks a cell's backgrounds behind its content,
 * and places the items of a flow line by line. The flow layout works in one pass: prepareLayout
 * takes sizes and spacing from the delegate or the layout's own settings and fills one flat
 * attribute list, plus two maps from index path to a position in it. The flow layout's queries
 * only read these, so prepareLayout has to run again after a change before their answers are
 * current. Its setters ask for that through invalidateLayout, which passes the request to the
 * collection view.
 */
#include "platform/ui/lists/collection_view.h"

#include <algorithm>

namespace platform::ui {

// --- reusable views ---

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& a) {
  // The attribute frame describes the untransformed view, so a transform left from an earlier use
  // is cleared before the frame is set, and the new one goes on after it.
  setTransform(AffineTransform::identity());
  setFrame(a.frame);
  setTransform(a.transform);
  setAlpha(a.alpha);
  setHidden(a.hidden);
  layer()->setZPosition(a.zIndex);
}

CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) {
  contentView_ = std::make_shared<View>(bounds());
  addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_ == v)
    return;
  if (backgroundView_)
    backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 puts it beneath the content view and beneath a selected background that is already
  // showing.
  if (backgroundView_)
    insertSubviewAtIndex(backgroundView_, 0);
  setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
  if (selectedBackgroundView_ == v)
    return;
  if (selectedBackgroundView_)
    selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  // Runs the selection logic again with the state unchanged, so an already selected cell shows the
  // new view at once, while an unselected one only stores it.
  setSelected(selected_);
}

void CollectionViewCell::setSelected(bool s) {
  selected_ = s;
  if (!selectedBackgroundView_)
    return;
  // Read from the view tree rather than from the old flag: a repeated call changes nothing, yet a
  // background assigned while the cell is selected still gets inserted.
  bool shown = selectedBackgroundView_->superview() == this;
  if (s == shown)
    return;
  if (s)
    insertSubviewBelowSubview(selectedBackgroundView_, contentView_.get());
  else
    selectedBackgroundView_->removeFromSuperview();
  setNeedsLayout();
}

void CollectionViewCell::prepareForReuse() {
  // Going through the setter also takes the selected background out of the tree; the view itself
  // is kept for the next selection.
  setSelected(false);
  setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
  Rect b = bounds();
  contentView_->setFrame(b);
  if (backgroundView_)
    backgroundView_->setFrame(b);
  if (selectedBackgroundView_)
    selectedBackgroundView_->setFrame(b);
}

// --- the layout base ---

std::optional<CollectionViewLayoutAttributes>
CollectionViewLayout::layoutAttributesForItemAtIndexPath(const IndexPath& p) const {
  // Lets a layout get by with the rect query alone, at the price of gathering all attributes for
  // each lookup. The flow layout overrides this with a map.
  for (auto& a : layoutAttributesForElementsInRect(Rect::infinite()))
    if (a.category == CollectionElementCategory::Cell && a.indexPath == p)
      return a;
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes>
CollectionViewLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(
    const std::string& kind,
    const IndexPath& p) const {
  // The kind has to match too, because a flow section's header and footer share the index path
  // {section, 0}.
  for (auto& a : layoutAttributesForElementsInRect(Rect::infinite()))
    if (a.category == CollectionElementCategory::SupplementaryView && a.kind == kind &&
        a.indexPath == p)
      return a;
  return std::nullopt;
}

void CollectionViewLayout::invalidateLayout() {
  if (collectionView_)
    collectionView_->layoutInvalidated();
}

void CollectionViewLayout::registerDecorationView(const std::string& kind,
                                                  DecorationFactory factory) {
  decorations_[kind] = std::move(factory);
}

std::shared_ptr<CollectionReusableView> CollectionViewLayout::makeDecorationView(
    const std::string& kind) const {
  auto it = decorations_.find(kind);
  return it == decorations_.end() ? nullptr : it->second();
}

// --- flow layout ---

#define KV_FLOW_SETTER(name, field, type)       \
  void CollectionViewFlowLayout::name(type v) { \
    field = v;                                  \
    invalidateLayout();                         \
  }
// Each generated setter invalidates even when the value is the same; frames already computed stay
// until prepareLayout runs again.
KV_FLOW_SETTER(setItemSize, itemSize_, Size)
KV_FLOW_SETTER(setMinimumLineSpacing, lineSpacing_, double)
KV_FLOW_SETTER(setMinimumInteritemSpacing, interitemSpacing_, double)
KV_FLOW_SETTER(setSectionInset, sectionInset_, const EdgeInsets&)
KV_FLOW_SETTER(setHeaderReferenceSize, headerSize_, Size)
KV_FLOW_SETTER(setFooterReferenceSize, footerSize_, Size)
KV_FLOW_SETTER(setScrollDirection, direction_, CollectionViewScrollDirection)
#undef KV_FLOW_SETTER

void CollectionViewFlowLayout::prepareLayout() {
  // The maps hold positions in all_, so the three are emptied together.
  all_.clear();
  items_.clear();
  supplementary_.clear();
  auto* cv = collectionView();
  if (!cv)
    return;
  Size bounds = cv->bounds().size;
  preparedFor_ = bounds;
  bool vertical = direction_ == CollectionViewScrollDirection::Vertical;
  auto d = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv->collectionDelegate());
  // Along the scrolling axis ("main") and across it ("cross").
  auto mainOf = [&](Size s) { return vertical ? s.height : s.width; };
  auto crossOf = [&](Size s) { return vertical ? s.width : s.height; };
  // For a vertical flow, main 100, cross 10, lengths 44 and 60 give Rect(10, 100, 60, 44); a
  // horizontal flow gives Rect(100, 10, 44, 60).
  auto rect = [&](double main, double cross, double mainLen, double crossLen) {
    return vertical ? Rect(cross, main, crossLen, mainLen) : Rect(main, cross, mainLen, crossLen);
  };
  double crossExtent = crossOf(bounds);
  double pos = 0;
  int sections = cv->numberOfSections();
  for (int s = 0; s < sections; ++s) {
    // A missing delegate and a delegate that returns no value both fall back to the layout's own
    // setting, separately for each metric and section.
    EdgeInsets in =
        d ? d->collectionViewLayoutInsetForSectionAtIndex(*cv, *this, s).value_or(sectionInset_)
          : sectionInset_;
    double lineGap = d ? d->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*cv, *this, s)
                             .value_or(lineSpacing_)
                       : lineSpacing_;
    double itemGap =
        d ? d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(*cv, *this, s)
                .value_or(interitemSpacing_)
          : interitemSpacing_;
    Size header = d ? d->collectionViewLayoutReferenceSizeForHeaderInSection(*cv, *this, s)
                          .value_or(headerSize_)
                    : headerSize_;
    Size footer = d ? d->collectionViewLayoutReferenceSizeForFooterInSection(*cv, *this, s)
                          .value_or(footerSize_)
                    : footerSize_;
    double insetMainStart = vertical ? in.top : in.left;
    double insetMainEnd = vertical ? in.bottom : in.right;
    double insetCrossStart = vertical ? in.left : in.top;
    double insetCrossEnd = vertical ? in.right : in.bottom;
    auto addSupplementary = [&](const char* kind, Size size) {
      // A size without extent along the scrolling axis means no view: no attributes and no space
      // taken. Otherwise only that extent counts, as the view spans the full cross extent and
      // ignores the insets.
      if (mainOf(size) <= 0)
        return;
      auto a = CollectionViewLayoutAttributes::forSupplementary(kind, IndexPath{s, 0});
      a.frame = rect(pos, 0, mainOf(size), crossExtent);
      // Taken before the push, so it is the position the new entry is about to get.
      supplementary_[{kind, a.indexPath}] = all_.size();
      all_.push_back(a);
      pos += mainOf(size);
    };
    addSupplementary(kCollectionElementKindSectionHeader, header);
    pos += insetMainStart;
    int count = cv->numberOfItemsInSection(s);
    double available = crossExtent - insetCrossStart - insetCrossEnd;
    // Lines: items fill across, spread evenly; a lone item is centred.
    int i = 0;
    bool firstLine = true;
    while (i < count) {
      std::vector<std::pair<int, Size>> line;
      double used = 0;
      for (; i < count; ++i) {
        IndexPath p{s, i};
        Size size =
            d ? d->collectionViewLayoutSizeForItemAtIndexPath(*cv, *this, p).value_or(itemSize_)
              : itemSize_;
        double need = crossOf(size) + (line.empty() ? 0 : itemGap);
        // The first item of a line is accepted even when it is too wide, or the outer loop would
        // never advance. The tolerance absorbs rounding: with 320 available, items of 100 and a
        // gap of 10 reach exactly 320 at the third, which still fits.
        if (!line.empty() && used + need > available + 1e-9)
          break;
        used += need;
        line.push_back({i, size});
      }
      if (!firstLine)
        pos += lineGap;
      firstLine = false;
      double lineMain = 0, itemsCross = 0;
      for (auto& [idx, size] : line) {
        lineMain = std::max(lineMain, mainOf(size));
        itemsCross += crossOf(size);
      }
      // itemGap is only a minimum, used to decide the breaks. Three items of 100 in 350 end up 25
      // apart.
      double gap = line.size() > 1 ? (available - itemsCross) / (line.size() - 1) : 0;
      // A lone item of 100 in 350 starts 125 after the inset.
      double cross = insetCrossStart + (line.size() == 1 ? (available - itemsCross) / 2 : 0);
      for (auto& [idx, size] : line) {
        auto a = CollectionViewLayoutAttributes::forCell(IndexPath{s, idx});
        // Shorter items are centred along the main axis: one of 40 in a line of 60 starts 10 in.
        a.frame = rect(pos + (lineMain - mainOf(size)) / 2, cross, mainOf(size), crossOf(size));
        items_[a.indexPath] = all_.size();
        all_.push_back(a);
        cross += crossOf(size) + gap;
      }
      pos += lineMain;
    }
    pos += insetMainEnd;
    addSupplementary(kCollectionElementKindSectionFooter, footer);
  }
  contentSize_ = vertical ? Size{crossExtent, pos} : Size{pos, crossExtent};
}

std::vector<CollectionViewLayoutAttributes>
CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
  std::vector<CollectionViewLayoutAttributes> out;
  for (auto& a : all_)
    if (a.frame.intersects(rect))
      out.push_back(a);
  return out;
}

std::optional<CollectionViewLayoutAttributes>
CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const IndexPath& p) const {
  auto it = items_.find(p);
  if (it == items_.end())
    return std::nullopt;
  return all_[it->second];
}

std::optional<CollectionViewLayoutAttributes>
CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(
    const std::string& kind,
    const IndexPath& p) const {
  auto it = supplementary_.find({kind, p});
  if (it == supplementary_.end())
    return std::nullopt;
  return all_[it->second];
}

// Scrolling moves only the origin of the bounds, so comparing sizes keeps a plain scroll from
// laying everything out again.
bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& b) const {
  return b.size != preparedFor_;
}

}  // namespace platform::ui
