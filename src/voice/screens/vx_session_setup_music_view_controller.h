#pragma once

#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/voice/screens/vx_music_picker_view_controller.h"

// A row of the session set-up: round icon, title and description.
class VXSessionSetupMusicCell : public platform::ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXSessionSetupTableViewCell";
  explicit VXSessionSetupMusicCell(const std::string& reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXSessionSetupMusicCell"; }
  void layoutSubviews() override;

  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::Label> descriptionLabel;
  std::shared_ptr<platform::ui::ImageView> iconImageView;
};

// What accompanies the next (or the running) session: no music, a playlist or album, the music
// app's own selection, a story run, and the power song. The choice goes to the settings and
// the music player module. Pushed by the session set-up; presented by the music page with a
// right "Done" button, which is how it tells the two apart.
class VXSessionSetupMusicViewController : public VXKestravonBaseViewController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate,
                                          public VXMusicPickerDelegate {
 public:
  static constexpr const char* kStoryboardName = "SessionSetupStoryboard";
  static constexpr const char* kStoryboardIdentifier = "VXSessionSetupMusicViewController";

  VXSessionSetupMusicViewController();
  ~VXSessionSetupMusicViewController() override;
  std::string className() const override { return "VXSessionSetupMusicViewController"; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void registerNotifications();
  void notifyStoryRunSelected(const platform::Notification& n);

  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;

  void musicPickerDidFinishWithMusicCollection(
      VXMusicPickerViewController& picker,
      const std::shared_ptr<platform::MediaItemCollection>& collection,
      const platform::Value& selectedId,
      std::uint64_t option,
      bool shuffleEnabled) override;
  void musicPickerDidFinishWithMediaItem(VXMusicPickerViewController& picker,
                                         const std::shared_ptr<platform::MediaItem>& item) override;

  const std::shared_ptr<VXMusicPickerViewController>& musicPicker() const { return musicPicker_; }
  std::shared_ptr<platform::ui::TableView> tableView() const override { return table_; }

 private:
  // Presented by the music page (a right bar button) while a session runs.
  bool showsRunningSessionChoice();
  bool isModal();
  void commonClose();
  void clearStoryRunChoice();
  void reloadRowLater(platform::ui::IndexPath path);

  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<VXMusicPickerViewController> musicPicker_;
  std::vector<platform::ObserverToken> tokens_;
};
