/*
 * Serves a two-item collection row that folds to one item and back. attach() builds the picture
 * pairs and both items, and the data source methods then serve items_ as it stands. A tap while
 * closed runs expand(), which moves the name item into hiddenItems_; a picture picked while open
 * stores the feeling in the share parameter and puts that item back under its new name. While the
 * row closes, animations are off for the whole application and touches are off for the row, until
 * the batch's completion turns both on again.
 */
#include "src/sharing/screens/vx_share_feeling_row.h"

#include <algorithm>
#include <utility>

#include "platform/graphics/text.h"
#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/screens/vx_share_cells.h"
#include "src/sharing/screens/vx_share_screen_parts.h"
#include "src/sharing/social/vxs_text.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::View;

namespace {

// Width of the picture item while closed. The name item takes the rest, so a row 320 wide splits
// into 60 and 260.
constexpr double kFeelingOptionWidth = 60;

}  // namespace

std::int32_t VXShareFeelingRow::feelingForIndex(long index) {
  // The limits here and in indexForFeeling() are written out for five entries, while attach()
  // walks the whole table: a table of another length needs both changed.
  if (index < 0 || index > 4)
    return 0;
  return kShareFeelings[index].value;
}

long VXShareFeelingRow::indexForFeeling(std::int32_t feeling) {
  for (long i = 0; i < 5; ++i)
    if (kShareFeelings[i].value == feeling)
      return i;
  return -1;
}

std::optional<std::string> VXShareFeelingRow::feelingNameForIndex(std::int32_t feeling) {
  // Zero is answered before the lookup, so that "nothing chosen" gives an empty name and stays
  // distinct from an unknown value.
  if (feeling == 0)
    return std::string();
  const long index = indexForFeeling(feeling);
  if (index < 0)
    return std::nullopt;
  return vxsLocalized(kShareFeelings[index].name);
}

VXShareFeelingRow::VXShareFeelingRow(std::weak_ptr<VXShareControllerBase> controller)
    : controller_(std::move(controller)) {}

VXShareFeelingRow::~VXShareFeelingRow() {
  // A closing cut short by the screen's end must not leave the whole app without animations.
  restoreAnimations();
}

void VXShareFeelingRow::restoreAnimations() {
  // Acts only when this row did the switching, so a repeated call, or the destructor after a
  // finished closing, does not turn on animations that other code switched off.
  if (animationsSwitchedOff_) {
    animationsSwitchedOff_ = false;
    View::setAnimationsEnabled(true);
  }
}

void VXShareFeelingRow::attach(const std::shared_ptr<CollectionView>& row) {
  row_ = row;
  expanded_ = false;
  if (row) {
    auto self = sharedAs<VXShareFeelingRow>();
    row->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
    row->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(
        std::static_pointer_cast<platform::ui::CollectionViewDelegateFlowLayout>(self)));
    row->setScrollEnabled(true);
    row->setUserInteractionEnabled(true);
    row->setContentInset({0, 0, 0, 0});
  }
  images_.clear();
  for (const auto& entry : kShareFeelings) {
    const std::string name = "ic_feeling_" + std::to_string(entry.value);
    VXExpandCollectionViewCell::ImagePair pair;
    // Value 3 looks up ic_feeling_3 and ic_feeling_3_multi. A missing image leaves a null in its
    // place, so positions in images_ keep matching the display indexes.
    for (const std::string& n : {name, name + "_multi"}) {
      auto image = platform::graphics::Image::imageNamed(n);
      pair.push_back(image ? resizedImageWithSize(*image, Size{35, 35}) : nullptr);
    }
    images_.push_back(pair);
  }
  auto controller = controller_.lock();
  const auto feeling = controller ? controller->shareParameter()->feeling : 0;
  // The pictures must be item 0 and the name item 1: the closed sizes, expand() and the closing go
  // by these positions.
  items_ = {Item{true, {}}, Item{false, feelingNameForIndex(feeling).value_or("")}};
}

