#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/view.h"

// The blurred copy of the start screen that lies under the try-out pages and over the screen
// while the coordinator covers it. One copy at a time: a new one replaces the last.
class VXStartScreenBlur {
 public:
  // A blurred snapshot of the whole screen, faded in over it.
  void blurOver(platform::ui::View& root);
  // A blurred snapshot of the background alone (the views in hidden are left out of it),
  // faded in below the dark overlay.
  void blurBelow(platform::ui::View& root,
                 const std::vector<std::shared_ptr<platform::ui::View>>& hidden,
                 const std::shared_ptr<platform::ui::View>& overlay);
  // Fades the copy out and takes it away.
  void remove();
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }

 private:
  std::shared_ptr<platform::ui::ImageView> makeImageView(platform::ui::View& root);

  std::shared_ptr<platform::ui::ImageView> imageView_;
  // Guards the fade-out's end against a blur that was destroyed meanwhile.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
