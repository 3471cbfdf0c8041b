// Posts and their background publishing: Facebook through the Graph API after a read and a
// publish login, Twitter through the system account, Sina Weibo only through a post handler.
#include "src/sharing/social/vxs_post.h"

#include <mutex>

#include "platform/foundation/url.h"
#include "platform/foundation/url_connection.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "platform/social/social_request.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/sharing/social/vxs_logins.h"

namespace {

// Process-wide default options for Facebook posts; the mutex guards every read and write of the
// value.
struct PostDefaults {
  std::mutex mutex;
  platform::Value facebook;
};
PostDefaults& postDefaults() {
  // Allocated once and never deleted, so the defaults stay usable even while other static objects
  // are being destroyed at exit.
  static auto* d = new PostDefaults();
  return *d;
}

platform::Error noContentError() {
  return platform::Error(VXSErrorDomain, VXSErrorNoContent,
                         "The post doesn't contain any content.");
}

// Translates the post's audience constant into the login's own constant. A missing, non-string or
// unknown value falls through to everyone, the widest audience, so a narrower one has to match
// exactly.
std::string loginAudience(const platform::Value& postAudience) {
  if (postAudience.isString() && postAudience.asString() == VXSPostOptionFacebookAudienceOnlyMe)
    return VXSLoginOptionFacebookAudienceOnlyMe;
  if (postAudience.isString() && postAudience.asString() == VXSPostOptionFacebookAudienceFriends)
    return VXSLoginOptionFacebookAudienceFriends;
  return VXSLoginOptionFacebookAudienceEveryone;
}

// Encodes at full quality (1.0). A null image gives empty data instead of being dereferenced.
platform::Data jpegOf(const VXSPost::Image& image) {
  return image ? platform::graphics::JPEGRepresentation(*image, 1.0) : platform::Data();
}

// A value the options lack stays out of the login options, so that the login fails clearly.
void copyIfSet(platform::Value& to, const char* key, const platform::Value& value) {
  if (!value.isNull())
    to.set(key, value);
}

}  // namespace

std::shared_ptr<VXSPost> VXSPost::postForSocialCommunityWithType(int type) {
  return postForSocialCommunityWithType(type, platform::Value());
}

// Creates the subclass that matches the network. An unknown type gives nullptr, so callers must
// check the result before using it.
std::shared_ptr<VXSPost> VXSPost::postForSocialCommunityWithType(int type,
                                                                 const platform::Value& options) {
  std::shared_ptr<VXSPost> post;
  switch (type) {
    case VXSSocialCommunityTypeFacebook:
      post = std::make_shared<VXSFacebookPost>();
      // Null options are replaced by the stored defaults for Facebook alone. This branch returns
      // early because the shared assignment after the switch would put the null back.
      post->optionsDictionary =
          options.isNull() ? defaultOptionsForSocialCommunityWithType(0) : options;
      return post;
    case VXSSocialCommunityTypeTwitter:
      post = std::make_shared<VXSTwitterPost>();
      break;
    case VXSSocialCommunityTypeSinaWeibo:
      post = std::make_shared<VXSSinaWeiboPost>();
      break;
    default:
      return nullptr;
  }
  post->optionsDictionary = options;
  return post;
}

// Only Facebook keeps defaults; a call for another network is ignored. Posts created earlier keep
// the options they were given.
void VXSPost::setDefaultOptions(const platform::Value& options, int type) {
  if (type != VXSSocialCommunityTypeFacebook)
    return;
  std::lock_guard lock(postDefaults().mutex);
  postDefaults().facebook = options;
}

platform::Value VXSPost::defaultOptionsForSocialCommunityWithType(int type) {
  if (type != VXSSocialCommunityTypeFacebook)
    return {};
  std::lock_guard lock(postDefaults().mutex);
  return postDefaults().facebook;
}

// The base only stores the handler. Each network's override calls this first and then starts its
// login, so that finish has something to answer.
void VXSPost::publishInBackgroundWithCompletionHandler(BackgroundPostingCompletionHandler handler) {
  backgroundPostingCompletionHandler_ = std::move(handler);
}

