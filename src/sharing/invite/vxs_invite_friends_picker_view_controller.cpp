/*
 * Shows the user's Facebook friends, lets them tick some and hands the ticked ones to the invite
 * dialog. The static show methods log in first and put the picker on screen once accessToken is
 * set; viewDidLoad then loads the friends page by page with that token. Ticks live in recipients,
 * from which the cells, the button and the dialog's "to" list are filled. The dialog answers
 * through the delegate methods, which dismiss it and, after a finished invite, close the picker
 * too. Callbacks that outlive a call hold the picker weakly, except the show completions, which
 * keep it alive until it is shown.
 */
#include "src/sharing/invite/vxs_invite_friends_picker_view_controller.h"

#include "platform/facebook/facebook.h"
#include "platform/foundation/run_loop.h"
#include "platform/social/accounts.h"
#include "platform/social/social_request.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/resources/vx_image_loader.h"
#include "src/sharing/social/vxs_text.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/readymade/vx_activity_overlay_view.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"

#include <algorithm>
#include <cmath>

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::LayoutAttribute;

namespace {

constexpr double kInviteButtonHeight = 50;
constexpr double kPickerRowHeight = 56;

// Callers check the result for null and go on without styling.
std::shared_ptr<VXStyleSheet> pickerSheet() {
  return VXStyleSheet::globalStyleSheet();
}

// The friends address on the configured Graph host.
platform::URL friendsURL() {
  // Trailing slashes are cut so that the path below does not begin with two. An address that does
  // not parse ends as an empty URL.
  std::string base = platform::facebook::Settings::graphBaseURL().absoluteString();
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  return platform::URL::parse(base + "/me/friends").value_or(platform::URL());
}

// A next page is followed only on the Graph host it came from.
bool isGraphPage(const platform::URL& url) {
  // Scheme, host and port must agree with the configured base. Following a page means sending the
  // account's token along, so a page elsewhere must not pass.
  const platform::URL graph = platform::facebook::Settings::graphBaseURL();
  return url.scheme() == graph.scheme() && url.host() == graph.host() &&
         url.effectivePort() == graph.effectivePort();
}

// Turns off the constraints made from the autoresizing mask, which would conflict with the ones
// loadView adds. Returns the same view so it can wrap a construction.
template <typename V>
std::shared_ptr<V> pickerConstrained(std::shared_ptr<V> view) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  return view;
}

}  // namespace

// The storyboard scene's interface: its own bar, the hint, the list and the invite button.
void VXSInviteFriendsPickerViewController::loadView() {
  auto* picker = this;
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  auto bar = pickerConstrained(std::make_shared<platform::ui::NavigationBar>());
  auto hint = pickerConstrained(std::make_shared<platform::ui::Label>());
  hint->setNumberOfLines(0);
  hint->setTextAlignment(platform::graphics::TextAlignment::Center);
  auto table = pickerConstrained(std::make_shared<platform::ui::TableView>(Rect(0, 0, 375, 500)));
  auto button = pickerConstrained(std::make_shared<platform::ui::Button>());
  // Later subviews lie above earlier ones: the hint stands over the table, and the bar and the
  // button cover both.
  for (const std::shared_ptr<platform::ui::View>& v :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{table, hint, bar, button})
    root->addSubview(v);
  auto* r = root.get();
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> c;
  for (auto* v : std::initializer_list<platform::ui::View*>{bar.get(), hint.get(), table.get(),
                                                            button.get()}) {
    // The two pins name their views in opposite order, so a positive constant insets on either
    // side. The hint gets 16 points left and right, the other views span the full width.
    c.push_back(
        vxPin(v, LayoutAttribute::Leading, r, LayoutAttribute::Leading, v == hint.get() ? 16 : 0));
    c.push_back(vxPin(r, LayoutAttribute::Trailing, v, LayoutAttribute::Trailing,
                      v == hint.get() ? 16 : 0));
  }
  c.push_back(vxPin(bar.get(), LayoutAttribute::Top, r, LayoutAttribute::Top, 0));
  c.push_back(vxFixed(bar.get(), LayoutAttribute::Height, 64));
  // Kept in a variable because viewDidLoad sets it to 0 when a navigation controller brings its
  // own bar. The 64 here is the height of the bar above.
  auto tableTop = vxPin(table.get(), LayoutAttribute::Top, r, LayoutAttribute::Top, 64);
  c.push_back(tableTop);
  c.push_back(vxPin(hint.get(), LayoutAttribute::Top, table.get(), LayoutAttribute::Top, 10));
  c.push_back(vxPin(table.get(), LayoutAttribute::Bottom, r, LayoutAttribute::Bottom, 0));
  c.push_back(vxFixed(button.get(), LayoutAttribute::Height, kInviteButtonHeight));
  // With the root's bottom as the first item, -50 puts the button's bottom 50 points below the
  // root's, so the button starts just out of sight. updateInviteButton moves it to 0 to show it.
  auto buttonBottom = vxPin(r, LayoutAttribute::Bottom, button.get(), LayoutAttribute::Bottom,
                            -kInviteButtonHeight);
  c.push_back(buttonBottom);
  // The constraints are installed before their pointers are stored, and the root then keeps them.
  // The picker's own pointer to the button's constraint is weak.
  platform::ui::addConstraints(*root, c);
  picker->setView(root);
  picker->tableView = table;
  picker->inviteButton = button;
  picker->invitationHintLabel = hint;
  picker->customNavigationBar = bar;
  picker->tableViewTopConstraint = tableTop;
  picker->inviteButtonBottomConstraint = buttonBottom;
  picker->titleNavigationItem = std::make_shared<platform::ui::NavigationItem>();
  picker->skipButton = std::make_shared<platform::ui::BarButtonItem>();
  picker->titleNavigationItem->setRightBarButtonItem(picker->skipButton);
  bar->setItems({picker->titleNavigationItem});
}

