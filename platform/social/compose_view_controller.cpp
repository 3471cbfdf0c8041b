/*
 * Shows a compose sheet for one of three social networks and posts what the user wrote for the
 * first stored account that has a credential. The factory gives a controller only when there is
 * such an account; text, links and images set on it are redrawn on the sheet at each change.
 * Posting reads the text back from the sheet, sends a request and waits for the answer: success
 * ends the compose, failure raises an alert whose buttons lead back to posting or to cancelling.
 * Two flags carry the state, one for a request in flight and one for a result already given.
 */
#include "platform/social/compose_view_controller.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "platform/social/social_request.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_view.h"

namespace platform::social {

namespace {

// One row per network. serviceType is the lookup key, accountType finds the accounts in the store,
// and defaultBase followed by one of the two paths gives the address to post to.
struct Network {
  const char* serviceType;
  const char* accountType;
  const char* title;
  const char* textPath;   // status update
  const char* mediaPath;  // status update with an image
  const char* defaultBase;
};

// The constructor, post() and failed() use the row without a null check, so a service type must
// have a row here before a controller is made for it.
const Network kNetworks[] = {
    {kServiceTypeTwitter, kAccountTypeIdentifierTwitter, "Twitter", "/1.1/statuses/update.json",
     "/1.1/statuses/update_with_media.json", "https://api.twitter.com"},
    {kServiceTypeSinaWeibo, kAccountTypeIdentifierSinaWeibo, "Sina Weibo",
     "/2/statuses/update.json", "/2/statuses/upload.json", "https://api.weibo.com"},
    {kServiceTypeFacebook, kAccountTypeIdentifierFacebook, "Facebook", "/me/feed", "/me/photos",
     "https://graph.facebook.com"},
};

const Network* networkFor(const std::string& serviceType) {
  for (const auto& n : kNetworks)
    if (serviceType == n.serviceType)
      return &n;
  return nullptr;
}

// Gives the first stored account that carries a credential. Accounts without one are passed over
// because SocialRequest refuses to prepare a request for them.
std::shared_ptr<Account> firstAccount(const std::string& serviceType,
                                      const std::shared_ptr<AccountStore>& store) {
  const Network* n = networkFor(serviceType);
  // An unknown network and an account type switched off in the settings both end here, before the
  // store is asked for anything.
  if (!n || !AccountStore::accessAllowedBySetting(n->accountType))
    return nullptr;
  auto type = store->accountTypeWithAccountTypeIdentifier(n->accountType);
  for (auto& a : store->storedAccounts(type))
    if (a->credential)
      return a;
  return nullptr;
}

}  // namespace

// The sheet: the account, the text, what goes along.
class ComposeViewController::Sheet : public ui::ViewController {
 public:
  // The labels and the text view are null until this has run, which is why show() and typed() load
  // the view first.
  void loadView() override {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 667));
    root->setBackgroundColor(ui::Color::white(0.96));
    from_ = std::make_shared<ui::Label>(ui::Rect(15, 72, 345, 24));
    from_->setFont(graphics::Font::systemFontOfSize(13));
    // Secondary text that reads on the sheet (the mid grey gives 3.7:1).
    from_->setTextColor(ui::Color::white(0.4));
    root->addSubview(from_);
    text_ = std::make_shared<ui::TextView>(ui::Rect(10, 100, 355, 200));
    text_->setFont(graphics::Font::systemFontOfSize(17));
    root->addSubview(text_);
    // The text view covers y 100 to 300, so this label starts just under it at 306; its 40 points
    // hold the two lines allowed below.
    extras_ = std::make_shared<ui::Label>(ui::Rect(15, 306, 345, 40));
    extras_->setFont(graphics::Font::systemFontOfSize(13));
    extras_->setTextColor(ui::Color::darkGrayColor());
    extras_->setNumberOfLines(2);
    root->addSubview(extras_);
    setView(root);
  }
  // Overwrites the text view with the given text. The constructor calls this before the sheet is
  // on screen, so the view may have to be loaded here.
  void show(const std::string& from, const std::string& text, const std::string& extras) {
    loadViewIfNeeded();
    from_->setText("From: " + from);
    text_->setText(text);
    extras_->setText(extras);
  }
  std::string typed() {
    loadViewIfNeeded();
    return text_->text();
  }

 private:
  std::shared_ptr<ui::Label> from_, extras_;
  std::shared_ptr<ui::TextView> text_;
};