void VXSPost::finish(int result, const std::optional<platform::Error>& error) {
  // The member is emptied before the call, so a second finish does nothing and the handler may
  // itself start a new publish on this post without its new handler being wiped afterwards.
  auto handler = std::exchange(backgroundPostingCompletionHandler_, nullptr);
  if (handler)
    handler(result, error);
}

// Copies what the subclasses share. Their login, account and retry flag are left out, so a copy
// logs in again and has its own retry. The image list is copied but its entries still point to the
// same images.
void VXSPost::copyInto(VXSPost& other) const {
  other.optionsDictionary = optionsDictionary;
  other.message = message;
  other.urlStrings = urlStrings;
  other.images = images;
  other.requestParameters_ = requestParameters_;
  other.serverURLString = serverURLString;
  other.userData = userData;
  other.openGraphUrl = openGraphUrl;
  other.postHandler = postHandler;
  other.backgroundPostingCompletionHandler_ = backgroundPostingCompletionHandler_;
}

std::shared_ptr<VXSPost> VXSPost::copy() const {
  auto other = std::make_shared<VXSPost>();
  copyInto(*other);
  return other;
}

// --- Facebook --------------------------------------------------------------------------------

std::shared_ptr<VXSPost> VXSFacebookPost::copy() const {
  auto other = std::make_shared<VXSFacebookPost>();
  copyInto(*other);
  return other;
}

void VXSFacebookPost::publishInBackgroundWithCompletionHandler(
    BackgroundPostingCompletionHandler handler) {
  VXSPost::publishInBackgroundWithCompletionHandler(std::move(handler));
  publish();
}

// Runs the two logins in sequence, the second started from the first one's handler.
// answerReadFailure decides who hears a failed read login: next when true, the post's stored
// background handler when false. The outcome of the publish login goes to next in both cases.
void VXSFacebookPost::loginTwice(
    std::function<
        void(int, const std::optional<VXSAccount>&, const std::optional<platform::Error>&)> next,
    bool answerReadFailure) {
  const platform::Value& options = optionsDictionary;
  // Login defaults set by the app win. Only without them are read options built here, from the
  // post's app id and the single "email" permission.
  platform::Value readOptions = VXSLogin::defaultOptionsForSocialCommunityWithType(0);
  if (readOptions.isNull()) {
    readOptions = platform::Value::dictionary({});
    copyIfSet(readOptions, VXSLoginOptionFacebookAppIdKey, options[VXSPostOptionFacebookAppIdKey]);
    readOptions.set(VXSLoginOptionFacebookPermissionsKey,
                    platform::Value(platform::Array{platform::Value("email")}));
  }
  // The handlers capture this shared pointer, which keeps the post alive until the logins have
  // answered.
  auto self = sharedAs<VXSFacebookPost>();
  auto first = VXSLogin::loginToSocialCommunityWithType(0, readOptions);
  login_ = first;
  first->loginWithCompletionHandler(
      [self, next, answerReadFailure](int status, const std::optional<VXSAccount>& account,
                                      const std::optional<platform::Error>& error) {
        if (status != VXSLoginStatusSucceeded) {
          if (answerReadFailure)
            next(status, account, error);
          else
            self->finish(VXSBackgroundPostingResultFailed, error);
          return;
        }
        const platform::Value& o = self->optionsDictionary;
        platform::Value publishOptions = platform::Value::dictionary({});
        copyIfSet(publishOptions, VXSLoginOptionFacebookAppIdKey, o[VXSPostOptionFacebookAppIdKey]);
        copyIfSet(publishOptions, VXSLoginOptionFacebookPermissionsKey,
                  o[VXSPostOptionFacebookPermissionsKey]);
        // Unlike the app id and permissions above, the audience is set even when the post names
        // none, because loginAudience has a fallback.
        publishOptions.set(VXSLoginOptionFacebookAudienceKey,
                           loginAudience(o[VXSPostOptionFacebookAudienceKey]));
        auto second = VXSLogin::loginToSocialCommunityWithType(0, publishOptions);
        self->login_ = second;
        second->loginWithCompletionHandler(next);
      });
}

