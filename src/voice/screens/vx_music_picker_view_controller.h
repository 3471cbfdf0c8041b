/*
 * Declares the picker, its delegate and the two collection kinds. The owner creates the picker
 * with an option and an earlier choice, sets a delegate and shows the screen; results come back
 * through one of two callbacks, depending on the selection mode. The picker is data source and
 * delegate of its own table and tab bar, and its getters expose the current state, which the
 * callbacks also pass along.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/media/media_item.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/view_controller.h"
#include "src/uikit/views/vx_small_views.h"

// Needed ahead of the class because the delegate's methods take the picker by reference.
class VXMusicPickerViewController;

// Collection kinds of the picker.
enum VXMusicPickerOption : std::uint64_t {
  // The values double as tab item tags. The code tests for Album only, so any other number is
  // handled as Playlist.
  VXMusicPickerOptionPlaylist = 0,
  VXMusicPickerOptionAlbum = 1,
};

class VXMusicPickerDelegate {
 public:
  virtual ~VXMusicPickerDelegate() = default;
  // Called for a picked row and also on dismissal, when collection may be null. Both references
  // point at the picker's own fields, so copy what has to outlive it.
  virtual void musicPickerDidFinishWithMusicCollection(
      VXMusicPickerViewController& picker,
      const std::shared_ptr<platform::MediaItemCollection>& collection,
      const platform::Value& selectedId,
      std::uint64_t option,
      bool shuffleEnabled) = 0;
  // Single-selection mode: the song chosen.
  virtual void musicPickerDidFinishWithMediaItem(VXMusicPickerViewController& picker,
                                                 const std::shared_ptr<platform::MediaItem>& item) {
  }
};

// Lists the library's playlists or albums under two tabs with a shuffle switch, or in
// single-selection mode leads to one song. Reports to its delegate and never closes itself.
// Counts and artwork of a row are worked out off the main thread and go to the cell that
// shows the row at that moment.
class VXMusicPickerViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public platform::ui::TabBarDelegate {
 public:
  // selectedId is null for no earlier choice. It names a playlist or album, but in
  // single-selection mode it is passed on to the song list and compared there with song ids.
  VXMusicPickerViewController(std::uint64_t option,
                              platform::Value selectedId,
                              bool shuffleEnabled,
                              bool singleSelectionEnabled = false);
  std::string className() const override { return "VXMusicPickerViewController"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::ui::StatusBarStyle::LightContent;
  }

  // Held weakly, so the caller must keep the delegate alive.
  void setDelegate(std::weak_ptr<VXMusicPickerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // Null once the delegate is gone, so callers test the result. The returned pointer keeps it
  // alive during the call.
  std::shared_ptr<VXMusicPickerDelegate> delegate() const { return delegate_.lock(); }
  // Reports the current choice and leaves closing to the delegate.
  void dismissMusicPicker();
  void shuffleEnabledValueChanged();
  // Reads option_ and replaces content(); it does not reload the table.
  void loadContent();
  void updateLabels();

  // Table, tabs.
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;
  void tabBarDidSelectItem(platform::ui::TabBar& tabBar, platform::ui::TabBarItem& item) override;

  bool shuffleEnabled() const { return shuffleEnabled_; }
  bool singleSelectionEnabled() const { return singleSelectionEnabled_; }
  std::uint64_t option() const { return option_; }
  const platform::Value& selectedId() const { return selectedId_; }
  const std::vector<std::shared_ptr<platform::MediaItemCollection>>& content() const {
    return content_;
  }
  // Null until a row is picked outside single-selection mode; the id given at construction does
  // not fill it.
  const std::shared_ptr<platform::MediaItemCollection>& musicCollection() const {
    return musicCollection_;
  }

  // Created in loadView, except for the tab items and the checkmark, which viewDidLoad makes; null
  // before that.
  std::shared_ptr<platform::ui::Label> shuffleLabel;
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::Switch> shuffleEnabledSwitch;
  std::shared_ptr<platform::ui::TabBar> tabBar;
  std::shared_ptr<platform::ui::TabBarItem> tabBarItemPlaylist;
  std::shared_ptr<platform::ui::TabBarItem> tabBarItemAlbum;
  std::shared_ptr<VXHairlineView> hairlineView;
  std::shared_ptr<platform::ui::ImageView> accessoryCheckmark;

 private:
  // The collection's name and whether it is the selected one.
  std::string nameOf(const platform::MediaItemCollection& collection) const;
  bool isSelected(const platform::MediaItemCollection& collection) const;
  // Album or playlist id according to option_, or null if the collection has none.
  platform::Value idOf(const platform::MediaItemCollection& collection) const;

  bool shuffleEnabled_;
  bool singleSelectionEnabled_;
  std::uint64_t option_;
  platform::Value selectedId_;
  // Height of the shuffle strip; viewDidLoad sets it to 0 in single-selection mode, and the layout
  // takes 0 as hidden.
  double shuffleHeight_ = 44;
  std::weak_ptr<VXMusicPickerDelegate> delegate_;
  // One entry for each table row, in row order.
  std::vector<std::shared_ptr<platform::MediaItemCollection>> content_;
  std::shared_ptr<platform::MediaItemCollection> musicCollection_;
};
