/*
 * Lists playlists or albums and reports the user's choice to a delegate. option_ decides the kind:
 * loadContent queries the library into content_, updateLabels words the title, and nameOf and idOf
 * read the matching fields, so a change of tab has to set option_ before it calls them. Table rows
 * are indexes into content_. Each row is returned at once with its fixed texts, and its totals
 * follow from a background queue by way of the main queue. A tap either finishes with the
 * collection or, in single-selection mode, pushes the song list.
 */
#include "src/voice/screens/vx_music_picker_view_controller.h"

#include <cstdio>

#include "platform/foundation/dispatch_queue.h"
#include "platform/media/media_query.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/voice/screens/vx_music_picker_cells.h"
#include "src/voice/screens/vx_music_picker_detail_view_controller.h"
#include "src/voice/screens/vx_music_screen_helpers.h"

namespace {

constexpr double kTabBarHeight = 49;
constexpr const char* kViewControllerDidAppear = "kNotifiyViewControllerDidAppear";

// Maps null to 0, so a caller that must tell "no id" from an id of 0 has to test for null itself,
// as isSelected does.
std::uint64_t idNumber(const platform::Value& value) {
  return value.isNull() ? 0 : value.unsignedLongLongValue();
}

// What a row shows once worked out.
struct RowCounts {
  std::int64_t totalSeconds = 0;
  std::size_t count = 0;
  std::shared_ptr<platform::MediaItemArtwork> artwork;
};

}  // namespace

VXMusicPickerViewController::VXMusicPickerViewController(std::uint64_t option,
                                                         platform::Value selectedId,
                                                         bool shuffleEnabled,
                                                         bool singleSelectionEnabled)
    : shuffleEnabled_(shuffleEnabled),
      singleSelectionEnabled_(singleSelectionEnabled),
      option_(option),
      selectedId_(std::move(selectedId)) {}

void VXMusicPickerViewController::loadView() {
  auto root = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 568));
  shuffleLabel = std::make_shared<platform::ui::Label>();
  shuffleEnabledSwitch =
      std::make_shared<platform::ui::Switch>(platform::graphics::Rect(0, 0, 51, 31));
  hairlineView = std::make_shared<VXHairlineView>();
  tableView = std::make_shared<platform::ui::TableView>();
  tabBar = std::make_shared<platform::ui::TabBar>();
  for (const auto& view : std::vector<std::shared_ptr<platform::ui::View>>{
           tableView, shuffleLabel, shuffleEnabledSwitch, hairlineView, tabBar})
    root->addSubview(view);
  setView(root);
}