// Also the entry point for the retry from sendRequest, so it relies only on state stored in the
// post and repeats both logins.
void VXSFacebookPost::publish() {
  auto self = sharedAs<VXSFacebookPost>();
  loginTwice(
      [self](int status, const std::optional<VXSAccount>& account,
             const std::optional<platform::Error>& error) {
        if (status != VXSLoginStatusSucceeded)
          return self->finish(VXSBackgroundPostingResultFailed, error);
        self->account_ = account;
        // A missing message and an empty one count the same. An empty message with one image still
        // passes, while an openGraphUrl alone is not content. The check comes after the logins, so
        // an empty post still logs in before it fails.
        bool noMessage = !self->message || self->message->empty();
        if (noMessage && self->requestParameters_.asDictionary().empty() &&
            self->urlStrings.empty() && self->images.empty())
          return self->finish(VXSBackgroundPostingResultFailed, noContentError());
        // A post handler takes over the sending: the result says so, no Graph request is made and
        // the retry path is never reached.
        if (self->postHandler) {
          self->postHandler(*self);
          return self->finish(VXSBackgroundPostingResultHandledByPostHandler, std::nullopt);
        }
        self->sendRequest();
      },
      false);
}

// Later steps override earlier ones. With links A and B, "link" is B; a request parameter named
// "link" or "message" then replaces that value, and an image replaces a "picture" parameter.
platform::Value VXSFacebookPost::graphParameters() const {
  platform::Value parameters = platform::Value::dictionary({});
  parameters.set("message", message.value_or(""));
  if (!urlStrings.empty())
    parameters.set("link", urlStrings.back());
  for (const auto& [key, value] : requestParameters_.asDictionary())
    parameters.set(key, value);
  // One "picture" field: the last image wins.
  if (!images.empty())
    parameters.set("picture", platform::Value(jpegOf(images.back())));
  return parameters;
}

// Must agree with graphParameters: a post with images goes to the photos path even when
// openGraphUrl is set, and the feed is the fallback when neither is present.
std::string VXSFacebookPost::graphPath() const {
  if (!images.empty())
    return "me/photos";
  if (openGraphUrl && !openGraphUrl->empty())
    return *openGraphUrl;
  return "me/feed";
}

void VXSFacebookPost::sendRequest() {
  auto self = sharedAs<VXSFacebookPost>();
  auto kit = VXSFacebookKit::shared();
  kit->startGraphRequest(
      graphPath(), graphParameters(), "POST",
      [self, kit](const platform::Value&, const std::optional<platform::Error>& error) {
        if (!error)
          return self->finish(VXSBackgroundPostingResultPosted, std::nullopt);
        auto category = kit->errorCategory(*error);
        // These two categories mean the session or its permissions no longer serve, so the session
        // is cleared even when no retry is left; the next login then can't reuse it.
        if (category == platform::facebook::ErrorCategory::AuthenticationReopenSession ||
            category == platform::facebook::ErrorCategory::Permissions) {
          kit->closeAndClearActiveSession();
          // The flag is lowered before publishing again, which bounds the loop: a first
          // permissions error leads to new logins and a second request, and a second such error
          // falls through to the failure below. The stored handler stays untouched until then.
          if (self->retryRequest) {
            self->retryRequest = false;
            self->publish();
            return;
          }
        }
        self->finish(VXSBackgroundPostingResultFailed, error);
      });
}

// Passing true sends a failed read login to this handler as well. The post's background handler is
// not involved, so this can be called without a publish under way.
void VXSFacebookPost::requestWritePermissions(VXSLogin::CompletionHandler handler) {
  loginTwice(std::move(handler), true);
}

// --- Twitter ---------------------------------------------------------------------------------

std::shared_ptr<VXSPost> VXSTwitterPost::copy() const {
  auto other = std::make_shared<VXSTwitterPost>();
  copyInto(*other);
  return other;
}

// Message "Hi" with links A and B gives "Hi A B". The length is not checked or shortened here.
std::string VXSTwitterPost::statusText() const {
  std::string text = message.value_or("");
  for (const auto& url : urlStrings)
    text += " " + url;
  return text;
}

