/*
 * Answers the geotagging interface from memory: editing is a plain flag, and each photo request or
 * store call is appended to a list that a test can read back in call order. No picture is taken,
 * resized or saved.
 */
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/image.h"
#include "src/screens/common/vx_activity_services.h"

namespace kv::test {

// The geotagging controller as the Activity camera uses it, recorded.
struct RecordingGeotagging : VXActivityGeotagging {
  bool allowsEditing() const override { return editing; }
  void setAllowsEditing(bool allows) override { editing = allows; }
  void takePhotoWithPresentingViewController(
      const std::shared_ptr<platform::ui::ViewController>& controller) override {
    presenters.push_back(controller.get());
  }
  void resizeAndSaveGeotaggingPhoto(std::shared_ptr<const platform::graphics::Image> photo,
                                    const std::shared_ptr<VXDatabaseSession>& session) override {
    // The photo is moved in and the session pointer copied, so the record keeps both alive.
    stored.emplace_back(std::move(photo), session);
  }
  bool editing = true;
  // Not owned: the presenters outlive the record.
  std::vector<platform::ui::ViewController*> presenters;
  std::vector<std::pair<std::shared_ptr<const platform::graphics::Image>,
                        std::shared_ptr<VXDatabaseSession>>>
      stored;
};

}  // namespace kv::test