void VXMusicPickerViewController::viewDidLoad() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  setEdgesForExtendedLayout(0);
  // A height of 0 removes the shuffle strip: viewDidLayoutSubviews hides its views and lets the
  // table start at the top.
  if (singleSelectionEnabled_)
    shuffleHeight_ = 0;
  // The switch starts from the constructor's value; later changes come back through
  // shuffleEnabledValueChanged.
  shuffleEnabledSwitch->setOn(shuffleEnabled_);
  std::weak_ptr<VXMusicPickerViewController> weak = sharedAs<VXMusicPickerViewController>();
  // The picker owns the switch and the switch keeps this closure, so a strong capture would form a
  // cycle and the picker would never be freed.
  shuffleEnabledSwitch->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->shuffleEnabledValueChanged();
      },
      platform::ui::kControlEventValueChanged);

  const auto grey = sheet->colorGreyDark().value_or(platform::graphics::Color::blackColor());
  // The option serves as the item's tag, but tabBarDidSelectItem recognises items by address, so
  // the bar must keep using the two objects made here.
  tabBarItemPlaylist = std::make_shared<platform::ui::TabBarItem>(
      vxMusicLocalized("Playlist", "A music playlist"), vxMusicImage("ic_music_playlist", grey),
      static_cast<int>(VXMusicPickerOptionPlaylist));
  tabBarItemAlbum = std::make_shared<platform::ui::TabBarItem>(
      vxMusicLocalized("Album", "A music album"), vxMusicImage("ic_music_album", grey),
      static_cast<int>(VXMusicPickerOptionAlbum));
  tabBar->setItems({tabBarItemPlaylist, tabBarItemAlbum});
  tabBar->setSelectedItem(option_ == VXMusicPickerOptionAlbum ? tabBarItemAlbum
                                                              : tabBarItemPlaylist);
  tabBar->setDelegate(weak);
  if (auto tint = sheet->tintColor())
    tabBar->setSelectedImageTintColor(*tint);

  const auto tint = sheet->tintColor().value_or(platform::graphics::Color::blackColor());
  // One image view is made here and lent to the row that isSelected picks out.
  accessoryCheckmark =
      std::make_shared<platform::ui::ImageView>(vxMusicImage("ic_checkmark", tint));
  tableView->registerCellFactory(
      VXMusicPickerTableViewCell::kReuseIdentifier,
      [](const std::string& id) { return std::make_shared<VXMusicPickerTableViewCell>(id); });
  tableView->setDataSource(weak);
  tableView->setDelegate(weak);

  auto dismiss = [weak](platform::ui::BarButtonItem&) {
    if (auto self = weak.lock())
      self->dismissMusicPicker();
  };
  // Presented, directly or inside a navigation controller, the picker gets a Done button at the
  // right; otherwise it gets a back arrow at the left. Both run dismissMusicPicker, which only
  // reports, so the delegate has to close the screen.
  if (presentingViewController() ||
      (navigationController() && navigationController()->presentingViewController())) {
    navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
        vxMusicLocalized("Done", "Done"), platform::ui::BarButtonItemStyle::Done, dismiss));
  } else {
    auto back = std::make_shared<platform::ui::BarButtonItem>(
        "", platform::ui::BarButtonItemStyle::Done, dismiss);
    back->image = vxMusicImage("ic_arrow_left", platform::graphics::Color::whiteColor());
    navigationItem()->setLeftBarButtonItem(back);
  }

  setStyleSheetFont(*shuffleLabel, sheet->fontH2());
  if (auto separator = sheet->tableCellSeparatorColor()) {
    tableView->setSeparatorColor(*separator);
    hairlineView->setHairlineColor(*separator);
  }
  tableView->setTableFooterView(std::make_shared<platform::ui::View>());
  view()->setBackgroundColor(sheet->bgColorMain());
  tableView->setBackgroundColor(sheet->bgColorMain());
  // Both calls read option_, which the constructor has set and the selected tab above reflects.
  updateLabels();
  loadContent();
}

void VXMusicPickerViewController::viewDidAppear(bool animated) {
  platform::ui::ViewController::viewDidAppear(animated);
  notifications::postNotificationName(kViewControllerDidAppear, platform::Value("music_selection"));
}

void VXMusicPickerViewController::viewDidLayoutSubviews() {
  const auto bounds = view()->bounds();
  const double w = bounds.size.width;
  // With a height of 0 the frames below would put the switch at y = -15.5 and the hairline at -1,
  // so the strip's views are hidden.
  shuffleLabel->setHidden(shuffleHeight_ == 0);
  shuffleEnabledSwitch->setHidden(shuffleHeight_ == 0);
  hairlineView->setHidden(shuffleHeight_ == 0);
  shuffleLabel->setFrame({15, 0, w - 90, shuffleHeight_});
  // With a strip of 44 the switch sits at y = (44 - 31) / 2 = 6.5 and ends at w - 66 + 51 = w -
  // 15. The label ends at 15 + w - 90 = w - 75, 9 before the switch.
  shuffleEnabledSwitch->setFrame({w - 66, (shuffleHeight_ - 31) / 2, 51, 31});
  hairlineView->setFrame({0, shuffleHeight_ - 1, w, 1});
  tabBar->setFrame({0, bounds.size.height - kTabBarHeight, w, kTabBarHeight});
  // The table takes what the strip and tab bar leave: of a height of 568, 568 - 49 - 44 = 475, or
  // 519 without the strip.
  tableView->setFrame({0, shuffleHeight_, w, bounds.size.height - kTabBarHeight - shuffleHeight_});
}

void VXMusicPickerViewController::updateLabels() {
  const std::string kind = option_ == VXMusicPickerOptionAlbum
                               ? vxMusicLocalized("Album", "A music album")
                               : vxMusicLocalized("Playlist", "A music playlist");
  const std::string title = vxMusicLocalized("Choose", "Choose") + " " + kind;
  setTitle(title);
  navigationItem()->title = title;
  shuffleLabel->setText(vxMusicLocalized("Shuffle", "Shuffe") + " " + kind);
}

