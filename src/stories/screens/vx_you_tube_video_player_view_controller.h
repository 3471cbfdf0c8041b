#pragma once

#include <string>

#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// The full-screen trailer of a story narration. Videos play on the video host's page, which
// opens in the browser when the player comes on screen; the player itself shows a dark
// landscape screen until it is dismissed.
class VXYouTubeVideoPlayerViewController : public VXKestravonBaseViewController {
 public:
  explicit VXYouTubeVideoPlayerViewController(std::string videoIdentifier);
  std::string className() const override { return "VXYouTubeVideoPlayerViewController"; }

  const std::string& videoIdentifier() const { return videoIdentifier_; }
  // The video host's page of the video; empty for an identifier that is not a plain id.
  std::string videoPageAddress() const;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  std::string videoIdentifier_;
};
