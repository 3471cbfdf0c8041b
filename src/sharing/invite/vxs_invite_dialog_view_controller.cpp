/*
 * Builds the address of Facebook's app-request dialog, sends it to the desktop's browser and
 * reports at most one outcome to the delegate. viewDidLoad reads parameters, so they must be set
 * before the view loads. From then on the web view's callbacks decide the end: an "fbconnect"
 * address finishes or cancels the dialog, a foreign page or a failed load fails it. These ways
 * meet in end, whose ended_ flag lets the first outcome through and drops later ones.
 */
#include "src/sharing/invite/vxs_invite_dialog_view_controller.h"

#include "platform/facebook/facebook.h"
#include "platform/foundation/run_loop.h"
#include "src/sharing/invite/vxs_facebook_friend.h"

namespace {

enum Outcome { kFinished, kCancelled, kFailed };

bool isLoopbackHost(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

}  // namespace

std::string VXSInviteUtility::stringByURLEncodingString(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15 for bytes above 0x7F, as
  // the index into kHex must. A space becomes "%20", and "é", the bytes C3 A9, becomes "%C3%A9".
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    }
  }
  return out;
}

std::optional<platform::URLRequest> VXSInviteDialogViewController::inviteUrlWithParams(
    const platform::Value& parameters,
    const std::string& redirectURI) {
  // A dialog without the app could only fail at Facebook.
  if (parameters["app_id"].stringValue().empty())
    return std::nullopt;
  platform::Value query = parameters.isDictionary() ? parameters : platform::Value::dictionary({});
  // The browser signs the dialog in with the user's own session; a token in the address would
  // stand in every local user's process list and in the browser's history.
  query.mutableDictionary().erase("access_token");
  query.mutableDictionary()["redirect_uri"] = redirectURI;
  query.mutableDictionary()["display"] = "touch";
  query.mutableDictionary()["frictionless"] = "0";
  query.mutableDictionary()["get_frictionless_recipients"] = "0";
  std::string to;
  // An entry of "to" is either a friend object or a plain value that is itself the id. Entries
  // without an id are skipped, so "12", "" and "34" give "12,34", which the encoding below turns
  // into "12%2C34".
  for (const auto& item : parameters["to"].asArray()) {
    auto f = item.asObjectOf<VXSFacebookFriend>();
    std::string id = f ? f->identifierString() : item.stringValue();
    if (id.empty())
      continue;
    to += (to.empty() ? "" : ",") + id;
  }
  query.mutableDictionary()["to"] = to;
  std::string joined;
  for (const auto& [key, value] : query.asDictionary()) {
    joined += joined.empty() ? "" : "&";
    joined += key + "=" + VXSInviteUtility::stringByURLEncodingString(value.stringValue());
  }
  std::string base = platform::facebook::Settings::dialogBaseURL().absoluteString();
  // Trailing slashes go, because the path appended below starts with its own.
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  auto url = platform::URL::parse(base + "/dialog/apprequests?" + joined);
  if (!url)
    return std::nullopt;
  return platform::URLRequest(*url);
}

std::optional<platform::URL> VXSInviteDialogViewController::appRedirectURL(
    const platform::Value& parameters) {
  std::string appID = platform::facebook::Settings::defaultAppID();
  if (appID.empty())
    appID = parameters["app_id"].stringValue();
  if (appID.empty())
    return std::nullopt;
  return platform::URL::parse(
      "fb" + appID + platform::facebook::Settings::defaultUrlSchemeSuffix() + "://success");
}

bool VXSInviteDialogViewController::isDialogPage(const platform::URL& url) {
  const platform::URL base = platform::facebook::Settings::dialogBaseURL();
  if (url.host() != base.host() || url.effectivePort() != base.effectivePort())
    return false;
  return url.scheme() == "https" || (url.scheme() == "http" && isLoopbackHost(url.host()));
}

void VXSInviteDialogViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto web = webView.lock();
  if (!web) {
    web = std::make_shared<platform::ui::WebView>(view()->bounds());
    web->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
    view()->addSubview(web);
    // The member is a weak pointer: the view hierarchy owns the web view, so it has to be added as
    // a subview before the local pointer goes away.
    webView = web;
  }
  web->setDelegate(std::static_pointer_cast<platform::ui::WebViewDelegate>(
      sharedAs<VXSInviteDialogViewController>()));
  auto appReturn = appRedirectURL(parameters);
  auto pageReturn = platform::URL::parse(kRedirectURI);
  auto request =
      appReturn ? inviteUrlWithParams(parameters, appReturn->absoluteString()) : std::nullopt;
  if (request && pageReturn) {
    web->loadRequestInBrowser(*request, *pageReturn, *appReturn);
    return;
  }
  // Nothing to show: the picker hears of it once the dialog is on screen.
  std::weak_ptr<VXSInviteDialogViewController> weak = sharedAs<VXSInviteDialogViewController>();
  platform::RunLoop::main().post([weak] {
    if (auto self = weak.lock())
      self->end(kFailed);
  });
}

bool VXSInviteDialogViewController::webViewShouldStartLoadWithRequest(
    platform::ui::WebView&,
    const platform::URLRequest& request,
    platform::ui::WebViewNavigationType) {
  if (request.url.scheme() == "fbconnect") {
    end(request.url.query() ? kFinished : kCancelled);
    return false;
  }
  if (ended_)
    return false;
  if (!isDialogPage(request.url)) {
    end(kFailed);
    return false;
  }
  return true;
}

void VXSInviteDialogViewController::webViewDidFailLoadWithError(platform::ui::WebView&,
                                                                const platform::Error&) {
  // A load stopped because the dialog ended is no failure.
  end(kFailed);
}

void VXSInviteDialogViewController::end(int outcome) {
  if (ended_)
    return;
  // Set before the delegate is called: if dismissing the dialog there stops a load,
  // webViewDidFailLoadWithError comes back here and must find the dialog ended.
  ended_ = true;
  auto d = delegate();
  if (!d)
    return;
  if (outcome == kFinished)
    d->inviteDialogDidFinish(*this);
  else if (outcome == kCancelled)
    d->inviteDialogDidCancel(*this);
  else
    d->inviteDialogDidFail(*this);
}