// Cancel closes the sheet, Try Again posts again.
class ComposeViewController::AlertAnswer : public ui::AlertViewDelegate {
 public:
  // The controller owns this delegate through alertAnswer_, so a strong pointer back would form a
  // cycle and neither would be freed.
  explicit AlertAnswer(std::weak_ptr<ComposeViewController> owner) : owner_(std::move(owner)) {}
  // Only the Try Again index posts; each other index counts as Cancel. If the controller is
  // already gone, the answer is dropped.
  void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int index) override {
    auto owner = owner_.lock();
    if (!owner)
      return;
    if (index == alert.firstOtherButtonIndex())
      owner->post();
    else
      owner->cancel();
  }

 private:
  std::weak_ptr<ComposeViewController> owner_;
};

bool ComposeViewController::isAvailableForServiceType(const std::string& serviceType,
                                                      const std::shared_ptr<AccountStore>& store) {
  // Applies the same test as the factory, so the two agree as long as the accounts and settings do
  // not change in between.
  return firstAccount(serviceType, store ? store : AccountStore::create()) != nullptr;
}

std::shared_ptr<ComposeViewController> ComposeViewController::composeViewControllerForServiceType(
    const std::string& serviceType,
    std::shared_ptr<AccountStore> store) {
  if (!store)
    store = AccountStore::create();
  auto account = firstAccount(serviceType, store);
  if (!account)
    return nullptr;
  // The store and account are handed over to the controller, which keeps both for its lifetime.
  return std::make_shared<ComposeViewController>(serviceType, std::move(store), std::move(account));
}

ComposeViewController::ComposeViewController(std::string serviceType,
                                             std::shared_ptr<AccountStore> store,
                                             std::shared_ptr<Account> account)
    : serviceType_(std::move(serviceType)),
      store_(std::move(store)),
      account_(std::move(account)),
      sheet_(std::make_shared<Sheet>()) {
  // The sheet is the only screen in the stack, and its navigation item supplies the bar buttons
  // set below.
  setViewControllers({sheet_}, false);
  sheet_->setTitle(networkFor(serviceType_)->title);
  // The button handlers capture a plain this because shared_from_this() cannot be used until
  // construction has finished. The buttons hang on sheet_, which this controller holds.
  sheet_->navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      "Cancel", ui::BarButtonItemStyle::Plain, [this](ui::BarButtonItem&) { cancel(); }));
  sheet_->navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      "Post", ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { post(); }));
  sheet_->show(account_->username, text_, "");
}

ComposeViewController::~ComposeViewController() = default;

// Stores the text and rebuilds the line below it from all links and images. Two links and three
// images give both links and then "3 image(s)", with two spaces between the entries.
bool ComposeViewController::setInitialText(std::string text) {
  text_ = std::move(text);
  std::string extras;
  for (const auto& u : urls_)
    extras += (extras.empty() ? "" : "  ") + u.absoluteString();
  if (!images_.empty())
    extras += (extras.empty() ? "" : "  ") + std::to_string(images_.size()) + " image(s)";
  sheet_->show(account_->username, text_, extras);
  return true;
}

bool ComposeViewController::addImage(std::shared_ptr<const graphics::Image> image) {
  if (!image)
    return false;
  images_.push_back(std::move(image));
  // Redraws the sheet with the new count. The argument is a copy of text_, so moving it back into
  // text_ loses nothing.
  return setInitialText(text_);
}