namespace {

std::shared_ptr<platform::ui::ViewController> makePicker() {
  return std::make_shared<VXSInviteFriendsPickerViewController>();
}

std::shared_ptr<platform::ui::ViewController> makeDialog() {
  return std::make_shared<VXSInviteDialogViewController>();
}

}  // namespace

// --- Cell --------------------------------------------------------------------------------

VXSInviteFriendsPickerCell::VXSInviteFriendsPickerCell()
    : TableViewCell(platform::ui::TableViewCellStyle::Default, identifier()) {
  // The subviews get no frames here; layoutSubviews places them once the cell has a size.
  nameLabel = std::make_shared<platform::ui::Label>();
  photoImageView = std::make_shared<platform::ui::ImageView>();
  photoImageView->setClipsToBounds(true);
  photoImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  selectionIndicatorView = std::make_shared<platform::ui::ImageView>();
  selectionIndicatorView->setUserInteractionEnabled(false);
  selectionIndicatorView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  contentView()->addSubview(photoImageView);
  contentView()->addSubview(nameLabel);
  contentView()->addSubview(selectionIndicatorView);
  contentView()->setBackgroundColor(platform::graphics::Color::clearColor());
  if (auto s = pickerSheet()) {
    setBackgroundColor(s->tableBgColor());
    setStyleSheetFont(*nameLabel, s->tableCellLabelFont());
  }
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  // Has to come after selectionIndicatorView is created, because it sets that view's image.
  setChecked(false);
}

void VXSInviteFriendsPickerCell::setChecked(bool checked) {
  checked_ = checked;
  // The empty ring of a friend not ticked is drawn in a quiet grey.
  selectionIndicatorView->setImage(
      checked ? platform::graphics::Image::imageNamed("ic_invite_check_multi")
              : imageNamed("ic_invite_check", platform::graphics::Color::fromRgbHex(0x616161)));
}

void VXSInviteFriendsPickerCell::setPhotWithURL(
    const std::string& url,
    std::shared_ptr<const platform::graphics::Image> placeholder) {
  // The placeholder goes in at once, so a reused cell stops showing the former friend's photo, and
  // it stays when the address is unusable or the load brings no image.
  photoImageView->setImage(std::move(placeholder));
  // The earlier load is cancelled with the token it was started under, so this must happen before
  // requester_ is replaced below.
  if (loader_)
    loader_->cancelForObject(requester_);
  loader_.reset();
  // Text that does not parse, or an address that is neither http nor https, ends here with the
  // placeholder. The picker relies on this when it passes an empty address for a silhouette.
  auto address = platform::URL::parse(url);
  if (!address || (address->scheme() != "https" && address->scheme() != "http"))
    return;
  loader_ = std::make_shared<VXImageLoader>(*address);
  requester_ = VXNewResourceRequesterToken();
  std::weak_ptr<VXSInviteFriendsPickerCell> weak = sharedAs<VXSInviteFriendsPickerCell>();
  auto loader = loader_;
  // The block is added before start, so it is in place whenever the load ends. It carries its own
  // loader to compare with loader_, which tells a late answer from the current one.
  loader_->addCompletionBlock(
      [weak, loader](VXResourceLoader&) {
        auto self = weak.lock();
        // A reused cell shows another friend by now.
        if (!self || self->loader_ != loader)
          return;
        if (auto image = loader->image())
          self->photoImageView->setImage(image);
      },
      requester_);
  loader_->start();
}

void VXSInviteFriendsPickerCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  if (loader_)
    loader_->cancelForObject(requester_);
  // With loader_ empty, a completion that still arrives no longer matches and leaves the image
  // alone.
  loader_.reset();
}

void VXSInviteFriendsPickerCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  // The photo is a square with 8 points above and below, made round by a radius of half its side.
  // In a content view of 375 by 56 the side is 40 and the radius 20.
  const double side = std::max(0.0, b.height() - 16);
  photoImageView->setFrame(Rect(15, 8, side, side));
  photoImageView->layer()->setCornerRadius(side / 2);
  selectionIndicatorView->setFrame(Rect(b.width() - 15 - 24, (b.height() - 24) / 2, 24, 24));
  // The width leaves room for the photo, the indicator and the gaps. At 375 wide with a 40 point
  // photo the name starts at 67 and is 257 wide, ending at 324, which is 12 points before the
  // indicator at 336.
  nameLabel->setFrame(
      Rect(15 + side + 12, 0, std::max(0.0, b.width() - side - 12 - 15 - 24 - 27), b.height()));
}

// --- Picker ------------------------------------------------------------------------------

std::shared_ptr<VXSInviteFriendsPickerViewController>
VXSInviteFriendsPickerViewController::initWithTitle(const std::string& title,
                                                    const std::string& message,
                                                    const std::string& hint,
                                                    const std::string& skipDialogTitle,
                                                    const std::string& skipDialogMessage,
                                                    const std::optional<VXSAccount>& account) {
  // Has to precede the lookup by name below; repeated calls do nothing once the storyboard is
  // registered.
  VXRegisterInviteStoryboard();
  auto storyboard = platform::ui::Storyboard::storyboardWithName(kStoryboardName);
  auto picker = storyboard ? std::dynamic_pointer_cast<VXSInviteFriendsPickerViewController>(
                                 storyboard->instantiateInitialViewController())
                           : nullptr;
  // Callers can get nullptr when the storyboard or its first scene is not available. Both show
  // methods accept that and do nothing.
  if (!picker)
    return nullptr;
  picker->hint = hint;
  picker->title = title;
  picker->message = message;
  picker->skipDialogTitle = skipDialogTitle;
  picker->skipDialogMessage = skipDialogMessage;
  // Without an account the token starts empty. A login through one of the show methods replaces it
  // in either case.
  picker->accessToken = account ? account->oauthToken : std::string();
  return picker;
}

void VXSInviteFriendsPickerViewController::showFacebookLoginIfNeededAndPushViewController(
    const std::shared_ptr<VXSInviteFriendsPickerViewController>& picker,
    platform::ui::NavigationController& navigation,
    bool animated) {
  if (!picker)
    return;
  auto nav = navigation.sharedAs<platform::ui::NavigationController>();
  std::weak_ptr<platform::ui::NavigationController> weakNav = nav;
  // The completion holds the picker strongly because facebookLogin holds it weakly. Otherwise a
  // picker the caller has let go of could be gone before the login ends. The navigation controller
  // is held weakly, and if it has gone nothing is pushed.
  picker->showFacebookLoginIfNeededWithCompletion([picker, weakNav, animated] {
    if (auto n = weakNav.lock())
      n->pushViewController(picker, animated);
  });
}

void VXSInviteFriendsPickerViewController::showFacebookLoginIfNeededAndPresentViewController(
    const std::shared_ptr<VXSInviteFriendsPickerViewController>& picker,
    platform::ui::ViewController& presenting,
    bool animated,
    std::function<void()> completion) {
  if (!picker)
    return;
  std::weak_ptr<platform::ui::ViewController> weakPresenting =
      presenting.sharedAs<platform::ui::ViewController>();
  // Same ownership as in the push variant: the picker is kept for the login, the presenting
  // controller is not. The caller's completion is handed on to the presentation, so it does not
  // run when the login fails.
  picker->showFacebookLoginIfNeededWithCompletion(
      [picker, weakPresenting, animated, completion = std::move(completion)] {
        if (auto p = weakPresenting.lock())
          p->presentViewController(picker, animated, completion);
      });
}

