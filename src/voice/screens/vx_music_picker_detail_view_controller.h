/*
 * Declares the second step of choosing a single song, reached from a row of the picker. The picker
 * hands over the collection, its option, the chosen song's id and the minutes text, and the
 * controller acts as data source and delegate of its own table. It has no delegate for results: a
 * chosen song is reported through the parent picker.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/media/media_item.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/view_controller.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/uikit/views/vx_small_views.h"

// Declared only, because a weak pointer and a reference to a shared pointer do not need the full
// class here.
class VXMusicPickerViewController;

// The songs of one collection for choosing the power song: a header with cover, title, artist
// and counts above the list of songs that are on the device.
class VXMusicPickerDetailViewController : public platform::ui::ViewController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate {
 public:
  VXMusicPickerDetailViewController(std::shared_ptr<platform::MediaItemCollection> collection,
                                    const std::shared_ptr<VXMusicPickerViewController>& parent,
                                    std::uint64_t option,
                                    platform::Value selectedSongId,
                                    std::string collectionDuration);
  std::string className() const override { return "VXMusicPickerDetailViewController"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // Fills songItems_ and picks the cover. The constructor runs it, before the table can ask for
  // rows.
  void validateCollection(const platform::MediaItemCollection& collection);

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

  const std::vector<std::shared_ptr<platform::MediaItem>>& songItems() const { return songItems_; }
  const std::shared_ptr<platform::graphics::Image>& collectionImage() const {
    return collectionImage_;
  }
  // 12 while the list is at its top, 0 once it is scrolled down.
  double leadingHairlineInset() const { return hairlineInset_; }

  // The views are null until loadView has run.
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::ImageView> coverImageView;
  std::shared_ptr<platform::ui::Label> collectionTitleLabel;
  std::shared_ptr<platform::ui::Label> collectionArtistLabel;
  std::shared_ptr<platform::ui::Label> collectionInfoLabel;
  std::shared_ptr<VXHairlineView> infoHairlineView;
  std::shared_ptr<platform::ui::View> infoView;

 private:
  // Null when no song is chosen yet; otherwise compared with each song's persistentID.
  platform::Value selectedSongId_;
  std::uint64_t option_;
  // Minutes as shown in the picker's row, without the unit; empty if that row had no cell.
  std::string collectionDuration_;
  // Local songs only. Row numbers index this list, not the items of collection_.
  std::vector<std::shared_ptr<platform::MediaItem>> songItems_;
  std::shared_ptr<platform::graphics::Image> collectionImage_;
  std::shared_ptr<platform::MediaItemCollection> collection_;
  VXDurationFormatter durationFormatter_{0, true};
  // Weak, so that this screen does not keep the picker alive.
  std::weak_ptr<VXMusicPickerViewController> parent_;
  double hairlineInset_ = 12;
};
