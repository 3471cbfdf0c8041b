/*
 * Checks what a social post sends and reports back for the Facebook, Twitter and Sina Weibo types,
 * which the factory picks by the numbers 0, 1 and 2. Facebook traffic goes to the fake kit_, which
 * records logins and graph requests and waits for scripted answers; Twitter traffic goes over HTTP
 * to server_. A typical test makes a post, fills it, passes it to publish() and then compares the
 * PostAnswer with what the fake or the server recorded. SetUp() leaves an open Facebook session
 * with publish rights, so a test that needs a login prompt must change the session or script a
 * session error first.
 */
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "platform/social/social_request.h"
#include "tests/src/sharing/sharing_fixture.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

namespace fb = platform::facebook;
using platform::Value;

// What the completion handler reported. As long as calls is 0 the handler hasn't run and result
// still holds its initial -1; calls above 1 would mean a post that answered twice.
struct PostAnswer {
  int result = -1;
  std::optional<platform::Error> error;
  int calls = 0;
};

// The size matters as much as the colour: the Facebook test tells images apart by their decoded
// width, 8 by default and 4 for its second image.
std::shared_ptr<platform::graphics::Image> solidImage(std::uint32_t argb, int w = 8, int h = 6) {
  return platform::graphics::Image::withBitmap(platform::graphics::Bitmap(w, h, argb));
}

class SocialPostTest : public SharingTest {
 protected:
  void SetUp() override {
    SharingTest::SetUp();
    // With both permissions already granted, a Facebook post reaches the graph request without
    // kit_->answer() being called.
    kit_->session = VXSFacebookKit::ActiveSession{true, {"email", "publish_actions"}, "tok"};
    // Stored for type 0 only. Posts pick the options up when the factory makes them, so a test
    // that changes the defaults must do it before that call.
    VXSPost::setDefaultOptions(
        Value::dictionary(
            {{VXSPostOptionFacebookAppIdKey, "1234"},
             {VXSPostOptionFacebookPermissionsKey, Value::array({"publish_actions"})},
             {VXSPostOptionFacebookAudienceKey, VXSPostOptionFacebookAudienceFriends}}),
        0);
  }
  // Call this before publishing a Twitter post. It supplies the consumer key pair, sends the API
  // base URL to server_ and adds the account whose token "ta" later shows up as oauth_token in the
  // Authorization header.
  void useTwitterDouble() {
    setDefault(std::string("SocialConsumerKey.") + platform::social::kServiceTypeTwitter, "ck");
    setDefault(std::string("SocialConsumerSecret.") + platform::social::kServiceTypeTwitter, "cs");
    setDefault(std::string("SocialAPIBaseURL.") + platform::social::kServiceTypeTwitter,
               server_.baseUrl());
    addSystemAccount(platform::social::kAccountTypeIdentifierTwitter, "anna", "ta");
  }
  // With wait set, this blocks until the handler has run, so it suits posts that need no further
  // input. Pass false when the post will stop at a login that the test itself has to answer; the
  // returned PostAnswer is then filled in later.
  std::shared_ptr<PostAnswer> publish(const std::shared_ptr<VXSPost>& post, bool wait = true) {
    // Shared ownership, captured by value below, keeps the answer and its mutex alive for a
    // handler that runs after this function has returned.
    auto answer = std::make_shared<PostAnswer>();
    auto mutex = std::make_shared<std::mutex>();
    post->publishInBackgroundWithCompletionHandler(
        [answer, mutex](int result, const std::optional<platform::Error>& error) {
          std::lock_guard lock(*mutex);
          answer->result = result;
          answer->error = error;
          ++answer->calls;
        });
    if (wait)
      waitFor([answer, mutex] {
        std::lock_guard lock(*mutex);
        return answer->calls > 0;
      });
    settle();
    return answer;
  }

  // googletest builds a new fixture for each test, so the recorded requests start out empty.
  ServerDouble server_;
};