int VXShareFeelingRow::collectionViewNumberOfItemsInSection(CollectionView&, int) {
  return static_cast<int>(items_.size());
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXShareFeelingRow::collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                        const IndexPath& path) {
  auto controller = controller_.lock();
  const auto feeling = controller ? controller->shareParameter()->feeling : 0;
  const size_t item = static_cast<size_t>(path.item());
  if (item < items_.size() && items_[item].images) {
    auto cell = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath("VXExpandCollectionViewCell",
                                                                path));
    if (!cell)
      return nullptr;
    cell->setDelegate(std::static_pointer_cast<VXExpandCollectionViewCellDelegate>(
        sharedAs<VXShareFeelingRow>()));
    cell->setSeperatorColor(std::nullopt);
    cell->setImages(images_, indexForFeeling(feeling));
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<VXFeelingCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath("VXFeelingCollectionViewCell", path));
  if (!cell)
    return nullptr;
  cell->titleLabel->setTextAlignment(platform::graphics::TextAlignment::Left);
  cell->titleLabel->setText(vxsLocalized("Feeling"));
  cell->valueLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
  cell->valueLabel->setText(item < items_.size() ? items_[item].name : std::string());
  if (auto s = shareSheet()) {
    setStyleSheetFont(*cell->titleLabel, s->fontH2());
    setStyleSheetFont(*cell->valueLabel, s->fontH2());
    if (auto grey = s->fontColorGrey())
      cell->valueLabel->setTextColor(*grey);
  }
  cell->contentView()->setFrame(cell->bounds());
  return cell;
}

std::optional<Size> VXShareFeelingRow::collectionViewLayoutSizeForItemAtIndexPath(
    CollectionView& view,
    platform::ui::CollectionViewLayout&,
    const IndexPath& path) {
  const double width = view.bounds().width();
  // expanded_ changes before each batch update starts, so sizes asked for during the update
  // already fit the new state.
  if (expanded_)
    return Size{width, kShareFeelingRowHeight};
  return path.item() == 0
             ? Size{kFeelingOptionWidth, kShareFeelingRowHeight}
             : Size{std::max(0.0, width - kFeelingOptionWidth), kShareFeelingRowHeight};
}

void VXShareFeelingRow::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath&) {
  // While open, picks arrive through collectionViewCellDidSelectPosition() instead.
  if (!expanded_)
    expand();
}

void VXShareFeelingRow::expand() {
  auto row = row_.lock();
  if (!row || items_.size() < 2)
    return;
  expanded_ = true;
  (void)row->performBatchUpdates(
      [&] {
        // The name item is saved under its index before the erase. Items and row change in the
        // same batch, because the count served must drop from 2 to 1 along with the deletion the
        // row is told of.
        hiddenItems_ = {{1, items_[1]}};
        items_.erase(items_.begin() + 1);
        (void)row->deleteItemsAtIndexPaths({IndexPath::forItem(1, 0)});
      },
      nullptr);
}

void VXShareFeelingRow::collectionViewCellDidSelectPosition(VXExpandCollectionViewCell&,
                                                            long position) {
  auto controller = controller_.lock();
  auto row = row_.lock();
  if (!expanded_) {
    // The closed option cell forwards a tap on its one picture: the row opens.
    expand();
    return;
  }
  if (!controller || !row)
    return;
  // A position outside 0-4 stores 0, which closes the row with an empty name.
  controller->shareParameter()->feeling = feelingForIndex(position);
  View::setAnimationsEnabled(false);
  animationsSwitchedOff_ = true;
  row->setUserInteractionEnabled(false);
  expanded_ = false;
  std::weak_ptr<VXShareFeelingRow> weak = sharedAs<VXShareFeelingRow>();
  const auto name = feelingNameForIndex(controller->shareParameter()->feeling).value_or("");
  (void)row->performBatchUpdates(
      [&] {
        std::vector<IndexPath> inserted;
        for (const auto& [index, item] : hiddenItems_) {
          // With one item left and the hidden index 1, this is min(1, 1) = 1, an insertion at the
          // end. The map yields its indexes in ascending order, so an insertion does not shift the
          // ones made before it.
          const auto at = std::min<size_t>(static_cast<size_t>(index), items_.size());
          items_.insert(items_.begin() + static_cast<long>(at), item);
          inserted.push_back(IndexPath::forItem(static_cast<int>(at), 0));
        }
        // The hidden copy still carries the name from before the pick.
        if (items_.size() > 1)
          items_[1].name = name;
        (void)row->insertItemsAtIndexPaths(inserted);
      },
      [weak](bool) {
        // If this object is gone, its destructor has already given the animations back.
        auto self = weak.lock();
        if (!self)
          return;
        self->hiddenItems_.clear();
        self->restoreAnimations();
        if (auto shown = self->row_.lock()) {
          shown->setUserInteractionEnabled(true);
          // The name item shows the new feeling.
          shown->reloadData();
        }
      });
}
