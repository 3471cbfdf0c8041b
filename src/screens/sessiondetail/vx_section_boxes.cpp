/*
 * Puts a coloured card behind each section of a vertical list and draws that card. On each layout
 * pass the base flow layout places the items first; their frames are then measured into one box
 * per section, kept in sectionRects_. The later queries only read those boxes: the rect query adds
 * the cards that meet the rect, and the decoration query turns one box into attributes. The card
 * view takes its size from those attributes and moves its two separator lines to the box's edges.
 * Cards get zIndex 0 and the base layout's elements 1, so cards stay behind the content.
 */
#include "src/screens/sessiondetail/vx_section_boxes.h"

#include <cmath>

#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_collection_view_flow_layout.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionElementCategory;
using platform::ui::CollectionViewLayoutAttributes;
using platform::ui::IndexPath;

// Section background.

VXCollectionViewSectionBackground::VXCollectionViewSectionBackground(const Rect& frame)
    : CollectionReusableView(frame) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->cardBgColor());
  const double w = frame.size.width, h = frame.size.height;
  topSeparator_ = std::make_shared<VXHairlineView>(Rect(0, 0, w, 1));
  topSeparator_->setDisableOriginAdjustment(true);
  bottomSpeparator_ = std::make_shared<VXHairlineView>(Rect(0, h - 1, w, 1));
  addSubview(topSeparator_);
  addSubview(bottomSpeparator_);
  // Comes last because setSeparatorColor writes to both lines, which must exist by then.
  setSeparatorColor(sheet->tableCellSeparatorColor());
}

// An empty colour is stored and passed on to both lines like any other.
void VXCollectionViewSectionBackground::setSeparatorColor(
    std::optional<platform::graphics::Color> color) {
  separatorColor_ = color;
  topSeparator_->setBackgroundColor(color);
  bottomSpeparator_->setBackgroundColor(color);
}

void VXCollectionViewSectionBackground::applyLayoutAttributes(
    const CollectionViewLayoutAttributes& a) {
  CollectionReusableView::applyLayoutAttributes(a);
  // Views are made before they know their box: the lines follow its size.
  const Size s = a.frame.size;
  // Each line is 1 high and lies inside the box: a box 375 wide and 104 high gets its bottom line
  // at y = 103.
  const Rect top(0, 0, s.width, 1), bottom(0, s.height - 1, s.width, 1);
  // A frame is set only when it differs, so applying the same box again leaves the lines
  // untouched.
  if (topSeparator_->frame() != top)
    topSeparator_->setFrame(top);
  if (bottomSpeparator_->frame() != bottom)
    bottomSpeparator_->setFrame(bottom);
}

// Layout.

VXBackgroundBoxCollectionViewFlowLayout::VXBackgroundBoxCollectionViewFlowLayout() {
  setMinimumLineSpacing(0);
  setMinimumInteritemSpacing(0);
  setScrollDirection(platform::ui::CollectionViewScrollDirection::Vertical);
  // Registered under the same kind that the decoration attributes carry; with a different string
  // the list could not match a card to its view. The factory passes no frame, so the size arrives
  // through applyLayoutAttributes.
  registerDecorationView(VXCollectionViewSectionBackground::kind(),
                         [] { return std::make_shared<VXCollectionViewSectionBackground>(); });
}

std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout>
VXBackgroundBoxCollectionViewFlowLayout::init() {
  std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout> layout(
      new VXBackgroundBoxCollectionViewFlowLayout());
  // A style sheet without a minimum padding counts as 0. With a padding of 16 each section gets 8
  // above and 8 below, so neighbouring sections end up 16 apart.
  const double half = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(0) / 2;
  layout->setSectionInset(EdgeInsets{half, 0, half, 0});
  layout->setHeaderReferenceSize(Size{0, 0});
  return layout;
}

std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout>
VXBackgroundBoxCollectionViewFlowLayout::initWithCoder() {
  std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout> layout(
      new VXBackgroundBoxCollectionViewFlowLayout());
  layout->setSectionInset(EdgeInsets{50, 0, 5, 0});
  return layout;
}