// Replaces content_ with the local music grouped by option_. Row numbers from before the call no
// longer fit, so a table already showing rows must be reloaded afterwards.
void VXMusicPickerViewController::loadContent() {
  platform::MediaQuery query(
      {platform::MediaPropertyPredicate::predicateWithValue(
           platform::Value(false), platform::kMPMediaItemPropertyIsCloudItem),
       platform::MediaPropertyPredicate::predicateWithValue(
           platform::Value(static_cast<std::int64_t>(platform::kMPMediaTypeMusic)),
           platform::kMPMediaItemPropertyMediaType)});
  query.setGroupingType(option_ == VXMusicPickerOptionAlbum ? platform::MediaGrouping::kAlbum
                                                            : platform::MediaGrouping::kPlaylist);
  content_ = query.collections();
}

void VXMusicPickerViewController::tabBarDidSelectItem(platform::ui::TabBar&,
                                                      platform::ui::TabBarItem& item) {
  // Set first, because loadContent and updateLabels read it. The reload comes last, when content_
  // holds the new kind.
  option_ = &item == tabBarItemAlbum.get() ? VXMusicPickerOptionAlbum : VXMusicPickerOptionPlaylist;
  loadContent();
  updateLabels();
  tableView->reloadData();
}

// Reports the state as it stands. Without an earlier pick musicCollection_ is null and selectedId_
// is still the id given to the constructor; in single-selection mode the collection is always
// null.
void VXMusicPickerViewController::dismissMusicPicker() {
  if (auto d = delegate())
    d->musicPickerDidFinishWithMusicCollection(*this, musicCollection_, selectedId_, option_,
                                               shuffleEnabled_);
}

void VXMusicPickerViewController::shuffleEnabledValueChanged() {
  shuffleEnabled_ = shuffleEnabledSwitch->isOn();
}

// An album is named by its representative item, a playlist by itself. A collection without such an
// item, or one that is not a playlist, gives an empty name.
std::string VXMusicPickerViewController::nameOf(
    const platform::MediaItemCollection& collection) const {
  if (option_ == VXMusicPickerOptionAlbum)
    return collection.representativeItem() ? collection.representativeItem()->albumTitle() : "";
  if (auto playlist = dynamic_cast<const platform::MediaPlaylist*>(&collection))
    return playlist->name();
  return "";
}

// Follows the same choice as nameOf, but returns a null value where there is no id, which
// isSelected treats as no match.
platform::Value VXMusicPickerViewController::idOf(
    const platform::MediaItemCollection& collection) const {
  if (option_ == VXMusicPickerOptionAlbum)
    return collection.representativeItem()
               ? platform::Value(collection.representativeItem()->albumPersistentID())
               : platform::Value();
  if (auto playlist = dynamic_cast<const platform::MediaPlaylist*>(&collection))
    return platform::Value(playlist->persistentID());
  return {};
}

bool VXMusicPickerViewController::isSelected(
    const platform::MediaItemCollection& collection) const {
  const auto id = idOf(collection);
  // Without the null tests a missing id and a missing selection would both become 0 and mark the
  // row as selected.
  return !selectedId_.isNull() && !id.isNull() && idNumber(id) == idNumber(selectedId_);
}

int VXMusicPickerViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return static_cast<int>(content_.size());
}