void VXSInviteFriendsPickerViewController::showFacebookLoginIfNeededWithCompletion(
    std::function<void()> completion) {
  facebookLogin(false, std::move(completion));
}

// Logs in and stores the token in accessToken, then calls done. With renew false a token that came
// with the account is used as it is; with renew true, or when that token is empty, the credentials
// are renewed first. done is not called on failure, so callers must not wait for it to clean up.
void VXSInviteFriendsPickerViewController::facebookLogin(bool renew, std::function<void()> done) {
  // The login object is kept in a member so that it lasts beyond this call, until the next login
  // replaces it.
  login_ = VXSLogin::loginToSocialCommunityWithType(
      VXSSocialCommunityTypeFacebook,
      VXSLogin::defaultOptionsForSocialCommunityWithType(VXSSocialCommunityTypeFacebook));
  if (!login_)
    return;
  // Every failure on the way ends it silently: no screen, no message.
  std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
  auto tokenReady = [weak, done](const std::string& token) {
    auto me = weak.lock();
    if (!me)
      return;
    // The token is stored before done runs, since done may show the picker or reload the friends,
    // and both read accessToken.
    me->accessToken = token;
    if (done)
      done();
  };
  login_->loginWithCompletionHandler([tokenReady, renew](int status,
                                                         const std::optional<VXSAccount>& account,
                                                         const std::optional<platform::Error>&) {
    if (status != VXSLoginStatusSucceeded || !account)
      return;
    if (!renew && !account->oauthToken.empty()) {
      // Even a token that is already there goes through the main run loop, so both ways deliver it
      // there and after the login handler has returned.
      platform::RunLoop::main().post(
          [tokenReady, token = account->oauthToken] { tokenReady(token); });
      return;
    }
    VXSLogin::renewCredentialsOfAccount(
        *account, [tokenReady](int renewed, const std::optional<VXSAccount>& fresh,
                               const std::optional<platform::Error>& error) {
          if (renewed != VXSLoginStatusSucceeded || error || !fresh)
            return;
          platform::RunLoop::main().post(
              [tokenReady, token = fresh->oauthToken] { tokenReady(token); });
        });
  });
}

void VXSInviteFriendsPickerViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto s = pickerSheet();
  // A pushed picker uses the navigation controller's bar: the own bar is removed and the table
  // moves up from 64 to 0. A presented picker keeps its own bar.
  if (navigationController()) {
    if (auto bar = customNavigationBar.lock())
      bar->removeFromSuperview();
    vxSetConstant(tableViewTopConstraint, 0);
    setAutomaticallyAdjustsScrollViewInsets(false);
    // The navigation controller's bar takes the place of the own one: it names the screen.
    ViewController::setTitle(title);
  } else if (auto bar = customNavigationBar.lock()) {
    bar->setTranslucent(s && s->facebookInviteTranslucentBar().value_or(false));
  }
  view()->setBackgroundColor(s ? s->bgColorMain() : std::nullopt);
  if (auto table = tableView.lock()) {
    table->setBackgroundColor(platform::graphics::Color::clearColor());
    table->setRowHeight(kPickerRowHeight);
    table->registerCellFactory(VXSInviteFriendsPickerCell::identifier(), [](const std::string&) {
      return std::make_shared<VXSInviteFriendsPickerCell>();
    });
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self()));
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self()));
    // Room for the hint above the first row.
    table->setContentInset({48, 0, kInviteButtonHeight, 0});
  }
  if (auto button = inviteButton.lock()) {
    if (s)
      s->styleBigButton(*button, true);
    button->layer()->setCornerRadius(0);
    std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
    button->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto me = weak.lock())
            me->invitePressed();
        },
        platform::ui::kControlEventTouchUpInside);
  }
  if (auto label = invitationHintLabel.lock()) {
    if (s)
      setStyleSheetFont(*label, s->fontSubline());
    label->setText(hint);
    // The hint wraps within its margins, and the list starts below its last line.
    const double width = std::max(0.0, view()->bounds().width() - 32);
    // 32 is the hint's two margins of 16 from loadView. The text has to be set before it is
    // measured below.
    label->setPreferredMaxLayoutWidth(width);
    if (auto table = tableView.lock()) {
      auto inset = table->contentInset();
      // The hint begins 10 points below the table's top, so 20 leaves 10 under it. A hint 33.4
      // points high gives 34 + 20 = 54 as the start of the first row. This replaces the 48 set
      // above.
      inset.top = std::ceil(label->sizeThatFits({width, 1e9}).height) + 20;
      table->setContentInset(inset);
    }
  }
  // Needs the button and its constraint from loadView. With nobody ticked yet it sets the title to
  // a count of 0 and leaves the button hidden.
  updateInviteButton();
  titleNavigationItem->title = vxsLocalized("Facebook Invite");
  skipButton->title = vxsLocalized("Skip");
  std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
  skipButton->action = [weak](platform::ui::BarButtonItem&) {
    if (auto me = weak.lock())
      me->skipPressed();
  };
  recipients.clear();
  // Read from the login options and passed to the dialog, which builds no address without an app
  // id.
  appId = VXSLogin::defaultOptionsForSocialCommunityWithType(
              VXSSocialCommunityTypeFacebook)[VXSLoginOptionFacebookAppIdKey]
              .stringValue();
  // The completion runs after a successful load and not after a failed one, so on failure the list
  // keeps what it had.
  requestFacebookFriends([weak](std::vector<std::shared_ptr<VXSFacebookFriend>> loaded) {
    auto me = weak.lock();
    if (!me)
      return;
    me->friends = std::move(loaded);
    if (auto table = me->tableView.lock())
      table->reloadData();
  });
}

void VXSInviteFriendsPickerViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  notifications::postNotificationName(kNotifyViewControllerDidAppear,
                                      platform::Value("friends_invite"));
}

void VXSInviteFriendsPickerViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Covers leaving the screen while friends are still loading. The overlay exists once
  // requestFacebookFriends has run.
  if (activity_)
    activity_->hide();
}

// --- Friends -----------------------------------------------------------------------------

void VXSInviteFriendsPickerViewController::requestFacebookFriends(FriendsCompletion completion) {
  // A new load gets its one login back. loadPage called for further pages or after relogin does
  // not pass here, so the flag holds for the whole load.
  reloginUsed_ = false;
  // loadPage and its handler use activity_ without a check, so it has to be created before
  // loadPage is called.
  if (!activity_)
    activity_ = std::make_shared<VXActivityOverlayView>();
  activity_->showLoadingInView(*view(), vxsLocalized("Loading Friends..."));
  loadPage(friendsURL(), {}, 0, std::move(completion));
}

void VXSInviteFriendsPickerViewController::loadPage(
    const platform::URL& url,
    std::vector<std::shared_ptr<VXSFacebookFriend>> loaded,
    int page,
    FriendsCompletion completion) {
  // The first page carries the fields; a next page's address already has them. The token goes
  // with the account, in the request's header, never in the address.
  const platform::Value parameters =
      page == 0 ? platform::Value::dictionary(
                      {{"fields", "id,name,first_name,last_name,picture,devices"}})
                : platform::Value::dictionary({});
  // Held in a member while it runs; the request for the next page takes its place.
  friendRequest_ = platform::social::SocialRequest::requestForServiceType(
      platform::social::kServiceTypeFacebook, platform::social::RequestMethod::GET, url,
      parameters);
  if (!friendRequest_) {
    activity_->showErrorWithText(vxsLocalized("Loading Friends Failed"));
    return;
  }
  // The request acts for the Facebook user of the token.
  auto account = std::make_shared<platform::social::Account>();
  account->accountType = std::make_shared<platform::social::AccountType>("com.apple.facebook");
  // The token is read anew for each page, so a load restarted by relogin uses the renewed one.
  account->credential = platform::social::AccountCredential{accessToken, {}};
  friendRequest_->setAccount(account);
  std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
  // The friends gathered so far travel inside the handler instead of in a member. It is mutable so
  // that it can add to them and move them on to the next page.
  friendRequest_->performRequestWithHandler(
      [weak, loaded = std::move(loaded), page, completion](
          const platform::Data& body, const platform::HTTPURLResponse*,
          const std::optional<platform::Error>& error) mutable {
        auto me = weak.lock();
        if (!me)
          return;
        const VXSFriendsPage answer = VXSReadFriendsPage(
            std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        // Graph answers an expired token with an error status: the code in the body decides.
        if (answer.outcome == VXSFriendsPage::Outcome::TokenExpired && page == 0 &&
            !me->reloginUsed_) {
          me->activity_->hide();
          me->relogin(std::move(completion));
          return;
        }
        // A request error fails the load visibly unless the body still held a friends answer. A
        // second expired token, or one on a later page, also ends up here or in the silent branch
        // below.
        if (error && answer.outcome != VXSFriendsPage::Outcome::Friends) {
          me->activity_->showErrorWithText(vxsLocalized("Loading Friends Failed"));
          return;
        }
        // Without a request error, an error object or an unreadable body just ends the load: the
        // overlay goes and the list stays as it was.
        if (answer.outcome != VXSFriendsPage::Outcome::Friends) {
          me->activity_->hide();
          return;
        }
        for (const auto& f : answer.friends)
          loaded.push_back(f);
        // Pages count from 0, so at most kMaximumPages are requested even if Graph keeps naming a
        // next one. With a limit of 3, pages 0, 1 and 2 are loaded. If the next address does not
        // parse or leaves the Graph host, the friends loaded so far are still delivered.
        if (answer.nextPage && page + 1 < kMaximumPages)
          if (auto next = platform::URL::parse(*answer.nextPage); next && isGraphPage(*next)) {
            me->loadPage(*next, std::move(loaded), page + 1, std::move(completion));
            return;
          }
        me->activity_->hide();
        // Sorting waits for the last page, because the order is over all friends and not within a
        // page.
        if (completion)
          completion(VXSFacebookFriend::orderFacebookFriends(loaded));
      });
}

void VXSInviteFriendsPickerViewController::relogin(FriendsCompletion completion) {
  // One new login per load: a token Graph keeps refusing ends the load.
  reloginUsed_ = true;
  std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
  // Asks for renewal, since the token in hand has just been refused and using it again would fail
  // the same way. The load then starts over at page 0 with an empty list; if the login fails it
  // ends here with the overlay already hidden.
  facebookLogin(true, [weak, completion] {
    auto me = weak.lock();
    if (!me)
      return;
    me->activity_->showLoadingInView(*me->view(), vxsLocalized("Loading Friends..."));
    me->loadPage(friendsURL(), {}, 0, completion);
  });
}

// --- List and ticks ----------------------------------------------------------------------

int VXSInviteFriendsPickerViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                         int) {
  return static_cast<int>(friends.size());
}