// Rebuilds the section boxes after the base layout has run, since the item frames and the content
// width read below come from it. The vertical position is accumulated in y from section to
// section, so each box depends on the ones before it.
void VXBackgroundBoxCollectionViewFlowLayout::prepareLayout() {
  CollectionViewFlowLayout::prepareLayout();
  std::map<int, Rect> boxes;
  auto* cv = collectionView();
  // Without a collection view, or when scrolling horizontally, the boxes are emptied so that no
  // cards remain from an earlier pass.
  if (!cv || scrollDirection() != platform::ui::CollectionViewScrollDirection::Vertical) {
    sectionRects_ = std::move(boxes);
    return;
  }
  const EdgeInsets own = sectionInset();
  // The width uses the layout's own insets even where the delegate gives a section different ones;
  // the delegate's insets affect only the vertical position.
  const double width = collectionViewContentSize().width - own.left - own.right;
  auto delegate = delegateFlowLayout(*cv);
  // The base layout's items by section, in order.
  std::map<int, std::vector<Rect>> items;
  for (const auto& a : allAttributes())
    if (a.category == CollectionElementCategory::Cell)
      items[a.indexPath.section].push_back(a.frame);
  const double lineSpacing = std::floor(minimumLineSpacing());
  double y = 0;
  const int sections = cv->numberOfSections();
  for (int s = 0; s < sections; ++s) {
    std::optional<Size> header;
    // These stay empty without a delegate or when it gives no answer, and the layout's own header
    // size and insets then apply.
    std::optional<EdgeInsets> insets;
    if (delegate) {
      header = delegate->collectionViewLayoutReferenceSizeForHeaderInSection(*cv, *this, s);
      insets = delegate->collectionViewLayoutInsetForSectionAtIndex(*cv, *this, s);
    }
    const double headerHeight = header.value_or(headerReferenceSize()).height;
    const EdgeInsets in = insets.value_or(own);
    const double top = y + headerHeight + in.top;
    // Rows as the base layout placed them: items of one row share their vertical
    // centre. Counting room by hand would disagree with it on rounding.
    double height = 0;
    int rows = 0;
    // NAN never compares as greater, so the rows == 0 test below is what opens the first row.
    double rowCentre = NAN, rowHeight = 0;
    for (const Rect& f : items[s]) {
      const double centre = f.origin.y + f.size.height / 2;
      // A new centre closes the previous row. Rows 44.5 and 60 high with no line spacing add 0,
      // then 44, then 60 after the loop, giving a height of 104.
      if (rows == 0 || std::fabs(centre - rowCentre) > 1e-6) {
        height += std::floor(rowHeight);
        ++rows;
        rowCentre = centre;
        rowHeight = 0;
      }
      rowHeight = std::max(rowHeight, f.size.height);
    }
    // The last row has no successor to close it, so its height is added here. A section without
    // items adds 0.
    height += std::floor(rowHeight);
    // Gaps lie between rows only; without the test an empty section would subtract one.
    if (rows > 1)
      height += (rows - 1) * lineSpacing;
    boxes[s] = Rect(own.left, top, width, height);
    // The next section starts below this one's bottom inset and footer. From y = 0 with a header
    // of 10, insets of 4 and a height of 104, top is 14 and y becomes 122.
    y = top + height + in.bottom + footerReferenceSize().height;
  }
  sectionRects_ = std::move(boxes);
}

std::vector<CollectionViewLayoutAttributes>
VXBackgroundBoxCollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
  auto out = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
  for (auto& a : out)
    a.zIndex = 1;
  // The dereference relies on each section here being a key of sectionRects_, which is the map the
  // decoration query searches.
  for (const auto& [section, box] : sectionRects_)
    if (box.intersects(rect))
      out.push_back(*layoutAttributesForDecorationViewOfKindAtIndexPath(
          VXCollectionViewSectionBackground::kind(), IndexPath{section, 0}));
  return out;
}

std::optional<CollectionViewLayoutAttributes>
VXBackgroundBoxCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& p) const {
  // Must agree with the zIndex given in the rect query, or an item would change its depth
  // depending on how it was asked for.
  auto a = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(p);
  if (a)
    a->zIndex = 1;
  return a;
}

std::optional<CollectionViewLayoutAttributes>
VXBackgroundBoxCollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(
    const std::string& kind,
    const IndexPath& p) const {
  auto a = CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(kind, p);
  if (a)
    a->zIndex = 1;
  return a;
}

std::optional<CollectionViewLayoutAttributes>
VXBackgroundBoxCollectionViewFlowLayout::layoutAttributesForDecorationViewOfKindAtIndexPath(
    const std::string&,
    const IndexPath& p) const {
  // Only the section of the path matters: the returned path has item 0, as there is one card per
  // section.
  auto it = sectionRects_.find(p.section);
  if (it == sectionRects_.end())
    return std::nullopt;
  auto a = CollectionViewLayoutAttributes::forDecoration(VXCollectionViewSectionBackground::kind(),
                                                         IndexPath{p.section, 0});
  a.frame = it->second;
  a.zIndex = 0;
  return a;
}

// Parallax header.

VXParallaxCollectionViewHeader::VXParallaxCollectionViewHeader() {
  // Both constructors share this setup, so a header looks the same with or without a starting
  // frame.
  initializeUI();
}

VXParallaxCollectionViewHeader::VXParallaxCollectionViewHeader(const Rect& frame)
    : CollectionReusableView(frame) {
  initializeUI();
}

void VXParallaxCollectionViewHeader::initializeUI() {
  setBackgroundColor(platform::graphics::Color::clearColor());
  setUserInteractionEnabled(true);
  setOpaque(true);
}
