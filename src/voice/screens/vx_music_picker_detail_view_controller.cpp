/*
 * Shows the songs of one collection and passes the tapped one on. The constructor filters the
 * songs and picks the cover, so both are settled before a view exists; loadView then builds the
 * views, viewDidLoad fills the header and connects the table, and viewDidLayoutSubviews places
 * them. Table rows are indexes into songItems_. A tap goes through the parent picker to the
 * parent's delegate, while scrolling only moves the ends of the header's hairline.
 */
#include "src/voice/screens/vx_music_picker_detail_view_controller.h"

#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/voice/screens/vx_music_picker_cells.h"
#include "src/voice/screens/vx_music_picker_view_controller.h"
#include "src/voice/screens/vx_music_screen_helpers.h"

namespace {
// Cover of 70 with 12 above and below: 12 + 70 + 12 = 94. The table starts at this height.
constexpr double kInfoHeight = 94;
}  // namespace

VXMusicPickerDetailViewController::VXMusicPickerDetailViewController(
    std::shared_ptr<platform::MediaItemCollection> collection,
    const std::shared_ptr<VXMusicPickerViewController>& parent,
    std::uint64_t option,
    platform::Value selectedSongId,
    std::string collectionDuration)
    : selectedSongId_(std::move(selectedSongId)),
      option_(option),
      collectionDuration_(std::move(collectionDuration)),
      collection_(std::move(collection)),
      parent_(parent) {
  // The parameter has been moved from by now, so the member is read. A null collection leaves the
  // song list empty and collectionImage_ null.
  if (collection_)
    validateCollection(*collection_);
}

// Rebuilds songItems_ without cloud items, in the collection's order. From songs A, B (cloud), C
// the list becomes A, C, and rows 0 and 1 stand for them.
void VXMusicPickerDetailViewController::validateCollection(
    const platform::MediaItemCollection& collection) {
  songItems_.clear();
  for (const auto& item : collection.items()) {
    if (item->isCloudItem())
      continue;
    songItems_.push_back(item);
    // Searches only until a cover is found; artwork that gives no image leaves the search open for
    // the next local song.
    if (!collectionImage_ && item->artwork())
      collectionImage_ = item->artwork()->imageWithSize({70, 70});
  }
  // Has to follow the loop, since a default set earlier would stop the search for artwork.
  if (!collectionImage_)
    collectionImage_ = vxMusicPlainImage("img_music_default");
}

void VXMusicPickerDetailViewController::loadView() {
  auto root = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 568));
  infoView = std::make_shared<platform::ui::View>();
  coverImageView = std::make_shared<platform::ui::ImageView>();
  collectionTitleLabel = std::make_shared<platform::ui::Label>();
  collectionArtistLabel = std::make_shared<platform::ui::Label>();
  collectionInfoLabel = std::make_shared<platform::ui::Label>();
  infoHairlineView = std::make_shared<VXHairlineView>();
  for (const auto& view : std::vector<std::shared_ptr<platform::ui::View>>{
           coverImageView, collectionTitleLabel, collectionArtistLabel, collectionInfoLabel,
           infoHairlineView})
    infoView->addSubview(view);
  tableView = std::make_shared<platform::ui::TableView>();
  root->addSubview(tableView);
  root->addSubview(infoView);
  setView(root);
}

void VXMusicPickerDetailViewController::viewDidLoad() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  setEdgesForExtendedLayout(0);
  setStyleSheetFont(*collectionTitleLabel, sheet->tableCellLabelFont());
  setStyleSheetFont(*collectionInfoLabel, sheet->tableCellSublineFont());
  setStyleSheetFont(*collectionArtistLabel, sheet->tableCellSublineFont());
  infoView->setBackgroundColor(sheet->tableBgColor());
  tableView->setBackgroundColor(sheet->tableBgColor());
  tableView->setSeparatorInset(platform::graphics::EdgeInsets{0, 12, 0, 12});
  if (auto separator = sheet->tableCellSeparatorColor()) {
    tableView->setSeparatorColor(*separator);
    infoHairlineView->setHairlineColor(*separator);
  }

  coverImageView->setImage(collectionImage_);
  // Null without a collection, in which case the album texts below become empty.
  auto first = collection_ ? collection_->representativeItem() : nullptr;
  if (option_ == VXMusicPickerOptionAlbum) {
    collectionTitleLabel->setText(first ? first->albumTitle() : "");
    collectionArtistLabel->setText(first ? first->albumArtist() : "");
  } else {
    auto playlist = std::dynamic_pointer_cast<platform::MediaPlaylist>(collection_);
    collectionTitleLabel->setText(playlist ? playlist->name() : "");
    collectionArtistLabel->setText("");
  }
  // The count covers local songs only, while the minutes are the text handed over by the picker:
  // 12 songs and "47" give "12 songs, 47 min" with the English words.
  collectionInfoLabel->setText(std::to_string(songItems_.size()) + " " +
                               vxMusicLocalized("songs", "songs") + ", " + collectionDuration_ +
                               " " + vxMusicLocalized("min", "min"));
  setTitle(collectionTitleLabel->text());
  if (auto parent = parent_.lock())
    parent->setTitle("");

  std::weak_ptr<VXMusicPickerDetailViewController> weak =
      sharedAs<VXMusicPickerDetailViewController>();
  // Registered before the data source is set, so that the table is not asked for a cell under an
  // identifier it does not know.
  tableView->registerCellFactory(
      VXMusicPickerDetailTableViewCell::kReuseIdentifier,
      [](const std::string& id) { return std::make_shared<VXMusicPickerDetailTableViewCell>(id); });
  tableView->setDataSource(weak);
  tableView->setDelegate(weak);
}