TEST_F(SocialPostTest, TheFactoryMakesAPostPerNetworkWithItsOptions) {
  // Type 3 has no network, and the factory returns a null pointer.
  EXPECT_FALSE(VXSPost::postForSocialCommunityWithType(3));
  auto facebook = VXSPost::postForSocialCommunityWithType(0);
  ASSERT_TRUE(std::dynamic_pointer_cast<VXSFacebookPost>(facebook));
  EXPECT_EQ(facebook->optionsDictionary[VXSPostOptionFacebookAppIdKey].asString(), "1234");
  EXPECT_TRUE(
      std::dynamic_pointer_cast<VXSTwitterPost>(VXSPost::postForSocialCommunityWithType(1)));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<VXSSinaWeiboPost>(VXSPost::postForSocialCommunityWithType(2)));
  EXPECT_TRUE(VXSPost::defaultOptionsForSocialCommunityWithType(1).isNull());

  // Without stored options the publish login fails clearly (code 3).
  VXSPost::setDefaultOptions(Value(), 0);
  auto bare = VXSPost::postForSocialCommunityWithType(0);
  EXPECT_TRUE(bare->optionsDictionary.isNull());
  // The message rules out missing content as the reason for the failure.
  bare->setMessage("Run");
  auto answer = publish(bare);
  EXPECT_EQ(answer->result, VXSBackgroundPostingResultFailed);
  ASSERT_TRUE(answer->error);
  EXPECT_EQ(answer->error->code, VXSErrorInvalidOptions);
}

