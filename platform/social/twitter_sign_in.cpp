// Twitter's sign-in for the desktop's account (OAuth 1.0a, three steps): a request token for
// the app's callback, the user's consent on Twitter's page in the browser, and the exchange of
// the verifier for the user's own token and secret.
#include "platform/social/twitter_sign_in.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/json.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/user_defaults.h"
#include "platform/oauth/browser_login.h"
#include "platform/oauth/oauth_redirect.h"
#include "platform/secrets/secret_store.h"
#include "platform/secrets/service_keys.h"
#include "platform/social/oauth1.h"
#include "platform/social/social_request.h"

namespace platform::social {

namespace {

// An answer of exactly 8192 bytes is still accepted; one byte more is refused.
constexpr size_t kMaximumTokenResponseBytes = 8 * 1024;

// The reason is a clause without a full stop: "its answer is too long" completes the sentence
// after the colon.
Error signInFailed(const std::string& why) {
  return Error(kErrorDomain, kErrorSignInFailed, "The Twitter sign-in failed: " + why + ".");
}

std::string environment(const std::string& name) {
  // An empty name stands for a service that has no variable and is not looked up. An unset
  // variable gives an empty string too.
  const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

// One sign-in at a time: what it waits for.
struct PendingSignIn {
  // Callbacks hold this number instead of a pointer, so one that arrives late finds no match and
  // cannot touch a newer sign-in.
  std::uint64_t id = 0;
  URL callback;
  // Both are empty until the first answer arrives. The token is compared with the one in the
  // callback, and the secret helps to sign the exchange.
  std::string requestToken;
  std::string requestTokenSecret;
  // Copied at the start, along with the base address below, so that a change of settings halfway
  // through does not split one sign-in between two keys or hosts.
  ConsumerCredentials consumer;
  URL base;
  std::shared_ptr<secrets::SecretStore> store;
  TwitterSignIn::Completion completion;
  std::unique_ptr<oauth::BrowserLogin> browser;
  bool pageOut = false;  // the authorize page went out: the callback is awaited
};

// The mutex guards both fields. A null pending means that no sign-in is running, and last only
// grows, so an id is not given out twice.
struct SignInSlot {
  std::mutex mutex;
  std::uint64_t last = 0;
  std::unique_ptr<PendingSignIn> pending;
};
SignInSlot& signInSlot() {
  // Allocated once and not freed, so a callback that runs while the process exits still finds a
  // live mutex.
  static auto* slot = new SignInSlot();
  return *slot;
}

// Takes the pending sign-in when it is still the one with that id.
std::unique_ptr<PendingSignIn> takePending(std::uint64_t id) {
  std::lock_guard lock(signInSlot().mutex);
  auto& pending = signInSlot().pending;
  if (!pending || pending->id != id)
    return nullptr;
  // Moving out leaves the slot empty. When a callback, a browser end and a failure compete, the
  // first one gets the sign-in and the others get nullptr.
  return std::move(pending);
}

// Delivers the result and ends the sign-in. A null signIn is allowed, which lets callers pass on
// whatever takePending() gave them. Callers hold no lock here, since destroying the sign-in also
// destroys its browser wait.
void complete(std::unique_ptr<PendingSignIn> signIn, Result<std::shared_ptr<Account>> result) {
  if (!signIn || !signIn->completion)
    return;
  auto completion = std::move(signIn->completion);
  signIn.reset();  // the browser wait ends with it
  DispatchQueue::main()->async(
      [completion, result = std::move(result)]() mutable { completion(std::move(result)); });
}

void fail(std::uint64_t id, const Error& error) {
  // Does nothing when the sign-in has been replaced or has already ended.
  complete(takePending(id), error);
}

// A signed POST to one of the sign-in's endpoints; done gets the body's fields.
void postSigned(const URL& base,
                const char* path,
                const OAuth1Credentials& credentials,
                const OAuth1TokenStep& step,
                std::function<void(Result<std::map<std::string, std::string>>)> done) {
  // An unusable address calls done before this function returns. As done may lead to fail(), which
  // locks the slot, callers must not hold the slot's mutex.
  auto address = URL::parse(base.origin() + path);
  if (!address || (address->scheme() != "https" && !address->hasLoopbackHost()))
    return done(signInFailed("its address is not usable"));
  URLRequest request(*address);
  request.httpMethod = "POST";
  request.httpShouldHandleCookies = false;
  request.requiresSecureTransport = true;
  request.setValue("application/x-www-form-urlencoded", "Content-Type");
  request.setHTTPBody(std::string());
  // The body is empty, so the parameter list is too; the callback or the verifier travels in the
  // header through step.
  request.setValue(signOAuth1("POST", *address, {}, credentials, step).authorizationHeader,
                   "Authorization");
  URLConnection::sendAsynchronousRequest(
      std::move(request), DispatchQueue::main(), [done](Result<URLLoadResult> loaded) {
        if (!loaded)
          return done(signInFailed(loaded.error().localizedDescription()));
        const int status = loaded->response.statusCode;
        if (status < 200 || status > 299)
          return done(signInFailed("Twitter answered " + std::to_string(status)));
        // A 2xx status alone is not enough: the body must also hold a token and its secret.
        done(parseOAuth1TokenResponse(loaded->bodyString()));
      });
}

}  // namespace

std::pair<std::string, std::string> consumerCredentialVariables(const std::string& serviceType) {
  if (serviceType == kServiceTypeTwitter)
    return {"KESTRAVON_TWITTER_CONSUMER_KEY", "KESTRAVON_TWITTER_CONSUMER_SECRET"};
  if (serviceType == kServiceTypeSinaWeibo)
    return {"KESTRAVON_WEIBO_CONSUMER_KEY", "KESTRAVON_WEIBO_CONSUMER_SECRET"};
  // Two empty names make the caller go straight to the secret store.
  return {};
}

// Key and secret are looked up separately, the environment first and then the secret store, so one
// may come from each place. If either is still empty the result is nullopt, because half a pair
// cannot sign.
std::optional<ConsumerCredentials> consumerCredentials(const std::string& serviceType) {
  const auto [keyVariable, secretVariable] = consumerCredentialVariables(serviceType);
  ConsumerCredentials out{environment(keyVariable), environment(secretVariable)};
  if (out.key.empty())
    out.key = secrets::serviceKey("SocialConsumerKey." + serviceType).value_or("");
  if (out.secret.empty())
    out.secret = secrets::serviceKey("SocialConsumerSecret." + serviceType).value_or("");
  if (out.key.empty() || out.secret.empty())
    return std::nullopt;
  return out;
}

URL socialAPIBaseURL(const std::string& serviceType) {
  auto configured =
      UserDefaults::standardUserDefaults()->stringForKey("SocialAPIBaseURL." + serviceType);
  // A setting that does not parse or is not valid is passed over in favour of the built-in
  // address.
  if (configured)
    if (auto base = URL::parse(*configured); base && base->isValid())
      return *base;
  return *URL::parse(kTwitterAPIBaseURL);
}

// Reads the form-encoded answer of both token requests, as each must return a token with its
// secret. The size is checked before any parsing.
Result<std::map<std::string, std::string>> parseOAuth1TokenResponse(std::string_view body) {
  if (body.size() > kMaximumTokenResponseBytes)
    return signInFailed("its answer is too long");
  auto fields = oauth::formParameters(body);
  if (!fields)
    return signInFailed("its answer cannot be read");
  // Indexing the map creates an empty entry for a missing name, so an absent field and an empty
  // one fail alike.
  for (const char* required : {"oauth_token", "oauth_token_secret"})
    if ((*fields)[required].empty())
      return signInFailed("its answer holds no token");
  return fields;
}

// Starts a sign-in and returns while it is still running. The completion is later queued on the
// main queue, by whichever step fails first or by the final exchange.
void TwitterSignIn::signIn(const URL& callback,
                           Completion completion,
                           std::shared_ptr<secrets::SecretStore> store) {
  auto signIn = std::make_unique<PendingSignIn>();
  signIn->callback = callback;
  signIn->completion = std::move(completion);
  signIn->store = store ? std::move(store) : secrets::SecretStore::shared();
  signIn->base = socialAPIBaseURL(kServiceTypeTwitter);
  auto consumer = consumerCredentials(kServiceTypeTwitter);
  // Tested before the slot is touched, so a missing key leaves a sign-in that is already running
  // undisturbed.
  if (!consumer) {
    const auto variables = consumerCredentialVariables(kServiceTypeTwitter);
    complete(std::move(signIn), Error(kErrorDomain, kErrorNoConsumerKey,
                                      "The app has no Twitter consumer key (" + variables.first +
                                          " and " + variables.second + ", or the secret store)."));
    return;
  }
  signIn->consumer = *consumer;
  std::uint64_t id;
  std::unique_ptr<PendingSignIn> replaced;
  {
    std::lock_guard lock(signInSlot().mutex);
    // Taking the id and swapping the slot under one lock keeps two simultaneous calls from sharing
    // an id or losing a replaced sign-in.
    id = signIn->id = ++signInSlot().last;
    replaced = std::exchange(signInSlot().pending, std::move(signIn));
  }
  // Runs after the lock is released. The older sign-in's completion still gets an answer, and with
  // an empty slot this does nothing.
  complete(std::move(replaced), signInFailed("another sign-in began"));

  // There is no token at this stage, so the request is signed with the consumer secret alone.
  OAuth1Credentials credentials{consumer->key, consumer->secret, "", ""};
  URL base = socialAPIBaseURL(kServiceTypeTwitter);
  postSigned(base, kTwitterRequestTokenPath, credentials, {callback.absoluteString(), ""},
             [id, base](auto fields) {
               if (!fields)
                 return fail(id, fields.error());
               // OAuth 1.0a requires this confirmation; without it the provider may not send the
               // browser back to the app's address.
               if ((*fields)["oauth_callback_confirmed"] != "true")
                 return fail(id, signInFailed("Twitter did not take the app's address"));
               auto page = URL::parse(base.origin() + kTwitterAuthorizePath);
               if (!page)
                 return fail(id, signInFailed("its address is not usable"));
               const URL authorize =
                   page->appendingQueryItems({{"oauth_token", (*fields)["oauth_token"]}});
               {
                 // The slot is checked again because another sign-in may have begun during the
                 // request. The token and pageOut are stored before the browser opens, so even an
                 // immediate redirect finds what it is compared with.
                 std::lock_guard lock(signInSlot().mutex);
                 auto& pending = signInSlot().pending;
                 if (!pending || pending->id != id)
                   return;
                 pending->requestToken = (*fields)["oauth_token"];
                 pending->requestTokenSecret = (*fields)["oauth_token_secret"];
                 pending->pageOut = true;
               }
               // Started without the lock, because the end handler calls fail(), which locks the
               // same non-recursive mutex.
               auto browser =
                   oauth::BrowserLogin::start(authorize, [id](oauth::BrowserLoginEnd end) {
                     fail(id, oauth::browserLoginError(end, "Twitter"));
                   });
               std::lock_guard lock(signInSlot().mutex);
               // If the sign-in ended or was replaced while the browser was starting, the wait is
               // not stored and ends with the local variable.
               if (auto& pending = signInSlot().pending; pending && pending->id == id)
                 pending->browser = std::move(browser);
             });
}

// Stays true through the browser page and the final token exchange, until the sign-in is taken out
// of the slot.
bool TwitterSignIn::isSigningIn() {
  std::lock_guard lock(signInSlot().mutex);
  return signInSlot().pending != nullptr;
}

// Takes the browser's redirect. It returns false when no page is awaited or the address is not the
// callback, and true once the address is claimed, even if the sign-in then fails.
bool TwitterSignIn::handleOpenURL(const URL& url) {
  std::uint64_t id;
  std::string expectedToken, tokenSecret;
  ConsumerCredentials consumer;
  URL base;
  {
    std::lock_guard lock(signInSlot().mutex);
    auto& pending = signInSlot().pending;
    if (!pending || !pending->pageOut || !oauth::isRedirectTo(url, pending->callback))
      return false;
    // Copied out under the lock, because fail() and postSigned() below run without it and another
    // call may replace the sign-in meanwhile.
    id = pending->id;
    expectedToken = pending->requestToken;
    tokenSecret = pending->requestTokenSecret;
    consumer = pending->consumer;
    base = pending->base;
    pending->pageOut = false;  // one answer per page
    pending->browser.reset();
  }
  auto parameters = oauth::redirectParameters(url);
  if (!parameters) {
    fail(id, signInFailed("the answer cannot be read"));
    return true;
  }
  auto& p = *parameters;
  // Twitter adds this parameter when the user refuses, so a refusal gets its own error code
  // instead of a general failure.
  if (p.count("denied")) {
    fail(id, Error(kErrorDomain, kErrorSignInDenied,
                   "The app was not allowed to use the Twitter account."));
    return true;
  }
  // A missing parameter reads as an empty string. The lengths are compared first because
  // CRYPTO_memcmp reads the same number of bytes from both sides.
  const std::string& token = p["oauth_token"];
  // The token ties the answer to this sign-in's page; compared in constant time.
  if (token.size() != expectedToken.size() ||
      CRYPTO_memcmp(token.data(), expectedToken.data(), token.size()) != 0 ||
      p["oauth_verifier"].empty()) {
    fail(id, signInFailed("the answer belongs to another sign-in"));
    return true;
  }

  // The exchange is signed with the request token and its secret; the verifier shows that the user
  // agreed on the page.
  OAuth1Credentials credentials{consumer.key, consumer.secret, expectedToken, tokenSecret};
  postSigned(
      base, kTwitterAccessTokenPath, credentials, {"", p["oauth_verifier"]}, [id](auto fields) {
        if (!fields)
          return fail(id, fields.error());
        // Taken before anything is stored, so a sign-in that was replaced during the exchange does
        // not save an account.
        auto signIn = takePending(id);
        if (!signIn)
          return;
        std::string name = (*fields)["screen_name"];
        // The numeric user id stands in when no screen name came back, since the name is also the
        // key in the secret store.
        if (name.empty())
          name = (*fields)["user_id"];
        if (auto valid = secrets::validateName(name, "account"); !valid || name.empty())
          return complete(std::move(signIn), signInFailed("Twitter gave no usable user name"));
        // Token and secret are kept together as one JSON object, so a single entry restores the
        // whole credential.
        const auto secret = JSONSerialization::dataWithJSONObject(
            Value::dictionary({{"oauth_token", (*fields)["oauth_token"]},
                               {"oauth_token_secret", (*fields)["oauth_token_secret"]}}));
        if (!secret)
          return complete(std::move(signIn), signInFailed("its token cannot be kept"));
        const std::string service = std::string("social.") + kAccountTypeIdentifierTwitter;
        // Stored before success is reported: a completion that receives an account can rely on its
        // having been kept. On failure the store's own error travels along as the underlying one.
        if (auto kept = signIn->store->setSecretString(service, name, *secret, "Twitter"); !kept) {
          Error failed(kErrorDomain, kErrorSignInFailed,
                       "The Twitter account could not be kept in the secret store.");
          failed.withUnderlying(kept.error());
          return complete(std::move(signIn), failed);
        }
        auto account = std::make_shared<Account>();
        // The type identifier, a slash and the name, so equal names on different networks stay
        // distinct.
        account->identifier = std::string(kAccountTypeIdentifierTwitter) + "/" + name;
        account->username = name;
        account->accountType = std::make_shared<AccountType>(kAccountTypeIdentifierTwitter);
        account->credential =
            AccountCredential{(*fields)["oauth_token"], (*fields)["oauth_token_secret"]};
        complete(std::move(signIn), std::move(account));
      });
  // Says only that the address was taken; the exchange is still running and reports through the
  // completion.
  return true;
}

}  // namespace platform::social