void VXSTwitterPost::publishInBackgroundWithCompletionHandler(
    BackgroundPostingCompletionHandler handler) {
  VXSPost::publishInBackgroundWithCompletionHandler(std::move(handler));
  auto self = sharedAs<VXSTwitterPost>();
  login_ = VXSLogin::loginToSocialCommunityWithType(VXSSocialCommunityTypeTwitter);
  login_->loginWithCompletionHandler([self](int status, const std::optional<VXSAccount>& account,
                                            const std::optional<platform::Error>& error) {
    // The account is required as well as the success status, because it is dereferenced when the
    // request is signed below. A success without one ends as a failure carrying whatever error the
    // login gave, possibly none.
    if (status != VXSLoginStatusSucceeded || !account)
      return self->finish(VXSBackgroundPostingResultFailed, error);
    self->account_ = account;
    // Runs before the content check, so a post handler is called even for a post with nothing in
    // it.
    if (self->postHandler) {
      self->postHandler(*self);
      return self->finish(VXSBackgroundPostingResultHandledByPostHandler, std::nullopt);
    }
    if (!self->message && self->urlStrings.empty() && self->images.empty())
      return self->finish(VXSBackgroundPostingResultFailed, noContentError());
    platform::Value parameters = platform::Value::dictionary({{"status", self->statusText()}});
    // Applied after the status text, so a request parameter named "status" replaces it.
    for (const auto& [key, value] : self->requestParameters_.asDictionary())
      parameters.set(key, value);
    // Images need the separate media resource, which takes the multipart parts added below.
    std::string path =
        self->images.empty() ? kVXSTwitterUpdatePath : kVXSTwitterUpdateWithMediaPath;
    auto request = platform::social::SocialRequest::requestForServiceType(
        platform::social::kServiceTypeTwitter, platform::social::RequestMethod::POST,
        *platform::URL::parse(std::string(kVXSTwitterAPIHost) + path), parameters);
    // Numbers the file names from 1: two images become image1.jpg and image2.jpg, both under the
    // field "media".
    int position = 0;
    for (const auto& image : self->images)
      request->addMultipartData(jpegOf(image), "media", "image/jpeg",
                                "image" + std::to_string(++position) + ".jpg");
    request->setAccount(self->account_->account);
    request->performRequestWithHandler([self](const platform::Data&,
                                              const platform::HTTPURLResponse* response,
                                              const std::optional<platform::Error>& e) {
      // Without a response the code is 0, which lies outside 200 to 299 and therefore counts as a
      // failure.
      int code = response ? response->statusCode : 0;
      if (code >= 200 && code <= 299 && !e)
        return self->finish(VXSBackgroundPostingResultPosted, std::nullopt);
      // Only the status was wrong: no request error to pass on.
      bool statusOnly = e && e->domain == platform::social::kErrorDomain &&
                        e->code == platform::social::kErrorHTTPStatus;
      // A 403 reported only as a status error reaches the handler as failed with no error, whereas
      // a connection error is passed on. Callers must judge by the result, not by whether an error
      // is present.
      self->finish(VXSBackgroundPostingResultFailed, statusOnly ? std::nullopt : e);
    });
  });
}

// --- Sina Weibo ------------------------------------------------------------------------------

std::shared_ptr<VXSPost> VXSSinaWeiboPost::copy() const {
  auto other = std::make_shared<VXSSinaWeiboPost>();
  copyInto(*other);
  return other;
}

// Logs in first whatever follows, so a login failure is reported ahead of the not-implemented
// error.
void VXSSinaWeiboPost::publishInBackgroundWithCompletionHandler(
    BackgroundPostingCompletionHandler handler) {
  VXSPost::publishInBackgroundWithCompletionHandler(std::move(handler));
  auto self = sharedAs<VXSSinaWeiboPost>();
  login_ = VXSLogin::loginToSocialCommunityWithType(VXSSocialCommunityTypeSinaWeibo);
  login_->loginWithCompletionHandler([self](int status, const std::optional<VXSAccount>& account,
                                            const std::optional<platform::Error>& error) {
    if (status != VXSLoginStatusSucceeded)
      return self->finish(VXSBackgroundPostingResultFailed, error);
    self->account_ = account;
    // The only way to a result other than failed: the app's handler does the sending itself, after
    // the login has succeeded.
    if (self->postHandler) {
      self->postHandler(*self);
      return self->finish(VXSBackgroundPostingResultHandledByPostHandler, std::nullopt);
    }
    self->finish(VXSBackgroundPostingResultFailed,
                 platform::Error(VXSErrorDomain, VXSErrorNotImplemented,
                                 "Background posting to Sina Weibo is not implemented yet."));
  });
}