TEST_F(SocialPostTest, FacebookGraphParametersAndPathFollowTheContent) {
  auto first = solidImage(0xffff0000);
  auto second = solidImage(0xff0000ff, 4, 4);
  struct Case {
    const char* what;
    // No value and an empty string differ: the last row's "" is still sent as an empty message,
    // while the third row sends only the one from its request parameters.
    std::optional<std::string> message;
    std::vector<std::string> urls;
    std::vector<std::shared_ptr<platform::graphics::Image>> images;
    Value requestParameters;
    std::optional<std::string> openGraph;
    std::string path;
    Value expected;  // without "picture"
  };
  // The rows fix which content decides the path: images lead to me/photos even with an Open Graph
  // path set, that path comes next, and me/feed is left for the rest. With A and then B added,
  // link is B, so the last URL wins.
  const Case cases[] = {
      {"Run, A then B, two images",
       "Run",
       {"A", "B"},
       {first, second},
       Value(),
       std::nullopt,
       "me/photos",
       Value::dictionary({{"message", "Run"}, {"link", "B"}})},
      {"Open Graph path",
       "Run",
       {},
       {},
       Value::dictionary({{"course", "x"}}),
       "me/kestravon:run",
       "me/kestravon:run",
       Value::dictionary({{"message", "Run"}, {"course", "x"}})},
      {"only request parameters",
       std::nullopt,
       {},
       {},
       Value::dictionary({{"message", "server"}, {"k", 1}}),
       std::nullopt,
       "me/feed",
       Value::dictionary({{"message", "server"}, {"k", 1}})},
      {"images win over Open Graph",
       "",
       {"A"},
       {first},
       Value(),
       "me/kestravon:run",
       "me/photos",
       Value::dictionary({{"message", ""}, {"link", "A"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the previous row's request, so the size check below counts this row alone.
    kit_->graphRequests.clear();
    auto post = VXSPost::postForSocialCommunityWithType(0);
    post->setMessage(c.message);
    for (const auto& u : c.urls)
      post->addURL(u);
    for (const auto& i : c.images)
      post->addImage(i);
    post->setRequestParameters(c.requestParameters);
    post->setOpenGraphUrl(c.openGraph);
    auto answer = publish(post);
    EXPECT_EQ(answer->result, VXSBackgroundPostingResultPosted);
    ASSERT_EQ(kit_->graphRequests.size(), 1u);
    const auto& sent = kit_->graphRequests[0];
    EXPECT_EQ(sent.path, c.path);
    EXPECT_EQ(sent.method, "POST");
    Value withoutPicture = sent.parameters;
    if (!c.images.empty()) {
      ASSERT_TRUE(sent.parameters["picture"].isData());
      // The picture arrives encoded, so its decoded width is compared instead of its bytes. The
      // first row adds widths 8 and 4 and must send 4.
      auto decoded = platform::graphics::Image::decode(sent.parameters["picture"].asData());
      ASSERT_TRUE(decoded);
      EXPECT_EQ((*decoded)->size().width, c.images.back()->size().width) << "the last image";
      withoutPicture = Value::dictionary({});
      for (const auto& [k, v] : sent.parameters.asDictionary())
        if (k != "picture")
          withoutPicture.set(k, v);
    }
    // Comparing whole dictionaries also catches extra parameters, including a picture in a row
    // without images.
    EXPECT_EQ(withoutPicture, c.expected);
  }
}

TEST_F(SocialPostTest, FacebookWithNothingToPostFailsAfterBothLoginsWithoutThePostHandler) {
  // The email permission is there but publish_actions is missing, so the post asks for the publish
  // login only.
  kit_->session = VXSFacebookKit::ActiveSession{true, {"email"}, "tok"};
  auto post = VXSPost::postForSocialCommunityWithType(0);
  bool handled = false;
  post->postHandler = [&](VXSPost&) { handled = true; };
  // The publish login stays open until kit_->answer() below, so waiting here would wait for a
  // handler that can't run yet.
  auto answer = publish(post, false);
  EXPECT_EQ(kit_->takeCalls(),
            std::vector<std::string>{"request publish publish_actions audience 20"});
  kit_->answer(true, "tok2");
  waitFor([&] { return answer->calls > 0; });
  EXPECT_EQ(answer->result, VXSBackgroundPostingResultFailed);
  EXPECT_EQ(answer->error->code, VXSErrorNoContent);
  EXPECT_EQ(answer->error->localizedDescription(), "The post doesn't contain any content.");
  // Twitter differs: there a handler takes over a post without content, as the table in
  // ContentChecksAndPostHandlersDifferByNetwork shows.
  EXPECT_FALSE(handled);
  EXPECT_TRUE(kit_->graphRequests.empty());
}

TEST_F(SocialPostTest, FacebookRetriesOnceAfterASessionErrorWithFreshLogins) {
  auto sessionError = FakeFacebookKit::kitError(fb::ErrorCategory::AuthenticationReopenSession);
  // One error for the first request and one for the retry, so the second failure has to end the
  // post.
  kit_->graphAnswers = {sessionError, sessionError};
  auto post = VXSPost::postForSocialCommunityWithType(0);
  post->setMessage("Run");
  auto answer = std::make_shared<PostAnswer>();
  post->publishInBackgroundWithCompletionHandler(
      [answer](int r, const std::optional<platform::Error>& e) {
        answer->result = r;
        answer->error = e;
        ++answer->calls;
      });
  // The session was closed and its token cleared: the logins open a new one.
  EXPECT_EQ(kit_->takeCalls(), (std::vector<std::string>{"close", "open read email"}));
  // The logins run one after the other: the publish request appears only once the read login has
  // been answered, so the order of these answers matters.
  kit_->answer(true, "t");  // read login
  settle();
  EXPECT_EQ(kit_->takeCalls(),
            std::vector<std::string>{"request publish publish_actions audience 20"});
  kit_->answer(true, "t");  // publish login
  settle();
  // The original request and its single retry.
  EXPECT_EQ(kit_->graphRequests.size(), 2u);
  EXPECT_EQ(kit_->takeCalls(), std::vector<std::string>{"close"}) << "no second retry";
  EXPECT_EQ(answer->calls, 1);
  EXPECT_EQ(answer->result, VXSBackgroundPostingResultFailed);
  EXPECT_EQ(answer->error->domain, fb::kErrorDomain);
}

TEST_F(SocialPostTest, RequestWritePermissionsStopsWhenTheReadLoginIsCancelled) {
  // Without a session, asking for write permissions has to begin with the read login.
  kit_->session.reset();
  auto post = std::static_pointer_cast<VXSFacebookPost>(VXSPost::postForSocialCommunityWithType(0));
  LoginAnswer answer;
  post->requestWritePermissions(
      [&](int s, const std::optional<VXSAccount>& a, const std::optional<platform::Error>& e) {
        answer.status = s;
        answer.error = e;
        ++answer.calls;
      });
  kit_->answer(false, "", FakeFacebookKit::kitError(fb::ErrorCategory::UserCancelled));
  // The handler writes to the local answer by reference, so the test must not go on to its end
  // before the handler has run.
  waitFor([&] { return answer.calls > 0; });
  EXPECT_EQ(answer.status, VXSLoginStatusCancelled);
  EXPECT_EQ(answer.error->code, 99) << "the kit's error";
  EXPECT_EQ(kit_->takeCalls(), std::vector<std::string>{"open read email"}) << "no publish login";
}

TEST_F(SocialPostTest, TwitterStatusTextIsTheMessageThenEachLink) {
  VXSTwitterPost post;
  post.setMessage("Run");
  post.addURL("a");
  post.addURL("b");
  EXPECT_EQ(post.statusText(), "Run a b");
  VXSTwitterPost linkOnly;
  linkOnly.addURL("a");
  // Each link brings its own leading space, and it stays when there is no message: "Run" plus " a"
  // plus " b", but " a" alone.
  EXPECT_EQ(linkOnly.statusText(), " a");
}

TEST_F(SocialPostTest, TwitterPostsTextOrMultipartMediaThroughTheSystemAccount) {
  useTwitterDouble();
  // Both paths are served, so it's the post's content that decides which one is used.
  server_.post(kVXSTwitterUpdatePath, Reply::json("{}"));
  server_.post(kVXSTwitterUpdateWithMediaPath, Reply::json("{}"));
  auto text = VXSPost::postForSocialCommunityWithType(1);
  text->setMessage("Run & fun");
  text->setRequestParameters(Value::dictionary({{"lat", "48.2"}}));
  EXPECT_EQ(publish(text)->result, VXSBackgroundPostingResultPosted);

  auto media = VXSPost::postForSocialCommunityWithType(1);
  media->setMessage("Three");
  for (auto c : {0xffff0000u, 0xff00ff00u, 0xff0000ffu})
    media->addImage(solidImage(c));
  EXPECT_EQ(publish(media)->result, VXSBackgroundPostingResultPosted);

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, kVXSTwitterUpdatePath);
  // The body is form-encoded, and a bare & would end the status field after "Run ".
  EXPECT_NE(requests[0].body.find("status=Run%20%26%20fun"), std::string::npos) << requests[0].body;
  EXPECT_NE(requests[0].body.find("lat=48.2"), std::string::npos);
  EXPECT_NE(requests[0].header("Authorization").find("oauth_token=\"ta\""), std::string::npos);
  EXPECT_EQ(requests[1].path, kVXSTwitterUpdateWithMediaPath);
  std::vector<std::string> files;
  for (const auto& field : requests[1].formFields)
    if (field.name == "media") {
      EXPECT_EQ(field.contentType, "image/jpeg");
      // JPEG data starts with the bytes ff d8.
      EXPECT_EQ(field.content.substr(0, 2), std::string("\xff\xd8", 2)) << "JPEG data";
      files.push_back(field.filename);
    }
  // File names count from 1, in the order of the form fields.
  EXPECT_EQ(files, (std::vector<std::string>{"image1.jpg", "image2.jpg", "image3.jpg"}));
}

TEST_F(SocialPostTest, TwitterAnswersOutside2xxFailWithoutAnError) {
  useTwitterDouble();
  server_.post(kVXSTwitterUpdatePath, Reply::json(R"({"errors":[{"code":187}]})", 403));
  auto post = VXSPost::postForSocialCommunityWithType(1);
  post->setMessage("again");
  auto answer = publish(post);
  EXPECT_EQ(answer->result, VXSBackgroundPostingResultFailed);
  // The reply's error list isn't passed on; the caller sees only the failed result.
  EXPECT_FALSE(answer->error);
}

TEST_F(SocialPostTest, ContentChecksAndPostHandlersDifferByNetwork) {
  useTwitterDouble();
  // With accounts for both networks in place, a missing account can't be what fails a row.
  addSystemAccount(platform::social::kAccountTypeIdentifierSinaWeibo, "wei", "tw");
  struct Case {
    const char* what;
    int type;
    bool handler;
    int result;
    std::optional<std::int64_t> code;
  };
  // No row has content. A handler takes the post over on both networks; without one, Twitter
  // reports the missing content and Weibo reports that posting isn't implemented.
  const Case cases[] = {
      {"Twitter, handler, no content", 1, true, VXSBackgroundPostingResultHandledByPostHandler,
       std::nullopt},
      {"Twitter, no content", 1, false, VXSBackgroundPostingResultFailed, VXSErrorNoContent},
      {"Weibo, handler", 2, true, VXSBackgroundPostingResultHandledByPostHandler, std::nullopt},
      {"Weibo, no handler", 2, false, VXSBackgroundPostingResultFailed, VXSErrorNotImplemented},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto post = VXSPost::postForSocialCommunityWithType(c.type);
    int handled = 0;
    if (c.handler)
      post->postHandler = [&](VXSPost&) { ++handled; };
    auto answer = publish(post);
    EXPECT_EQ(answer->result, c.result);
    // A row without a code expects no error at all.
    EXPECT_EQ(answer->error ? std::optional(answer->error->code) : std::nullopt, c.code);
    EXPECT_EQ(handled, c.handler ? 1 : 0);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(SocialPostTest, ACopyKeepsTheValuesAndGetsItsOwnLists) {
  auto post = VXSPost::postForSocialCommunityWithType(0);
  post->setOpenGraphUrl("me/kestravon:run");
  post->addURL("a");
  post->setMessage("m");
  auto copy = post->copy();
  // Copying through the base pointer keeps the Facebook type.
  ASSERT_TRUE(std::dynamic_pointer_cast<VXSFacebookPost>(copy));
  EXPECT_EQ(copy->openGraphUrl, "me/kestravon:run");
  // Adding "b" to the copy must leave the original with its single URL.
  copy->addURL("b");
  EXPECT_EQ(post->urlStrings.size(), 1u);
  EXPECT_EQ(copy->message, "m");
}

}  // namespace
}  // namespace kv::test
