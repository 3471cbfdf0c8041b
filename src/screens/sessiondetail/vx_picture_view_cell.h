#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/lists/collection_view.h"
#include "platform/ui/view_controller.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"

class VXDatabaseSession;

// A collection cell that hosts a session's picture strip; on reuse the strip leaves
// the cell but stays with it.
class VXPictureViewCell : public platform::ui::CollectionViewCell {
 public:
  explicit VXPictureViewCell(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXPictureViewCell"; }
  std::shared_ptr<VXPicturesView> picturesView;
  std::shared_ptr<VXDatabaseSession> session;
  std::vector<VXPictureImage> sessionImages;
  std::shared_ptr<platform::ui::ViewController> parentController() const {
    return parentController_.lock();
  }
  void setParentController(const std::shared_ptr<platform::ui::ViewController>& controller);
  void prepareForReuse() override;

 private:
  std::weak_ptr<platform::ui::ViewController> parentController_;
};
