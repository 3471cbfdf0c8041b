/*
 * Puts a recorder on each side of the share handler. The fake screen stores the texts and images
 * it is handed and turns taps into calls on its delegate, while the recording delegate plays the
 * application, storing what it is told and answering from fixed or settable values. The screen has
 * no lock. The delegate guards its lists with a mutex, so reports may arrive on another thread
 * while a test polls outcomeCount().
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/sharing/core/vx_share_handler.h"

namespace kv::test {

// The share screen as the handler uses it, recording what reaches it. (The screen itself comes
// with its own subsystem.)
class FakeShareScreen : public VXShareScreen {
 public:
  FakeShareScreen(std::shared_ptr<VXShareControllerBase> controller,
                  std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> channels)
      : controller(std::move(controller)), channels(std::move(channels)) {}

  std::shared_ptr<platform::ui::ViewController> viewController() override { return screen; }
  // The delegate is held weakly: once it is gone this returns null and the taps below do nothing.
  std::shared_ptr<VXShareViewControllerDelegate> delegate() const override {
    return delegate_.lock();
  }
  void setDelegate(std::weak_ptr<VXShareViewControllerDelegate> d) override {
    delegate_ = std::move(d);
  }
  void shareControllerFetchedPredefinedText(const std::optional<std::string>& text) override {
    texts.push_back(text);
  }
  bool respondsToFetchedPlaceholderImage() const override { return true; }
  void shareControllerFetchedPlaceholderImage(const VXShareParameter::Image& image) override {
    images.push_back(image);
  }

  // The screen's Share and Cancel, as its bar buttons call them.
  void tapShare() {
    // The local shared pointer keeps the delegate alive for the whole call, even if the call drops
    // its last other owner.
    if (auto d = delegate())
      d->shareViewControllerWantsToDismiss(*this);
  }
  void tapCancel() {
    if (auto d = delegate())
      d->shareViewControllerWantsToCancel(*this);
  }

  std::shared_ptr<VXShareControllerBase> controller;
  std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> channels;
  std::shared_ptr<platform::ui::ViewController> screen =
      std::make_shared<platform::ui::ViewController>();
  // An empty optional is stored as such, so "no text" stays distinct from an empty string.
  std::vector<std::optional<std::string>> texts;
  std::vector<VXShareParameter::Image> images;

 private:
  std::weak_ptr<VXShareViewControllerDelegate> delegate_;
};

// The application's side of sharing, recording every call.
class RecordingShareDelegate : public VXShareHandlerDelegate {
 public:
  void shareHandlerReceivedFacebookAccessToken(const std::optional<std::string>& token) override {
    std::lock_guard lock(mutex);
    tokens.push_back(token);
  }
  bool isCurrentUserLoggedIn() override { return true; }
  std::string firstNameForCurrentUser() override { return "Anna"; }
  std::optional<bool> shareHandlerWillStartSharingWithControllerClass(
      const VXShareControllerClass& c) override {
    std::lock_guard lock(mutex);
    asked.push_back(c.name);
    // Tests set startAnswer beforehand; an empty optional is passed on unchanged as a third answer
    // besides yes and no.
    return startAnswer;
  }
  void shareControllerWithContentTypeIdentifierFinishedSharingForSocialMediaAction(
      const std::optional<std::string>& identifier,
      const std::string& action,
      bool success) override {
    std::lock_guard lock(mutex);
    // The flag is sticky: one report on the main thread sets it, and nothing here clears it,
    // takeOutcomes() included.
    if (platform::isMainThread())
      reportedOnMain = true;
    // A successful "post" without an identifier is stored as "post yes -".
    outcomes.push_back(action + (success ? " yes" : " no") + " " + identifier.value_or("-"));
  }
  void fbLikeControlTapped() override { ++likeTaps; }

  std::vector<std::string> takeOutcomes() {
    std::lock_guard lock(mutex);
    return std::exchange(outcomes, {});
  }
  // Leaves the list in place, so it can be polled before takeOutcomes() empties it.
  size_t outcomeCount() {
    std::lock_guard lock(mutex);
    return outcomes.size();
  }

  // Not recursive: a test that locks it to read a list must release it before calling
  // takeOutcomes() or outcomeCount().
  std::mutex mutex;
  std::optional<bool> startAnswer = true;
  std::vector<std::string> asked;
  std::vector<std::string> outcomes;
  std::vector<std::optional<std::string>> tokens;
  bool reportedOnMain = false;
  int likeTaps = 0;
};

}  // namespace kv::test