void VXMusicPickerDetailViewController::viewDidLayoutSubviews() {
  const auto bounds = view()->bounds();
  const double w = bounds.size.width;
  infoView->setFrame({0, 0, w, kInfoHeight});
  coverImageView->setFrame({12, 12, 70, 70});
  // Texts start at 12 + 70 + 12 = 94 and are w - 106 wide, which leaves 12 at the right: for w =
  // 320 they run from 94 to 308.
  collectionTitleLabel->setFrame({94, 14, w - 106, 22});
  collectionArtistLabel->setFrame({94, 38, w - 106, 18});
  collectionInfoLabel->setFrame({94, 60, w - 106, 18});
  infoHairlineView->setFrame({hairlineInset_, kInfoHeight - 1, w - 2 * hairlineInset_, 1});
  tableView->setFrame({0, kInfoHeight, w, bounds.size.height - kInfoHeight});
}

int VXMusicPickerDetailViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                      int) {
  return static_cast<int>(songItems_.size());
}

std::shared_ptr<platform::ui::TableViewCell>
VXMusicPickerDetailViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXMusicPickerDetailTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXMusicPickerDetailTableViewCell::kReuseIdentifier));
  // A row outside songItems_ gets the cell back unfilled; a cell of another type has become null
  // through the cast.
  if (!cell || path.row < 0 || static_cast<std::size_t>(path.row) >= songItems_.size())
    return cell;
  const auto& song = songItems_[static_cast<std::size_t>(path.row)];
  // Numbers follow the filtered list from 1, so skipped cloud songs leave no gaps.
  cell->songNumberLabel->setText(std::to_string(path.row + 1));
  cell->songTitleLabel->setText(song->title());
  cell->songDurationLabel->setText(
      durationFormatter_
          .stringForObjectValue(
              platform::Value(static_cast<std::int64_t>(song->playbackDuration() / 1000)))
          .value_or(""));
  // The null test comes first, so that without a chosen song no id is read or compared.
  const bool selected =
      !selectedSongId_.isNull() && selectedSongId_.unsignedLongLongValue() == song->persistentID();
  // Set for both outcomes because cells are reused; the table is told as well, so that its own
  // selection agrees with the cell.
  cell->setSelected(selected, false);
  if (selected)
    table.selectRowAtIndexPath(path, false, platform::ui::TableViewScrollPosition::None);
  return cell;
}

void VXMusicPickerDetailViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= songItems_.size())
    return;
  // The picker is held weakly. If it or its delegate is gone, the tap has no further effect.
  auto parent = parent_.lock();
  if (!parent)
    return;
  if (auto delegate = parent->delegate())
    delegate->musicPickerDidFinishWithMediaItem(*parent,
                                                songItems_[static_cast<std::size_t>(path.row)]);
}

void VXMusicPickerDetailViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  const double target = scrollView.contentOffset().y > 0 ? 0 : 12;
  // Scroll events come in quick succession; only a change between 12 and 0 may start an animation.
  // Exact comparison works because these two values are the only ones ever stored.
  if (hairlineInset_ == target)
    return;
  hairlineInset_ = target;
  std::weak_ptr<VXMusicPickerDetailViewController> weak =
      sharedAs<VXMusicPickerDetailViewController>();
  // Running the layout inside the block animates the hairline's new frame; with unchanged bounds
  // the other frames come out the same.
  platform::ui::View::animateWithDuration(0.15, [weak] {
    if (auto self = weak.lock())
      self->viewDidLayoutSubviews();
  });
}
