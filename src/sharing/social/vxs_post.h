#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sharing/vx_social_login.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ViewController;
}
namespace platform::social {
class ComposeViewController;
}

// How a compose sheet ended (the first argument of the posting handler).
enum VXSPostingResult : int {
  VXSPostingResultCancelled = 1,
  VXSPostingResultUnknown = 2,
  VXSPostingResultPosted = 3,
  VXSPostingResultHandledByPostHandler = 4,
  VXSPostingResultUnavailable = 8,
};

enum VXSBackgroundPostingResult : int {
  VXSBackgroundPostingResultFailed = 1,
  VXSBackgroundPostingResultPosted = 2,
  VXSBackgroundPostingResultHandledByPostHandler = 3,
};

// Facebook post options; each key's value equals its name.
inline constexpr const char* VXSPostOptionFacebookAppIdKey = "VXSPostOptionFacebookAppIdKey";
inline constexpr const char* VXSPostOptionFacebookPermissionsKey =
    "VXSPostOptionFacebookPermissionsKey";
inline constexpr const char* VXSPostOptionFacebookAudienceKey = "VXSPostOptionFacebookAudienceKey";
inline constexpr const char* VXSPostOptionFacebookAudienceOnlyMe =
    "VXSPostOptionFacebookAudienceOnlyMe";
inline constexpr const char* VXSPostOptionFacebookAudienceFriends =
    "VXSPostOptionFacebookAudienceFriends";

// The Twitter API resources, relative to the API host.
inline constexpr const char* kVXSTwitterAPIHost = "https://api.twitter.com";
inline constexpr const char* kVXSTwitterUpdatePath = "/1.1/statuses/update.json";
inline constexpr const char* kVXSTwitterUpdateWithMediaPath =
    "/1.1/statuses/update_with_media.json";

// What the app puts on a network: text, links, images and extra request parameters; published
// in the background through the network's login. Completion handlers run where the step that
// ends the procedure ran (not switched to the main queue).
class VXSPost : public platform::Object {
 public:
  using BackgroundPostingCompletionHandler =
      std::function<void(int result, const std::optional<platform::Error>& error)>;
  using PostHandler = std::function<void(VXSPost& post)>;
  // The error slot is always none.
  using PostingCompletionHandler =
      std::function<void(int result, const std::optional<platform::Error>& error)>;
  using Image = std::shared_ptr<platform::graphics::Image>;

  static std::shared_ptr<VXSPost> postForSocialCommunityWithType(int type);
  static std::shared_ptr<VXSPost> postForSocialCommunityWithType(int type,
                                                                 const platform::Value& options);
  static void setDefaultOptions(const platform::Value& options, int type);
  static platform::Value defaultOptionsForSocialCommunityWithType(int type);

  platform::Value optionsDictionary;
  std::optional<std::string> message;
  std::vector<std::string> urlStrings;
  std::vector<Image> images;
  std::optional<std::string> serverURLString;
  platform::Value userData;
  std::optional<std::string> openGraphUrl;
  PostHandler postHandler;

  void setMessage(std::optional<std::string> text) { message = std::move(text); }
  void addURL(std::string url) { urlStrings.push_back(std::move(url)); }
  void addImage(Image image) {
    if (image)
      images.push_back(std::move(image));
  }
  void removeAllImages() { images.clear(); }
  const platform::Value& requestParameters() const { return requestParameters_; }
  void setRequestParameters(platform::Value parameters) {
    requestParameters_ = std::move(parameters);
  }
  void setOpenGraphUrl(std::optional<std::string> path) { openGraphUrl = std::move(path); }
  const BackgroundPostingCompletionHandler& backgroundPostingCompletionHandler() const {
    return backgroundPostingCompletionHandler_;
  }

  // Stores the handler, then the network publishes.
  virtual void publishInBackgroundWithCompletionHandler(BackgroundPostingCompletionHandler handler);
  // A new post of the same kind with the caller's values; network state starts fresh.
  virtual std::shared_ptr<VXSPost> copy() const;

  // Interactive publishing: the network's compose sheet, pre-filled, presented from the given
  // controller (else the key window's root controller); the handler hears how it ended.
  PostingCompletionHandler postingCompletionHandler;
  std::weak_ptr<platform::ui::ViewController> viewControllerForPresentation;
  virtual void publishWithCompletionHandler(PostingCompletionHandler handler);
  virtual void publishWithViewController(
      const std::shared_ptr<platform::ui::ViewController>& controller,
      PostingCompletionHandler handler);
  // The sheets' results as posting results: the system sheet's done or cancelled (other values
  // are unknown), and the Facebook sheet's 0 cancelled, 1 posted, 2 posted by the post handler.
  static int postingResultForSystemSheetResult(int result);
  static int postingResultForFacebookSheetResult(int result);
  // Where a sheet is presented from.
  std::shared_ptr<platform::ui::ViewController> presentingViewController() const;

 protected:
  void copyInto(VXSPost& other) const;
  // Calls the stored handler once.
  void finish(int result, const std::optional<platform::Error>& error);
  // The network's sheet; the base has none.
  virtual void publishWithUI();
  // The system sheet of the service type (Twitter, Sina Weibo), kept while the post lives.
  void publishWithSystemSheet(const std::string& serviceType);
  std::shared_ptr<platform::social::ComposeViewController> composeViewController_;

  platform::Value requestParameters_;
  BackgroundPostingCompletionHandler backgroundPostingCompletionHandler_;
};

class VXSFacebookPost : public VXSPost {
 public:
  void publishInBackgroundWithCompletionHandler(
      BackgroundPostingCompletionHandler handler) override;
  std::shared_ptr<VXSPost> copy() const override;
  // The publish permissions only, without posting.
  void requestWritePermissions(VXSLogin::CompletionHandler handler);

  bool retryRequest = true;
  // The Graph parameters and path the post would send (in order, images as JPEG data).
  platform::Value graphParameters() const;
  std::string graphPath() const;

 protected:
  void publishWithUI() override;

 private:
  void publish();
  // Read login, then the publish login; then next with the publish account.
  void loginTwice(std::function<void(int status,
                                     const std::optional<VXSAccount>& account,
                                     const std::optional<platform::Error>& error)> next,
                  bool answerReadFailure);
  void sendRequest();

  std::shared_ptr<VXSLogin> login_;
  std::optional<VXSAccount> account_;
};

class VXSTwitterPost : public VXSPost {
 public:
  void publishInBackgroundWithCompletionHandler(
      BackgroundPostingCompletionHandler handler) override;
  std::shared_ptr<VXSPost> copy() const override;
  // The status text: the message, then " <url>" per link.
  std::string statusText() const;
  const std::shared_ptr<platform::social::ComposeViewController>& composeViewController() const {
    return composeViewController_;
  }

 protected:
  void publishWithUI() override;

 private:
  std::shared_ptr<VXSLogin> login_;
  std::optional<VXSAccount> account_;
};

class VXSSinaWeiboPost : public VXSPost {
 public:
  void publishInBackgroundWithCompletionHandler(
      BackgroundPostingCompletionHandler handler) override;
  std::shared_ptr<VXSPost> copy() const override;

 protected:
  void publishWithUI() override;

 private:
  std::shared_ptr<VXSLogin> login_;
  std::optional<VXSAccount> account_;
};