bool ComposeViewController::addURL(URL url) {
  urls_.push_back(std::move(url));
  return setInitialText(text_);
}

// Sends the sheet's content, both for the Post button and for Try Again. It must run on a
// controller owned by a shared_ptr, since the handler below takes a weak pointer from
// shared_from_this().
void ComposeViewController::post() {
  // A second press while a request is out would post the message twice, and nothing may be sent
  // once a result has been given.
  if (finished_ || sending_)
    return;
  // Takes over what the user typed, so that text() and the failure alert show the text that was
  // sent.
  text_ = sheet_->typed();
  const Network* n = networkFor(serviceType_);
  // Facebook takes the text as "message" and a link in a field of its own. The others take
  // "status" with the links appended: "Hi" and one link become "Hi", a space and the link.
  bool facebook = serviceType_ == kServiceTypeFacebook;
  std::string message = text_;
  if (!facebook)
    for (const auto& u : urls_)
      message += " " + u.absoluteString();
  Value parameters = Value::dictionary({{facebook ? "message" : "status", message}});
  if (facebook && !urls_.empty())
    parameters.set("link", urls_.front().absoluteString());
  std::string path = images_.empty() ? n->textPath : n->mediaPath;
  // The address is joined from table constants, so the parse result is used unchecked. A
  // configured base address is applied later, when the request is prepared.
  auto request = SocialRequest::requestForServiceType(
      serviceType_, RequestMethod::POST, *URL::parse(std::string(n->defaultBase) + path), parameters);
  request->setAccount(account_);
  for (size_t i = 0; i < images_.size(); ++i) {
    // Images are encoded again whatever their source was, because the part is declared as
    // image/jpeg. File names count from 1: index 0 becomes image1.jpg.
    auto jpeg = graphics::encodeJpeg(images_[i]->bitmap(), 0.85);
    if (jpeg)
      request->addMultipartData(std::move(*jpeg), facebook ? "source" : "media[]", "image/jpeg",
                                "image" + std::to_string(i + 1) + ".jpg");
  }
  sending_ = true;
  // With a weak pointer a request in flight does not keep a closed controller alive; its answer is
  // then ignored.
  std::weak_ptr<ComposeViewController> weak =
      std::static_pointer_cast<ComposeViewController>(shared_from_this());
  request->performRequestWithHandler(
      [weak](const Data&, const HTTPURLResponse*, const std::optional<Error>& error) {
        auto self = weak.lock();
        if (!self)
          return;
        // Cleared before failed() shows the alert, or the guard in post() would swallow Try Again.
        self->sending_ = false;
        if (error)
          self->failed();
        else
          self->finish(ComposeViewControllerResult::Done);
      });
}

void ComposeViewController::failed() {
  // The delegate is made once and serves later failures too, while the alert is created anew each
  // time with the current text.
  if (!alertAnswer_)
    alertAnswer_ = std::make_shared<AlertAnswer>(
        std::static_pointer_cast<ComposeViewController>(shared_from_this()));
  alert_ = ui::AlertView::create(
      "Cannot Send Message",
      "The message, \"" + text_ + "\" cannot be sent because the connection to " +
          networkFor(serviceType_)->title + " failed.",
      alertAnswer_, "Cancel", {"Try Again"});
  alert_->show();
}

void ComposeViewController::cancel() {
  finish(ComposeViewControllerResult::Cancelled);
}

// The first result wins: a Done that arrives after Cancel is dropped here, so the completion
// handler is called at most once.
void ComposeViewController::finish(ComposeViewControllerResult result) {
  if (finished_)
    return;
  finished_ = true;
  if (completion_) {
    // The copy lets the queued block run even if this controller is destroyed first, and queuing
    // it means the handler does not run inside the button's own call.
    auto handler = completion_;
    DispatchQueue::main()->async([handler, result] { handler(result); });
  }
}

}  // namespace platform::social