std::shared_ptr<platform::ui::TableViewCell>
VXSInviteFriendsPickerViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                     const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXSInviteFriendsPickerCell>(
      table.dequeueReusableCellWithIdentifier(VXSInviteFriendsPickerCell::identifier(), path));
  // A row outside the list yields the cell unfilled, and a cell of another type yields null.
  if (!cell || path.row < 0 || static_cast<size_t>(path.row) >= friends.size())
    return cell;
  const auto& f = friends[static_cast<size_t>(path.row)];
  // Ticks are looked up by pointer, so they hold for the very friend objects in friends. Setting
  // the mark on each fill also clears one left from the cell's former row.
  cell->setChecked(std::find(recipients.begin(), recipients.end(), f) != recipients.end());
  cell->nameLabel->setText(f->name);
  auto placeholder = platform::graphics::Image::imageNamed("ic_invite_placeholder");
  if (f->picture.isSilhouette)
    cell->setPhotWithURL({}, placeholder);
  else
    cell->setPhotWithURL(f->picture.profileUrl, placeholder);
  return cell;
}

void VXSInviteFriendsPickerViewController::tableViewWillDisplayCellForRowAtIndexPath(
    platform::ui::TableView&,
    platform::ui::TableViewCell& cell,
    const IndexPath&) {
  // Replaces the style sheet's background colour that the cell's constructor set.
  cell.setBackgroundColor(platform::graphics::Color::whiteColor());
}

void VXSInviteFriendsPickerViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& path) {
  tickFriendAtRow(path.row);
  // The ring in the cell marks a chosen friend, not the table's selection, so the selection is
  // dropped right away.
  table.deselectRowAtIndexPath(path, true);
}

