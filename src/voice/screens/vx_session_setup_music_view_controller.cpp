/*
 * Shows a two-section table for choosing what plays during a session, and turns taps into
 * settings, player calls and navigation. Rows take their text from the settings, the music module
 * and the story-run service when a cell is built, so a changed choice shows only after a row
 * reload. A tap either applies its choice at once and closes the screen, or pushes a further
 * screen: the pickers report back through the delegate methods, a story run through a
 * notification. A stored collection and a story run exclude each other, so choosing one sets off
 * the clearing of the other.
 */
#include "src/voice/screens/vx_session_setup_music_view_controller.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_session_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/voice/screens/vx_music_screen_helpers.h"
#include "src/voice/screens/vx_music_screen_services.h"
#include "src/voice/vx_music_player_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

namespace {

// The session set-up rows' measures.
constexpr double kSetupRowHeightTall = 60.0;
constexpr double kSetupRowHeightShort = 50.0;
constexpr double kSetupCircleSize = 36.0;
constexpr double kSetupIconSize = 18.0;

// The values are row indexes in section 0 and also indexes into kRows, so both lists must keep the
// same order. The story run has to stay last, because a running session hides it by reporting
// three rows instead of four.
enum SetupRow { kRowNoMusic = 0, kRowPlaylist = 1, kRowNowPlaying = 2, kRowStoryRun = 3 };

struct RowText {
  const char* title;
  const char* icon;
};

constexpr RowText kRows[] = {
    {"No Music", "ic_music_none"},
    {"Select Playlist/Album", "ic_music_playlist"},
    {"Now Playing", "ic_music"},
    {"Story Running", "ic_storyrunning"},
};
constexpr RowText kPowerSongRow{"Powersong", "ic_music_powersong"};

// Works byte by byte. The lambda takes unsigned char because std::toupper is undefined for
// negative values other than EOF, which a signed char can hold for non-ASCII text.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::shared_ptr<VXMusicPlayerModule> musicModule() {
  return VXMusicPlayerModule::sharedModule();
}

}  // namespace

VXSessionSetupMusicCell::VXSessionSetupMusicCell(const std::string& reuseIdentifier)
    : platform::ui::TableViewCell(platform::ui::TableViewCellStyle::Default, reuseIdentifier) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  iconImageView = std::make_shared<platform::ui::ImageView>();
  titleLabel = std::make_shared<platform::ui::Label>();
  descriptionLabel = std::make_shared<platform::ui::Label>();
  setStyleSheetFont(*titleLabel, sheet->fontH2());
  setStyleSheetFont(*descriptionLabel, sheet->fontSubline());
  for (const auto& view : std::vector<std::shared_ptr<platform::ui::View>>{
           iconImageView, titleLabel, descriptionLabel})
    contentView()->addSubview(view);
}

// The icon is centred vertically and the two labels sit around the middle line. In a row of 60
// with a content width of 320, the icon starts at y 12, the text starts at x 60 with width 252,
// the title covers y 11 to 31 and the description 31 to 48.
void VXSessionSetupMusicCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const auto bounds = contentView()->bounds();
  const double h = bounds.size.height;
  iconImageView->setFrame({12, (h - kSetupCircleSize) / 2, kSetupCircleSize, kSetupCircleSize});
  const double x = 12 + kSetupCircleSize + 12;
  const double w = std::max(0.0, bounds.size.width - x - 8);
  titleLabel->setFrame({x, h / 2 - 19, w, 20});
  descriptionLabel->setFrame({x, h / 2 + 1, w, 17});
}

VXSessionSetupMusicViewController::VXSessionSetupMusicViewController() = default;

VXSessionSetupMusicViewController::~VXSessionSetupMusicViewController() = default;

void VXSessionSetupMusicViewController::loadView() {
  auto root = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 568));
  table_ = std::make_shared<platform::ui::TableView>();
  root->addSubview(table_);
  setView(root);
}

// The right bar button has to be set before the view loads, because viewDidLoad picks the title
// from it once, while the row count asks again on each call.
bool VXSessionSetupMusicViewController::isModal() {
  return navigationItem()->rightBarButtonItem() != nullptr;
}

bool VXSessionSetupMusicViewController::showsRunningSessionChoice() {
  auto session = VXSessionModule::sharedModule();
  return isModal() && session && session->sessionIsActive();
}

void VXSessionSetupMusicViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("music_selection"));
  auto sheet = VXStyleSheet::globalStyleSheet();
  const std::string title = showsRunningSessionChoice() ? vxMusicLocalized("Music", "Music")
                                                        : vxMusicLocalized("Music & Story Running",
                                                                           "Music & Story Running");
  setTitle(title);
  navigationItem()->title = title;
  // With scrolling off, the rows must fit the view. Four rows, the section header and the power
  // song row take 4 x 60 + 51 + 60 = 351 with tall rows and 301 with short ones, so check this
  // again when adding a row.
  table_->setScrollEnabled(false);
  view()->setBackgroundColor(sheet->bgColorMain());
  table_->setBackgroundColor(sheet->bgColorMain());
  if (auto separator = sheet->tableCellSeparatorColor())
    table_->setSeparatorColor(*separator);
  table_->setTableFooterView(std::make_shared<platform::ui::View>());
  table_->registerCellFactory(VXSessionSetupMusicCell::kReuseIdentifier, [](const std::string& id) {
    return std::make_shared<VXSessionSetupMusicCell>(id);
  });
  std::weak_ptr<VXSessionSetupMusicViewController> weak =
      sharedAs<VXSessionSetupMusicViewController>();
  table_->setDataSource(weak);
  table_->setDelegate(weak);
  registerNotifications();
}

void VXSessionSetupMusicViewController::viewDidLayoutSubviews() {
  table_->setFrame(view()->bounds());
}

// Clearing the list first leaves it with one token however often this runs. The handler holds a
// weak pointer, so the registration does not keep the controller alive.
void VXSessionSetupMusicViewController::registerNotifications() {
  tokens_.clear();
  std::weak_ptr<VXSessionSetupMusicViewController> weak =
      sharedAs<VXSessionSetupMusicViewController>();
  tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionStartParameterStoryRunSelected, nullptr,
      [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
          self->notifyStoryRunSelected(n);
      }));
}

void VXSessionSetupMusicViewController::notifyStoryRunSelected(const platform::Notification& n) {
  // clearStoryRunChoice posts this same notification without a user object. Returning here keeps
  // that from removing the collection or the now-playing flag that was just stored, and from
  // popping the screen a second time.
  if (notifications::userObject(n).isNull())
    return;
  auto store = VXSettings::settings();
  store->remove(settings::collectionType);
  store->remove(settings::selectedCollectionId);
  store->set(settings::nowPlayingSelected, false);
  std::weak_ptr<VXSessionSetupMusicViewController> weak =
      sharedAs<VXSessionSetupMusicViewController>();
  // Posted so the pop runs in a later turn of the main loop and not in the middle of the
  // notification's delivery. The controller may be gone by then, hence the weak pointer.
  platform::RunLoop::main().post([weak] {
    if (auto self = weak.lock())
      if (auto nav = self->navigationController())
        nav->popToRootViewControllerAnimated(true);
  });
}

int VXSessionSetupMusicViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                      int section) {
  if (section == 1)
    return 1;
  return showsRunningSessionChoice() ? 3 : 4;
}

std::optional<double> VXSessionSetupMusicViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const platform::ui::IndexPath&) {
  return platform::ui::Screen::mainScreen().bounds().size.height >= 568 ? kSetupRowHeightTall
                                                                        : kSetupRowHeightShort;
}

std::optional<double> VXSessionSetupMusicViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return section == 0 ? 0.0 : 51.0;
}

std::shared_ptr<platform::ui::View>
VXSessionSetupMusicViewController::tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                   int section) {
  if (section == 0)
    return nullptr;
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double width = platform::ui::Screen::mainScreen().bounds().size.width;
  auto header = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, width, 51));
  header->setBackgroundColor(platform::graphics::Color::clearColor());
  auto label = std::make_shared<platform::ui::Label>();
  setStyleSheetFont(*label, sheet->tableHeaderFont());
  // The letter only serves to measure one line in the header font; the real text follows once the
  // height is known.
  label->setText("C");
  label->sizeToFit();
  const double height = label->frame().size.height + 7;
  label->setText(upper(vxMusicLocalized("Select Powersong", "Select Powersong")));
  // Places the label 5 above the header's bottom edge. A measured line of 20 gives a height of 27
  // and y = 51 - 5 - 27 = 19, so it ends at 46. The 51 has to match the height reported for this
  // section.
  label->setFrame({15, 51 - 5 - height, width - 30, height});
  header->addSubview(label);
  return header;
}