std::optional<double> VXMusicPickerViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const platform::ui::IndexPath&) {
  return VXMusicPickerTableViewCell::kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell>
VXMusicPickerViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                            const platform::ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXMusicPickerTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXMusicPickerTableViewCell::kReuseIdentifier));
  // A row outside content_ gets the cell back without texts and starts no worker.
  if (!cell || path.row < 0 || static_cast<std::size_t>(path.row) >= content_.size())
    return cell;
  const auto collection = content_[static_cast<std::size_t>(path.row)];
  // Worked out here on the calling thread because nameOf reads option_, which a tap on a tab can
  // change while the worker runs.
  const std::string name = nameOf(*collection);
  // Each branch sets both the accessory view and the type, since a reused cell may still carry
  // either from another row.
  if (singleSelectionEnabled_) {
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(platform::ui::TableViewCellAccessoryType::DisclosureIndicator);
  } else {
    cell->setAccessoryType(platform::ui::TableViewCellAccessoryType::None);
    cell->setAccessoryView(isSelected(*collection) ? accessoryCheckmark : nullptr);
  }
  cell->songsDescriptionLabel->setText(vxMusicLocalized("songs", "songs"));
  cell->durationDescriptionLabel->setText(vxMusicLocalized("min", "min"));

  // The items are copied for the worker; it touches nothing of the picker.
  auto items = collection->items();
  // Weak, so that a worker still running does not keep the table of a closed picker alive.
  std::weak_ptr<platform::ui::TableView> weakTable = tableView;
  platform::DispatchQueue::global()->async([items, weakTable, path, name] {
    RowCounts counts;
    counts.count = items.size();
    for (const auto& item : items) {
      // Items that are not music add no time and lend no artwork.
      if (item->mediaType() != platform::kMPMediaTypeMusic)
        continue;
      // Fractions of a second are dropped item by item: two items of 1900 add 1 each and give 2,
      // not 3.
      counts.totalSeconds += item->playbackDuration() / 1000;
      if (!counts.artwork)
        counts.artwork = item->artwork();
    }
    // Views are touched only in this inner block, on the main queue; the table is locked here and
    // not in the worker.
    platform::DispatchQueue::main()->async([counts, weakTable, path, name] {
      auto table = weakTable.lock();
      if (!table)
        return;
      // Only the cell that shows the row now; a row out of view is worked out again later.
      auto shown =
          std::dynamic_pointer_cast<VXMusicPickerTableViewCell>(table->cellForRowAtIndexPath(path));
      if (!shown)
        return;
      char minutes[32];
      // Rounds to whole minutes: 200 seconds are 3.33 and show "3", 230 are 3.83 and show "4", and
      // 29 show "0". Seconds in 64 bits divided by 60 have at most 18 digits, so 32 bytes are
      // enough.
      std::snprintf(minutes, sizeof minutes, "%0.f",
                    static_cast<double>(counts.totalSeconds) / 60.0);
      shown->nameLabel->setText(name);
      shown->durationLabel->setText(minutes);
      shown->songsCountLabel->setText(std::to_string(counts.count));
      const auto size = shown->coverImageView->frame().size;
      std::shared_ptr<platform::graphics::Image> cover;
      // A cover view that has not been laid out yet has no width; 64 by 64 is asked for then.
      // Missing artwork and artwork without an image both lead to the default picture.
      if (counts.artwork)
        cover =
            counts.artwork->imageWithSize(size.width > 0 ? size : platform::graphics::Size{64, 64});
      shown->coverImageView->setImage(cover ? cover : vxMusicPlainImage("img_music_default"));
      // The texts arrive after the cell was handed out, so it is asked to lay itself out again.
      shown->setNeedsLayout();
    });
  });
  return cell;
}

void VXMusicPickerViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= content_.size())
    return;
  const auto collection = content_[static_cast<std::size_t>(path.row)];
  if (singleSelectionEnabled_) {
    std::string duration;
    // The minutes are read back from the visible cell and not computed again. They stay empty if
    // the row has no cell.
    if (auto cell = std::dynamic_pointer_cast<VXMusicPickerTableViewCell>(
            table.cellForRowAtIndexPath(path)))
      duration = cell->durationLabel->text();
    auto detail = std::make_shared<VXMusicPickerDetailViewController>(
        collection, sharedAs<VXMusicPickerViewController>(), option_, selectedId_, duration);
    // Without a navigation controller nothing is pushed and the new screen is released on return.
    if (auto nav = navigationController())
      nav->pushViewController(detail, true);
    return;
  }
  // Stored before the report, so that the delegate finds the new choice in the picker's getters
  // too, and a later dismissMusicPicker repeats it.
  musicCollection_ = collection;
  selectedId_ = idOf(*collection);
  if (auto d = delegate())
    d->musicPickerDidFinishWithMusicCollection(*this, musicCollection_, selectedId_, option_,
                                               shuffleEnabled_);
}