// Ticks the friend or takes the tick away again. New ticks go to the end of recipients, and this
// order matters: when the selection is too long, invitePressed keeps the ones ticked first. Rows
// outside the list are ignored.
void VXSInviteFriendsPickerViewController::tickFriendAtRow(int row) {
  if (row < 0 || static_cast<size_t>(row) >= friends.size())
    return;
  const auto& f = friends[static_cast<size_t>(row)];
  auto at = std::find(recipients.begin(), recipients.end(), f);
  if (at != recipients.end())
    recipients.erase(at);
  else
    recipients.push_back(f);
  if (auto table = tableView.lock())
    if (auto cell = std::dynamic_pointer_cast<VXSInviteFriendsPickerCell>(
            table->cellForRowAtIndexPath(IndexPath::forRow(row, 0))))
      cell->setChecked(at == recipients.end() ||
                       std::find(recipients.begin(), recipients.end(), f) != recipients.end());
  // Both the count in the title and the button's visibility follow recipients, so this has to run
  // after the change.
  updateInviteButton();
}

void VXSInviteFriendsPickerViewController::updateInviteButton() {
  auto button = inviteButton.lock();
  auto bottom = inviteButtonBottomConstraint.lock();
  if (!button || !bottom)
    return;
  button->setTitle(vxsLocalized("Invite") + " (" + std::to_string(recipients.size()) + ")",
                   platform::ui::kControlStateNormal);
  // Before the first layout the button's frame has no height, and the constant stands in for it.
  const double height =
      button->frame().height() > 0 ? button->frame().height() : kInviteButtonHeight;
  // Minus the height puts the button just below the lower edge, 0 sets it on the edge.
  const double target = recipients.empty() ? -height : 0.0;
  // Going from one tick to two changes the title and stops here; the button slides when the first
  // friend is ticked or the last one unticked.
  if (bottom->constant() == target)
    return;
  // The constant changes outside the animation and the layout runs inside it, which is what makes
  // the button slide instead of jump.
  bottom->setConstant(target);
  std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
  platform::ui::View::animateWithDuration(0.4, [weak] {
    if (auto me = weak.lock())
      me->view()->layoutIfNeeded();
  });
}

// --- Invite, dialog and skip -------------------------------------------------------------

void VXSInviteFriendsPickerViewController::invitePressed() {
  // The dialog is not opened with an empty list.
  if (recipients.empty())
    return;
  if (recipients.size() <= static_cast<size_t>(kMaximumRecipients)) {
    openDialog();
    return;
  }
  // Cuts the list to the friends ticked first. The size is above the limit here, so resize can
  // only shorten and adds no null friends.
  recipients.resize(kMaximumRecipients);
  // Rows that lost their tick are redrawn; the button's count follows below.
  if (auto table = tableView.lock())
    table->reloadData();
  updateInviteButton();
  std::string filled = vxsLocalized(
      "A maximum of %d friends can be invited at a time. Your selection was shortened to %d "
      "friends.");
  // The text names the limit twice. Each round replaces the first "%d" left, so the second round
  // finds the second one, and a translation with fewer of them is no problem.
  for (int i = 0; i < 2; ++i)
    if (auto at = filled.find("%d"); at != std::string::npos)
      filled.replace(at, 2, std::to_string(kMaximumRecipients));
  // The selection is already cut when the question appears. "Invite" leads back to invitePressed,
  // which now passes the limit test; "Cancel" leaves the shortened selection for the user to
  // change.
  alert_ = platform::ui::AlertView::create(
      vxsLocalized("Invitation Limit"), filled,
      std::static_pointer_cast<platform::ui::AlertViewDelegate>(self()), vxsLocalized("Cancel"),
      {vxsLocalized("Invite")});
  alert_->setTag(kLimitAlertTag);
  alert_->show();
}

void VXSInviteFriendsPickerViewController::openDialog() {
  platform::Value to = platform::Value::array({});
  // The friends go in as objects. inviteUrlWithParams casts them back and takes their ids.
  for (const auto& f : recipients)
    to.mutableArray().push_back(platform::Value(std::static_pointer_cast<platform::Object>(f)));
  auto storyboard = platform::ui::Storyboard::storyboardWithName(kStoryboardName);
  dialog_ = storyboard ? std::dynamic_pointer_cast<VXSInviteDialogViewController>(
                             storyboard->instantiateViewControllerWithIdentifier(
                                 VXSInviteDialogViewController::kStoryboardIdentifier))
                       : nullptr;
  if (!dialog_)
    return;
  // Delegate and parameters are set before the dialog is presented, because its viewDidLoad builds
  // the request from parameters and would fail without the app id.
  dialog_->setDelegate(std::static_pointer_cast<VXSInviteDialogDelegate>(self()));
  dialog_->parameters = platform::Value::dictionary({{"app_id", appId},
                                                     {"message", message},
                                                     {"title", title},
                                                     {"access_token", accessToken},
                                                     {"to", to}});
  presentViewController(dialog_, true);
}