std::shared_ptr<platform::ui::TableViewCell>
VXSessionSetupMusicViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXSessionSetupMusicCell>(
      table.dequeueReusableCellWithIdentifier(VXSessionSetupMusicCell::kReuseIdentifier));
  if (!cell)
    return cell;
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto store = VXSettings::settings();
  auto music = musicModule();
  const RowText& row = path.section == 1 ? kPowerSongRow : kRows[std::clamp(path.row, 0, 3)];
  cell->titleLabel->setText(vxMusicLocalized(row.title, row.title));
  std::string description;
  // Cells are reused, so accessory and inset are set back to their usual values here before the
  // branches change them for single rows.
  cell->setAccessoryType(platform::ui::TableViewCellAccessoryType::DisclosureIndicator);
  cell->setSeparatorInset(platform::graphics::EdgeInsets{0, 15, 0, 0});
  if (path.section == 1) {
    description =
        vxMusicLocalized("Select Powersong for extra-boost", "Select Powersong for extra-boost");
    const auto id = store->get(settings::powerSongId);
    if (!id.isNull()) {
      auto song = music ? music->mediaItemForPersistentIdValue(id) : nullptr;
      if (song)
        description = song->artist() + " - " + song->title();
      else
        store->remove(settings::powerSongId);  // gone from the library: ask again
    }
    cell->setSeparatorInset(platform::graphics::EdgeInsets{0, 320, 0, 0});
  } else if (path.row == kRowPlaylist) {
    description =
        vxMusicLocalized("Select music for your activity", "Select music for your activity");
    const auto id = store->get(settings::selectedCollectionId);
    if (!id.isNull() && music) {
      // The stored type decides which lookup the id goes to, and a type other than album is
      // treated as a playlist. When the lookup finds nothing, the prompt stays and the stored id
      // is kept.
      if (store->get(settings::collectionType).integerValue() == VXMusicPickerOptionAlbum) {
        if (auto album = music->albumCollectionForPersistentIdValue(id);
            album && album->representativeItem())
          description = album->representativeItem()->albumTitle();
      } else if (auto playlist = music->playlistCollectionForPersistentIdValue(id)) {
        description = playlist->name();
      }
    }
  } else if (path.row == kRowNowPlaying) {
    description = vxMusicLocalized("Stick with your iOS Music app selection",
                                   "Stick with your iOS Music app selection");
    cell->setAccessoryType(platform::ui::TableViewCellAccessoryType::None);
  } else if (path.row == kRowStoryRun) {
    auto choices = VXMusicScreenServices::sessionStartChoices();
    auto storyRun = choices ? choices->selectedStoryRunTitle() : std::nullopt;
    description =
        storyRun ? *storyRun : vxMusicLocalized("Select a Story Run", "Select a Story Run");
  } else {
    cell->setAccessoryType(platform::ui::TableViewCellAccessoryType::None);
  }
  cell->descriptionLabel->setText(description);

  const auto tint = sheet->tintColor().value_or(platform::graphics::Color::blackColor());
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  const auto circles =
      kestravon ? kestravon->circleColors() : std::vector<platform::graphics::Color>{};
  // The third circle colour is used only when the list has at least three entries. A style sheet
  // of another type or a list of two gives the tint instead.
  const auto circle = circles.size() > 2 ? circles[2] : tint;
  if (auto icon = vxMusicImage(row.icon, tint)) {
    auto white = colorWith(*icon, platform::graphics::Color::whiteColor());
    VXImageIconView iconView(white ? *white : *icon, circle,
                             platform::graphics::Size{kSetupCircleSize, kSetupCircleSize},
                             platform::graphics::EdgeInsets{},
                             platform::graphics::Size{kSetupIconSize, kSetupIconSize});
    cell->iconImageView->setImage(iconView.image());
  }
  cell->setBackgroundColor(sheet->colorWhite());
  return cell;
}

// The notification goes out without a user object, which stands for no run chosen. Testing first
// avoids a notification when there is no choice to clear.
void VXSessionSetupMusicViewController::clearStoryRunChoice() {
  if (VXMusicScreenServices::hasSelectedStoryRun())
    platform::NotificationCenter::defaultCenter().post(
        kNotifySessionStartParameterStoryRunSelected);
}

