/*
 * Declares a scrolling view of reusable elements together with the parts it cooperates with. A
 * layout describes positions as attribute values, a data source supplies counts and views, and a
 * delegate hears about display and selection. The collection view joins them: it prepares the
 * layout, queries it for the visible rectangle and creates or recycles views to match. Elements
 * are identified by category, kind and index path throughout. The layout points back to its view
 * without owning it, and the view holds its data source and delegate weakly, so their owners must
 * keep them alive.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/ui/lists/batch_updates.h"
#include "platform/ui/lists/index_path.h"
#include "platform/ui/lists/reuse_pool.h"
#include "platform/ui/lists/scroll_view.h"

namespace platform::ui {

class CollectionView;

// Layout attributes, supplementary registrations and visibleSupplementaryView have to use the same
// kind string, since it is part of the lookup keys.
inline constexpr const char* kCollectionElementKindSectionHeader =
    "UICollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter =
    "UICollectionElementKindSectionFooter";

// The order matters: Key compares the category first, so visible_ lists cells, then supplementary
// views, then decorations. Views with equal z position are stacked in that order too.
enum class CollectionElementCategory { Cell, SupplementaryView, DecorationView };

// Where a layout puts one element.
struct CollectionViewLayoutAttributes {
  CollectionElementCategory category = CollectionElementCategory::Cell;
  std::string kind;  // supplementary or decoration kind
  IndexPath indexPath;
  Rect frame;
  double alpha = 1;
  bool hidden = false;
  // Elements with a higher value lie above lower ones; the collection view orders whole numbers,
  // and ties fall back to key order.
  int zIndex = 0;
  AffineTransform transform;

  // Fills in the identity alone. Frame, alpha, z-index and the rest keep their defaults until the
  // layout sets them.
  static CollectionViewLayoutAttributes make(CollectionElementCategory c,
                                             std::string kind,
                                             const IndexPath& p) {
    CollectionViewLayoutAttributes a;
    a.category = c;
    a.kind = std::move(kind);
    a.indexPath = p;
    return a;
  }
  // The kind must stay empty for cells, because cellForItemAtIndexPath looks them up with an empty
  // kind.
  static CollectionViewLayoutAttributes forCell(const IndexPath& p) {
    return make(CollectionElementCategory::Cell, {}, p);
  }
  static CollectionViewLayoutAttributes forSupplementary(std::string kind, const IndexPath& p) {
    return make(CollectionElementCategory::SupplementaryView, std::move(kind), p);
  }
  static CollectionViewLayoutAttributes forDecoration(std::string kind, const IndexPath& p) {
    return make(CollectionElementCategory::DecorationView, std::move(kind), p);
  }
};

// A reusable element: cells, headers, footers and decorations.
class CollectionReusableView : public View {
 public:
  CollectionReusableView() = default;
  explicit CollectionReusableView(const Rect& frame) : View(frame) {}
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  virtual void prepareForReuse() {}
  virtual void awakeFromNib() {}
  // Called when a cell is dequeued, when a view is first shown and again on later tiling passes
  // while it stays visible. Overrides must cope with receiving the same attributes repeatedly.
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);

 private:
  std::string reuseIdentifier_;
};

// A reusable element for one item, with a content view, optional backgrounds and flags for
// selection and highlighting. The collection view decides which items are selected and pushes that
// state into the cell, so the cell's flag is a copy and not the record.
class CollectionViewCell : public CollectionReusableView {
 public:
  explicit CollectionViewCell(const Rect& frame = Rect(0, 0, 50, 50));
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> v);
  bool isSelected() const { return selected_; }
  // Runs each time the cell is brought on screen, also when the value has not changed, so an
  // override should not treat a call as a user action.
  virtual void setSelected(bool s);
  bool isHighlighted() const { return highlighted_; }
  // The base version just stores the flag; a cell that should look different when highlighted
  // overrides this.
  virtual void setHighlighted(bool h) { highlighted_ = h; }
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

// Places the elements. Subclasses override prepareLayout, the content size and
// the attribute queries; the collection view asks again after invalidateLayout.
class CollectionViewLayout : public Object {
 public:
  // Null until a collection view adopts the layout, and again after that view is destroyed or
  // switches to another layout.
  CollectionView* collectionView() const { return collectionView_; }
  // Runs after an invalidation and before the content size and element queries. The item counts
  // are already cached by then, so an override can ask the collection view for them.
  virtual void prepareLayout() {}
  virtual Size collectionViewContentSize() const { return Size{}; }
  // Queried with the visible bounds when tiling and with a 1 by 1 rectangle when locating a tap.
  // Elements missing from the result are recycled, so an override must include whatever touches
  // the rectangle.
  virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) const {
    return {};
  }
  // An empty result means the item has no place: scrolling to it does nothing, and a dequeued cell
  // gets no attributes.
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& p) const;
  virtual std::optional<CollectionViewLayoutAttributes>
  layoutAttributesForSupplementaryViewOfKindAtIndexPath(const std::string& kind,
                                                        const IndexPath& p) const;
  // Asked whenever the collection view needs a valid layout, with bounds whose origin follows the
  // scroll offset. Returning true for plain scrolling causes a full preparation on each such
  // request.
  virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const { return false; }
  void invalidateLayout();

  // Decoration views are made by the layout's registrations.
  using DecorationFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
  void registerDecorationView(const std::string& kind, DecorationFactory factory);
  // Serves as the reuse pool's factory for decorations, reached through the collection view when
  // such an element comes into view.
  std::shared_ptr<CollectionReusableView> makeDecorationView(const std::string& kind) const;

  // Internal: set by the collection view.
  void setCollectionView(CollectionView* v) { collectionView_ = v; }

 private:
  // Not owned. It holds a single view, so one layout object cannot serve two collection views at a
  // time: attaching it to a second overwrites the link to the first.
  CollectionView* collectionView_ = nullptr;
  std::map<std::string, DecorationFactory> decorations_;
};

enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

class CollectionViewDelegateFlowLayout;

// Items in lines that wrap at the edge of the scrolling axis; sections one after
// the other with their insets, headers and footers.
class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  Size itemSize() const { return itemSize_; }
  void setItemSize(Size s);
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double s);
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double s);
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& i);
  Size headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(Size s);
  Size footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(Size s);
  CollectionViewScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(CollectionViewScrollDirection d);

  void prepareLayout() override;
  // Returns the stored result, so it is meaningful after prepareLayout has run; before that it is
  // the default size.
  Size collectionViewContentSize() const override { return contentSize_; }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& p) const override;
  std::optional<CollectionViewLayoutAttributes>
  layoutAttributesForSupplementaryViewOfKindAtIndexPath(const std::string& kind,
                                                        const IndexPath& p) const override;
  bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const override;

 protected:
  // Every element of the last preparation, in order.
  const std::vector<CollectionViewLayoutAttributes>& allAttributes() const { return all_; }

 private:
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size headerSize_;
  Size footerSize_;
  CollectionViewScrollDirection direction_ = CollectionViewScrollDirection::Vertical;
  std::vector<CollectionViewLayoutAttributes> all_;
  std::map<IndexPath, size_t> items_;
  std::map<std::pair<std::string, IndexPath>, size_t> supplementary_;
  Size contentSize_;
  Size preparedFor_;
};

// Supplies counts and views on request. The counts are cached by the collection view, so changed
// data shows up after reloadData or a batch update, not by itself.
class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
  // A negative count is treated as zero.
  virtual int collectionViewNumberOfItemsInSection(CollectionView&, int section) = 0;
  // Asked when an item comes into view without a cell. Implementations normally dequeue one and
  // configure it fully, since a recycled cell may still show another item. Returning null makes
  // the collection view show an empty cell.
  virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView&,
      const IndexPath&) = 0;
  // Null leaves the element without a view, and the request is repeated on later tiling passes
  // while the element is in the visible area.
  virtual std::shared_ptr<CollectionReusableView>
  collectionViewViewForSupplementaryElementOfKindAtIndexPath(CollectionView&,
                                                             const std::string& kind,
                                                             const IndexPath&) {
    return nullptr;
  }
};

// Extends the scroll delegate so that one object receives both kinds of calls. The bodies here
// permit selection or do nothing, so an implementation overrides just what it needs.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  // Consulted for taps, not for selectItemAtIndexPath called from code. Refusing leaves the
  // current selection untouched, because the question comes before old items are deselected.
  virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) {
    return true;
  }
  virtual void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  // Asked when a tap hits a selected item in multiple selection mode. In single selection mode the
  // old item is deselected without this question.
  virtual bool collectionViewShouldDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {
    return true;
  }
  virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  // Comes after layout attributes and selection state are applied, and before a newly made cell is
  // added to the view.
  virtual void collectionViewWillDisplayCellForItemAtIndexPath(CollectionView&,
                                                               CollectionViewCell&,
                                                               const IndexPath&) {}
  // The cell has already left the view hierarchy but is not yet in the pool. During a batch update
  // the path is the one from before the changes.
  virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(CollectionView&,
                                                                    CollectionViewCell&,
                                                                    const IndexPath&) {}
};

// The flow layout's per-item and per-section answers; nullopt: the layout's own.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  // An empty optional and a zero size differ: the first falls back to the layout's own setting,
  // the second is an actual answer.
  virtual std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView&,
                                                                         CollectionViewLayout&,
                                                                         const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets>
  collectionViewLayoutInsetForSectionAtIndex(CollectionView&, CollectionViewLayout&, int) {
    return std::nullopt;
  }
  virtual std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
      CollectionView&,
      CollectionViewLayout&,
      int) {
    return std::nullopt;
  }
  virtual std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
      CollectionView&,
      CollectionViewLayout&,
      int) {
    return std::nullopt;
  }
  virtual std::optional<Size>
  collectionViewLayoutReferenceSizeForHeaderInSection(CollectionView&, CollectionViewLayout&, int) {
    return std::nullopt;
  }
  virtual std::optional<Size>
  collectionViewLayoutReferenceSizeForFooterInSection(CollectionView&, CollectionViewLayout&, int) {
    return std::nullopt;
  }
};

// Bit flags, so one vertical and one horizontal position can be combined: top with left is 1 | 8 =
// 9. If two flags for the same axis are given, the one with the lower bit wins.
enum CollectionViewScrollPosition : unsigned {
  // For scrollToItemAtIndexPath this means scrolling the item into view without a set position;
  // for selectItemAtIndexPath it means not scrolling.
  kCollectionViewScrollPositionNone = 0,
  kCollectionViewScrollPositionTop = 1 << 0,
  kCollectionViewScrollPositionCenteredVertically = 1 << 1,
  kCollectionViewScrollPositionBottom = 1 << 2,
  kCollectionViewScrollPositionLeft = 1 << 3,
  kCollectionViewScrollPositionCenteredHorizontally = 1 << 4,
  kCollectionViewScrollPositionRight = 1 << 5,
};

// Items placed by a layout over a scroll view; only the elements in view exist,
// reused by identifier like table cells.
class CollectionView : public ScrollView {
 public:
  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
  ~CollectionView() override;

  std::shared_ptr<CollectionViewLayout> collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
  // Null when unset or already destroyed. The returned pointer keeps the object alive for as long
  // as the caller holds it.
  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> d);
  std::shared_ptr<CollectionViewDelegate> collectionDelegate() const {
    return collectionDelegate_.lock();
  }
  // Hides the scroll view's setter of the same name and calls it, so both delegate roles stay in
  // step when set through this class.
  void setDelegate(std::weak_ptr<CollectionViewDelegate> d);

  using Factory = std::function<std::shared_ptr<CollectionReusableView>(const std::string& id)>;
  void registerCellFactory(const std::string& identifier, Factory factory);
  // Cell needs a default constructor and should derive from CollectionViewCell; another reusable
  // view would register but dequeue as null.
  template <typename Cell>
  void registerClassForCellWithReuseIdentifier(const std::string& identifier) {
    registerCellFactory(identifier, [](const std::string&) { return std::make_shared<Cell>(); });
  }
  void registerNibForCellWithReuseIdentifier(const std::string& nibName,
                                             const std::string& identifier);
  void registerSupplementaryFactory(const std::string& kind,
                                    const std::string& identifier,
                                    Factory factory);
  template <typename V>
  void registerClassForSupplementaryViewOfKind(const std::string& kind,
                                               const std::string& identifier) {
    registerSupplementaryFactory(kind, identifier,
                                 [](const std::string&) { return std::make_shared<V>(); });
  }
  // nullptr when nothing is registered under the identifier.
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(
      const std::string& identifier,
      const IndexPath& p);
  std::shared_ptr<CollectionReusableView>
  dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
      const std::string& kind,
      const std::string& identifier,
      const IndexPath& p);

  int numberOfSections();
  // Zero for a section outside the valid range, so callers need not check first.
  int numberOfItemsInSection(int section);
  void reloadData();
  Status reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  Status reloadSections(const IndexSet& sections);
  // The changes made by `updates` apply together; completion (finished) runs on
  // the next turn of the run loop, or at once with false when the batch is refused.
  Status performBatchUpdates(const std::function<void()>& updates,
                             std::function<void(bool finished)> completion = {});
  // For this and the other change calls, the data source must already reflect the change when the
  // queue applies it, because the new counts are fetched then and compared with the old ones.
  Status insertItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  Status deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  Status moveItemAtIndexPath(const IndexPath& from, const IndexPath& to);
  Status insertSections(const IndexSet& sections);
  Status deleteSections(const IndexSet& sections);
  Status moveSection(int from, int to);

  // Runs a pending layout pass first, then returns null if the item is not on screen. Scrolling
  // may recycle the cell, so do not hold on to it as the cell of that item.
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& p);
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleItems();
  // Searches the cells on screen by identity and runs no layout. A cell that was recycled or never
  // shown gives an empty result.
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell);
  // The point is in content coordinates. Gaps between items give an empty result.
  std::optional<IndexPath> indexPathForItemAtPoint(Point p);
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& p);
  // Supplementary and decoration views on screen, by kind and index path.
  std::shared_ptr<CollectionReusableView> visibleSupplementaryView(const std::string& kind,
                                                                   const IndexPath& p);
  std::vector<std::shared_ptr<CollectionReusableView>> visibleDecorationViews();
  void scrollToItemAtIndexPath(const IndexPath& p, unsigned position, bool animated);

  bool allowsSelection() const { return allowsSelection_; }
  // Governs taps alone. An existing selection is kept, and selection from code still works.
  void setAllowsSelection(bool a) { allowsSelection_ = a; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  // Turning this off does not trim the selection. Several items can stay selected until the next
  // selection clears them.
  void setAllowsMultipleSelection(bool a) { allowsMultipleSelection_ = a; }
  // Returns a sorted copy; internally the paths stay in the order they were selected.
  std::vector<IndexPath> indexPathsForSelectedItems() const;
  // An empty path clears the selection. The animated flag affects the scrolling, not the change of
  // selection state.
  void selectItemAtIndexPath(const std::optional<IndexPath>& p, bool animated, unsigned position);
  void deselectItemAtIndexPath(const IndexPath& p, bool animated);
  // A tap at a point of the content (the tap recognizer calls it).
  void handleTapAt(Point contentPoint);

  void layoutSubviews() override;
  // Internal: the layout was invalidated.
  void layoutInvalidated();

 protected:
  // Marks the view for layout, so new elements appear in the next pass and several offset changes
  // before it share one.
  void contentOffsetDidChange() override;

 private:
  // Identifies an element in visible_. The index path alone is not enough, since a header and a
  // cell can share one.
  struct Key {
    CollectionElementCategory category;
    std::string kind;
    IndexPath path;
    // Members compare in declaration order, which gives the map its grouping by category, then
    // kind, then path. Reordering them changes the stacking of views with equal z position and the
    // order of visibleCells.
    auto operator<=>(const Key&) const = default;
  };
  void ensureLayout();
  void tile();
  void enqueue(const Key& key, const std::shared_ptr<CollectionReusableView>& view);
  void dropAllVisible();
  std::shared_ptr<CollectionReusableView> makeView(const CollectionViewLayoutAttributes& a);
  Status applyUpdates(BatchUpdates updates);

  std::shared_ptr<CollectionViewLayout> layout_;
  // Weak, so a controller that owns this view and also acts as its data source does not form a
  // cycle.
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
  // Cells by identifier, supplementary views by "kind\nid", decorations by "\x01kind".
  ReusePool<CollectionReusableView> reuse_;
  // The elements currently shown, each under the path it has now. applyUpdates moves entries to
  // new keys, and a view taken out must go through enqueue to be reused.
  std::map<Key, std::shared_ptr<CollectionReusableView>> visible_;
  // Items per section as last reported; the size of the vector is the number of sections.
  // Meaningful while countsValid_ is true.
  std::vector<int> counts_;
  bool countsValid_ = false;
  // Separate from countsValid_: a layout change or new delegate forces a preparation but keeps the
  // counts, whereas reloadData drops both.
  bool layoutValid_ = false;
  // Holds paths and not cells, so it can include items scrolled out of view. Batch updates remap
  // the paths, and selectItemAtIndexPath prevents duplicates.
  std::vector<IndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  // Gathers changes and hands them to applyUpdates through a callback that captures this view.
  BatchUpdateQueue updates_;
  std::shared_ptr<TapGestureRecognizer> tap_;
  // True while tile is running, to stop callbacks from re-entering it.
  bool tiling_ = false;
};

using CollectionViewPtr = std::shared_ptr<CollectionView>;

}  // namespace platform::ui