void VXSInviteFriendsPickerViewController::inviteDialogDidFinish(VXSInviteDialogViewController&) {
  // Posted before the dismissal, so listeners hear of the invite even if the picker is gone by the
  // time the completion runs.
  notifications::postNotificationName(kNotifyInviteFriendsPickerDidInviteFriends);
  std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
  // The dialog goes without animation and the picker itself follows in the completion, when it no
  // longer has the dialog on top of it.
  dismissViewControllerAnimated(false, [weak] {
    auto me = weak.lock();
    if (!me)
      return;
    me->dialog_.reset();
    // The picker was either presented or pushed, and the way out has to match the way in.
    if (me->presentingViewController())
      me->dismissViewControllerAnimated(true);
    else if (auto nav = me->navigationController())
      nav->popViewControllerAnimated(true);
  });
}

void VXSInviteFriendsPickerViewController::inviteDialogDidCancel(VXSInviteDialogViewController&) {
  std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
  // The picker stays open with its ticks, so the user can change them and try again. The dialog is
  // held until its dismissal is done.
  dismissViewControllerAnimated(true, [weak] {
    if (auto me = weak.lock())
      me->dialog_.reset();
  });
}

void VXSInviteFriendsPickerViewController::inviteDialogDidFail(VXSInviteDialogViewController&) {
  std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
  dismissViewControllerAnimated(true, [weak] {
    auto me = weak.lock();
    if (!me)
      return;
    me->dialog_.reset();
    // Shown from the completion, after the dialog has left the screen. It has no delegate because
    // no button needs an answer.
    me->alert_ = platform::ui::AlertView::create(
        vxsLocalized("Facebook Invite"),
        vxsLocalized("Loading Facebook invite failed. Check your internet connection or try again "
                     "later."),
        {}, vxsLocalized("Okay"));
    me->alert_->show();
  });
}

void VXSInviteFriendsPickerViewController::skipPressed() {
  // "Skip" takes the place of the cancel button and "Continue" is the other one, so here
  // cancelling the alert means leaving the picker. alertViewClickedButtonAtIndex depends on that
  // order.
  alert_ = platform::ui::AlertView::create(
      skipDialogTitle, skipDialogMessage,
      std::static_pointer_cast<platform::ui::AlertViewDelegate>(self()), vxsLocalized("Skip"),
      {vxsLocalized("Continue")});
  // Both questions report to the same delegate method, and the tag tells them apart there.
  alert_->setTag(kSkipAlertTag);
  alert_->show();
}

void VXSInviteFriendsPickerViewController::alertViewClickedButtonAtIndex(
    platform::ui::AlertView& alert,
    int buttonIndex) {
  const bool cancel = buttonIndex == alert.cancelButtonIndex();
  if (alert.tag() == kLimitAlertTag && !cancel) {
    std::weak_ptr<VXSInviteFriendsPickerViewController> weak = self();
    // Posted, so that the dialog opens after the alert has finished handling the click.
    platform::RunLoop::main().post([weak] {
      if (auto me = weak.lock())
        me->invitePressed();
    });
  } else if (alert.tag() == kSkipAlertTag && cancel) {
    // "Skip" closes the picker the way it was opened and posts no invite notification. "Continue"
    // matches neither branch, so the picker simply stays.
    if (presentingViewController())
      dismissViewControllerAnimated(true);
    else if (auto nav = navigationController())
      nav->popViewControllerAnimated(true);
  }
}

// Registers the two scenes under the storyboard's name, and does so once: later calls find the
// name taken and return. initWithTitle calls it before its lookup, and openDialog relies on that
// registration.
void VXRegisterInviteStoryboard() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (registry.hasStoryboard(VXSInviteFriendsPickerViewController::kStoryboardName))
    return;
  platform::ui::StoryboardDescription description;
  // This must equal the first scene's name below, since initWithTitle asks for the initial
  // controller and expects a picker.
  description.initialScene = "VXSInviteFriendsPickerViewController";
  description.scenes = {{"VXSInviteFriendsPickerViewController", makePicker},
                        {VXSInviteDialogViewController::kStoryboardIdentifier, makeDialog}};
  registry.registerStoryboard(VXSInviteFriendsPickerViewController::kStoryboardName, description);
}