void VXSessionSetupMusicViewController::commonClose() {
  clearStoryRunChoice();
  if (isModal()) {
    auto presented = navigationController()
                         ? navigationController()->sharedAs<platform::ui::ViewController>()
                         : sharedAs<platform::ui::ViewController>();
    // Without a registered presenter the presenting controller dismisses the screen directly; if
    // there is none either, the screen stays open.
    if (auto presenter = VXMusicScreenServices::modalPresenter())
      presenter->closeModalViewController(presented, true, {});
    else if (presented && presented->presentingViewController())
      presented->presentingViewController()->dismissViewControllerAnimated(true);
  } else if (auto nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

// Reloads in a later turn of the main loop, so the cell is built after the caller has finished its
// settings and navigation changes. The table is held weakly, and nothing happens if it is gone.
void VXSessionSetupMusicViewController::reloadRowLater(platform::ui::IndexPath path) {
  std::weak_ptr<platform::ui::TableView> weak = table_;
  platform::RunLoop::main().post([weak, path] {
    if (auto table = weak.lock())
      (void)table->reloadRowsAtIndexPaths({path}, platform::ui::TableViewRowAnimation::None);
  });
}

void VXSessionSetupMusicViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  auto store = VXSettings::settings();
  auto music = musicModule();
  // musicPicker_ owns the playlist picker, so the picker gets only a weak pointer back; a strong
  // one would form an ownership cycle.
  std::weak_ptr<VXMusicPickerDelegate> self = std::static_pointer_cast<VXMusicPickerDelegate>(
      sharedAs<VXSessionSetupMusicViewController>());
  if (path.section == 1) {
    auto picker = std::make_shared<VXMusicPickerViewController>(
        VXMusicPickerOptionAlbum, store->get(settings::powerSongId),
        store->get(settings::musicPlayerShuffleModeOn), true);
    picker->setDelegate(self);
    if (auto nav = navigationController())
      nav->pushViewController(picker, true);
    return;
  }
  switch (path.row) {
    case kRowNoMusic:
      store->remove(settings::collectionType);
      store->set(settings::nowPlayingSelected, false);
      store->remove(settings::selectedCollectionId);
      // Removing the settings does not silence music that is already playing, so the player is
      // stopped too, with a power song cancelled first.
      if (music) {
        if (music->isUsingPowerSongPlayer())
          music->cancelPowersong();
        music->stop();
      }
      commonClose();
      break;
    case kRowPlaylist:
      musicPicker_ = std::make_shared<VXMusicPickerViewController>(
          VXMusicPickerOptionAlbum, platform::Value(),
          store->get(settings::musicPlayerShuffleModeOn), false);
      musicPicker_->setDelegate(self);
      if (auto nav = navigationController())
        nav->pushViewController(musicPicker_, true);
      break;
    case kRowNowPlaying:
      // "Now Playing" only takes effect without a stored collection, so it clears that.
      store->set(settings::nowPlayingSelected, true);
      store->remove(settings::collectionType);
      store->remove(settings::selectedCollectionId);
      commonClose();
      break;
    case kRowStoryRun:
      // Nothing is stored yet: the collection settings stay until a run is really selected and
      // notifyStoryRunSelected clears them. Without the service or a first screen, the tap only
      // deselects the row.
      if (auto screens = VXMusicScreenServices::storyRunScreens()) {
        if (auto first = screens->storyRunInitialViewController(); first && navigationController())
          navigationController()->pushViewController(first, true);
      }
      break;
    default:
      break;
  }
}

// A null collection means nothing was picked: only the shuffle choice is saved and the screen goes
// back one level. With a collection, the story run gives way and navigation returns to the root.
// The choice is stored first so that the reloaded row reads the new type and id.
void VXSessionSetupMusicViewController::musicPickerDidFinishWithMusicCollection(
    VXMusicPickerViewController&,
    const std::shared_ptr<platform::MediaItemCollection>& collection,
    const platform::Value& selectedId,
    std::uint64_t option,
    bool shuffleEnabled) {
  vxMusicStoreCollectionChoice(collection, selectedId, option, shuffleEnabled);
  if (collection) {
    clearStoryRunChoice();
    if (isModal())
      reloadRowLater(platform::ui::IndexPath::forRow(kRowPlaylist, 0));
    if (auto nav = navigationController())
      nav->popToRootViewControllerAnimated(true);
  } else if (auto nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
  musicPicker_.reset();
}

// A null item clears the power song, and the row falls back to its prompt. With an item, the
// reloaded row shows artist and title, looked up again by the stored id.
void VXSessionSetupMusicViewController::musicPickerDidFinishWithMediaItem(
    VXMusicPickerViewController&,
    const std::shared_ptr<platform::MediaItem>& item) {
  auto store = VXSettings::settings();
  if (item)
    store->set(settings::powerSongId, platform::Value(item->persistentID()));
  else
    store->remove(settings::powerSongId);
  reloadRowLater(platform::ui::IndexPath::forRow(0, 1));
  // Naming this controller as the target removes whatever lies above it on the stack, while the
  // screens below stay.
  if (auto nav = navigationController())
    nav->popToViewController(this, true);
  musicPicker_.reset();
}
