#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/facebook/facebook.h"
#include "platform/foundation/application.h"
#include "platform/foundation/browser_opener.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/settling.h"
#include "platform/ui/window.h"
#include "platform/webview/web_view.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/sharing/invite/vxs_facebook_friend.h"
#include "src/sharing/invite/vxs_invite_dialog_view_controller.h"
#include "src/sharing/invite/vxs_invite_friends_picker_view_controller.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/uikit/readymade/vx_activity_overlay_view.h"
#include "tests/src/sharing/sharing_fixture.h"
#include "tests/support/server_double.h"
#include "tests/support/virtual_time_pump.h"

namespace kv::test {
namespace {

using platform::Value;

// The devices text is inserted as raw JSON, and when it is empty the key is left out altogether,
// which is how the tests reach a friend without devices. Names are not escaped, so they must not
// contain quotes or backslashes.
std::string friendJson(int id,
                       const std::string& first,
                       const std::string& last,
                       const std::string& devices = "") {
  return R"({"id":")" + std::to_string(id) + R"(","name":")" + first + " " + last +
         R"(","first_name":")" + first + R"(","last_name":")" + last +
         R"(","picture":{"data":{"is_silhouette":true,"url":"https://x/p.jpg"}})" +
         (devices.empty() ? "" : R"(,"devices":)" + devices) + "}";
}

std::vector<std::string> lastNames(const std::vector<std::shared_ptr<VXSFacebookFriend>>& friends) {
  std::vector<std::string> out;
  for (const auto& f : friends)
    out.push_back(f->lastName);
  return out;
}

// Ids 1 and 4 have iOS devices, so Berg and Zorn come first when ordered; Adler with Android and
// Moser without devices share the second group.
TEST(FriendsReader, ReadsEntriesDevicesPagingAndErrors) {
  const std::string page =
      R"({"data":[)" + friendJson(1, "Ann", "Zorn", R"([{"os":"iOS","hardware":"iPad"}])") + "," +
      friendJson(2, "Ben", "Adler", R"([{"os":"Android"}])") + "," + friendJson(3, "Cem", "Moser") +
      "," + friendJson(4, "Dana", "Berg", R"([{"os":"iOS","hardware":"iPhone"}])") +
      R"(,7,"x",null],"paging":{"next":"https://graph/me/friends?after=4"}})";
  auto read = VXSReadFriendsPage(page);
  ASSERT_EQ(read.outcome, VXSFriendsPage::Outcome::Friends);
  ASSERT_EQ(read.friends.size(), 4u);  // entries that are no objects are left out
  EXPECT_EQ(read.nextPage, "https://graph/me/friends?after=4");
  EXPECT_EQ(read.friends[0]->devices->type, VXSFacebookFriendDevice::kIPad);
  EXPECT_TRUE(read.friends[0]->devices->isIOSUser());
  EXPECT_TRUE(read.friends[1]->devices->isAndroidUser());
  // A missing devices key gives no device object at all, so callers have to test for it before
  // reading the type.
  EXPECT_FALSE(read.friends[2]->devices);
  EXPECT_TRUE(read.friends[2]->picture.isSilhouette);
  EXPECT_EQ(read.friends[3]->identifierString(), "4");
  // iOS users first, each group by last name.
  EXPECT_EQ(lastNames(VXSFacebookFriend::orderFacebookFriends(read.friends)),
            (std::vector<std::string>{"Berg", "Zorn", "Adler", "Moser"}));

  // Just an error object with code 190 means an expired token; another code is a plain Graph
  // error, and an error that is a string is ignored. Missing or wrongly typed data reads as an
  // empty page, whereas a body that is no JSON object is unreadable. An entry with fields of the
  // wrong type still counts as a friend.
  const struct {
    const char* body;
    VXSFriendsPage::Outcome outcome;
    size_t friends;
  } cases[] = {
      {R"({"error":{"code":190,"message":"expired"}})", VXSFriendsPage::Outcome::TokenExpired, 0},
      {R"({"error":{"code":4}})", VXSFriendsPage::Outcome::GraphError, 0},
      {R"({"error":"190"})", VXSFriendsPage::Outcome::Friends, 0},
      {R"({"summary":{}})", VXSFriendsPage::Outcome::Friends, 0},
      {R"({"data":{"id":"1"}})", VXSFriendsPage::Outcome::Friends, 0},
      {R"({"data":[{"id":5,"name":7,"devices":"iOS","picture":[]}]})",
       VXSFriendsPage::Outcome::Friends, 1},
      {R"([1,2])", VXSFriendsPage::Outcome::Unreadable, 0},
      {"not json", VXSFriendsPage::Outcome::Unreadable, 0},
  };
  for (const auto& c : cases) {
    auto r = VXSReadFriendsPage(c.body);
    EXPECT_EQ(r.outcome, c.outcome) << c.body;
    EXPECT_EQ(r.friends.size(), c.friends) << c.body;
  }
  // Wrong types fall back field by field: the number 5 is accepted as an id and becomes "5", the
  // name 7 becomes empty, and a numeric os leaves the device type at 0.
  auto odd = VXSReadFriendsPage(R"({"data":[{"id":5,"name":7,"devices":[{"os":1}]}]})");
  ASSERT_EQ(odd.friends.size(), 1u);
  EXPECT_EQ(odd.friends[0]->name, "");
  EXPECT_EQ(odd.friends[0]->identifierString(), "5");
  EXPECT_EQ(odd.friends[0]->devices->type, 0);
}

TEST(InviteDialog, EncodesEverythingButTheUnreservedCharacters) {
  // Escaping works on UTF-8 bytes, so "ä" (C3 A4) becomes %C3%A4. A space becomes %20 and not a
  // plus sign, and a real plus becomes %2B, so the two cannot be confused.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"1,2,3", "1%2C2%2C3"},
      {"a-b.c_d~e", "a-b.c_d~e"},
      {"x&y=z", "x%26y%3Dz"},
      {"Join me! (it's free) :-) #run/50% +1 @you;[a]$*?'\"",
       "Join%20me%21%20%28it%27s%20free%29%20%3A-%29%20%23run%2F50%25%20%2B1%20%40you%3B%5Ba%5D%24%"
       "2A%3F%27%22"},
      {"Läuft\xE2\x80\x99s", "L%C3%A4uft%E2%80%99s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXSInviteUtility::stringByURLEncodingString(c.in), c.out) << c.in;
}

class InviteDialogTest : public SharingTest {
 protected:
  void SetUp() override {
    SharingTest::SetUp();
    // Points the dialog at the local server, which is already running as a member of the fixture.
    // Without this the addresses would not start with dialogHost's.
    setDefault(platform::facebook::kDialogBaseURLSettingKey, Value(dialogHost.baseUrl()));
    // The dialog needs scripts: it opens in the browser, here a stand-in.
    platform::installBrowserOpener(*platform::Application::sharedApplication(), browser);
  }
  void TearDown() override {
    platform::Application::sharedApplication()->unregisterURLHandler("http");
    platform::Application::sharedApplication()->unregisterURLHandler("https");
    SharingTest::TearDown();
  }
  // Builds the "to" parameter in the form the picker hands over: an array of friend objects, not
  // of ids. Turning them into "1,2,3" is left to the code under test.
  static Value friendsValue(std::initializer_list<int> ids) {
    Value to = Value::array({});
    for (int id : ids) {
      auto f = std::make_shared<VXSFacebookFriend>();
      f->identifier = Value(std::to_string(id));
      to.mutableArray().push_back(Value(std::static_pointer_cast<platform::Object>(f)));
    }
    return to;
  }
  ServerDouble dialogHost;
  std::shared_ptr<platform::FakeBrowserOpener> browser =
      std::make_shared<platform::FakeBrowserOpener>();
};

// Outcomes are kept as a list and not as a single value, so a dialog that reports twice shows up
// as two entries.
struct RecordingDialogDelegate : VXSInviteDialogDelegate {
  std::vector<std::string> outcomes;
  void inviteDialogDidFinish(VXSInviteDialogViewController&) override {
    outcomes.push_back("finish");
  }
  void inviteDialogDidCancel(VXSInviteDialogViewController&) override {
    outcomes.push_back("cancel");
  }
  void inviteDialogDidFail(VXSInviteDialogViewController&) override { outcomes.push_back("fail"); }
};

// Friends 1, 2 and 3 are joined to "1,2,3" and escaped once, giving 1%2C2%2C3. The ampersand in
// the message must become %26, or it would end the message and start a new parameter.
TEST_F(InviteDialogTest, AddressCarriesEveryParameterEscaped) {
  auto request = VXSInviteDialogViewController::inviteUrlWithParams(
      Value::dictionary({{"app_id", "1234"},
                         {"message", "Run with me & win"},
                         {"title", "Kestravon"},
                         {"access_token", "tok=en"},
                         {"to", friendsValue({1, 2, 3})}}));
  ASSERT_TRUE(request);
  const auto& url = request->url;
  EXPECT_EQ(url.absoluteString().rfind(dialogHost.url("/dialog/apprequests?"), 0), 0u);
  const std::string query = url.query().value_or("");
  for (const char* piece : {"to=1%2C2%2C3", "app_id=1234", "message=Run%20with%20me%20%26%20win",
                            "redirect_uri=fbconnect%3A%2F%2Fsuccess", "display=touch",
                            "frictionless=0", "get_frictionless_recipients=0", "title=Kestravon"})
    EXPECT_NE(query.find(piece), std::string::npos) << piece << " in " << query;
  // The user's token never stands in the address: the browser has the user's own session.
  EXPECT_EQ(url.absoluteString().find("access_token"), std::string::npos) << query;
  // Searching for the start of the value also catches an escaped token, which would read tok%3Den.
  EXPECT_EQ(url.absoluteString().find("tok"), std::string::npos) << query;
  // Eight pieces: nothing split the query.
  EXPECT_EQ(std::count(query.begin(), query.end(), '&'), 7);
  // The app id alone makes the dialog; without it there is none to show.
  EXPECT_TRUE(VXSInviteDialogViewController::inviteUrlWithParams(
      Value::dictionary({{"app_id", "1234"}, {"to", friendsValue({1})}})));
  // A token does not make up for the missing app id.
  EXPECT_FALSE(VXSInviteDialogViewController::inviteUrlWithParams(
      Value::dictionary({{"access_token", "t"}, {"to", friendsValue({1})}})));
}

TEST_F(InviteDialogTest, OnlyTheDialogHostLoadsAndTheRedirectEndsIt) {
  // The redirect is never loaded itself: with a request in its query it means finished, bare it
  // means cancelled. An address on the dialog host loads and reports nothing yet. Other hosts and
  // schemes are refused and fail the dialog at once.
  const struct {
    std::string address;
    bool loads;
    const char* outcome;
  } cases[] = {
      {"fbconnect://success?request=12&to%5B0%5D=1", false, "finish"},
      {"fbconnect://success", false, "cancel"},
      {dialogHost.url("/dialog/apprequests?x=1"), true, ""},
      {"https://evil.example/dialog/apprequests", false, "fail"},
      {"javascript:alert(1)", false, "fail"},
      {"file:///etc/passwd", false, "fail"},
  };
  for (const auto& c : cases) {
    auto dialog = std::make_shared<VXSInviteDialogViewController>();
    auto delegate = std::make_shared<RecordingDialogDelegate>();
    dialog->setDelegate(delegate);
    platform::ui::WebView web;
    auto url = platform::URL::parse(c.address);
    ASSERT_TRUE(url) << c.address;
    EXPECT_EQ(dialog->webViewShouldStartLoadWithRequest(web, platform::URLRequest(*url),
                                                        platform::ui::WebViewNavigationType::Other),
              c.loads)
        << c.address;
    // The load the redirect stopped fails afterwards: that is no second outcome.
    dialog->webViewDidFailLoadWithError(web, platform::Error("WebKitErrorDomain", 102, "stopped"));
    // For the address that loads, the error sent above is the first outcome, hence one "fail". For
    // the others the outcome of the address must stand alone, so "finish" is not followed by
    // "fail".
    EXPECT_EQ(delegate->outcomes, std::vector<std::string>{c.loads ? "fail" : c.outcome})
        << c.address;
  }
}

// The picker in a window over the Graph and dialog doubles.
class InvitePickerTest : public InviteDialogTest {
 protected:
  void SetUp() override {
    InviteDialogTest::SetUp();
    // Has to be set before show(), because the picker asks for friends as soon as it is up.
    setDefault(platform::facebook::kGraphBaseURLSettingKey, Value(graph.baseUrl()));
    // The picker takes its app id from these options; LoadsEveryPageInOrder checks that it arrives
    // as "1234".
    VXSLogin::setDefaultOptions(
        Value::dictionary({{VXSLoginOptionFacebookAppIdKey, "1234"},
                           {VXSLoginOptionFacebookPermissionsKey, Value::array({"email"})}}),
        VXSSocialCommunityTypeFacebook);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    // The picker needs a controller to be presented from, and this empty one serves as such.
    window->setRootViewController(std::make_shared<platform::ui::ViewController>());
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
  }
  void TearDown() override {
    // The picker and the window's content go first, then settle() runs what their closing left
    // behind while the servers and the clock still exist. The base class comes last.
    picker.reset();
    window->setRootViewController(nullptr);
    window->setHidden(true);
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle();
    InviteDialogTest::TearDown();
  }
  void answerFriends(const std::string& body, int status = 200) {
    graph.get("/me/friends", Reply::json(body, status));
  }
  // page(4, 2) gives ids 4 and 5 with last names L1004 and L1005. Adding 1000 keeps the numbers at
  // four digits, so ordering by name matches ordering by id; with bare numbers L10 would come
  // before L2.
  std::string page(int from, int count, const std::string& next = "") {
    std::string out = R"({"data":[)";
    for (int i = from; i < from + count; ++i)
      out += (i > from ? "," : "") +
             friendJson(i, "F" + std::to_string(i), "L" + std::to_string(1000 + i));
    out += "]";
    if (!next.empty())
      out += R"(,"paging":{"next":")" + next + R"("})";
    return out + "}";
  }
  // Presents a new picker holding the token "tok", which the tests look for in the request
  // headers. A failed ASSERT here ends just this helper, not the test that called it.
  void show() {
    picker = VXSInviteFriendsPickerViewController::initWithTitle(
        "Kestravon", "Run with me", "Pick friends", "Skip inviting?", "You can invite later.",
        VXSAccount("tok"));
    ASSERT_TRUE(picker);
    window->rootViewController()->presentViewController(picker, false);
    settle();
  }
  // Runs the main loop until at least that many friends have arrived, and returns false if the
  // time limit passes first. Tests must check the result before they index into friends.
  bool loaded(size_t count) {
    return platform::RunLoop::main().runUntil([&] { return picker->friends.size() >= count; }, 10);
  }

  // Virtual time for the animations; the doubles answer in real time.
  void settle() { pumpVirtualTime(clock, 2); }

  // Declared first so that it is destroyed last of these members, after the picker, the window and
  // the server.
  platform::ScopedVirtualClock clock{1700000000.0};
  ServerDouble graph;
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<VXSInviteFriendsPickerViewController> picker;
};

// The token goes in the Authorization header of every page, never in an address: not in the
// first, and not in a next page's link, which the Graph API hands out with the token in it.
TEST_F(InvitePickerTest, LoadsEveryPageInOrder) {
  // The first page links to the same server with the token in the link, the second to a different
  // host. That covers both the cleaning of a link and the end of the chain.
  graph.onSequence("GET", "/me/friends",
                   {Reply::json(page(1, 3, graph.url("/me/friends?access_token=tok&after=3"))),
                    Reply::json(page(4, 2, "https://elsewhere.example/me/friends?after=5"))});
  show();
  ASSERT_TRUE(loaded(5));
  settle();
  const auto requests = graph.requestsTo("/me/friends");
  ASSERT_EQ(requests.size(), 2u);  // a next page on another host is not followed
  EXPECT_EQ(requests[0].target, "/me/friends?fields=id,name,first_name,last_name,picture,devices");
  // The link said access_token=tok&after=3; the token is cut out and the cursor stays.
  EXPECT_EQ(requests[1].target, "/me/friends?after=3");
  for (const auto& request : requests)
    EXPECT_EQ(request.header("Authorization"), "OAuth tok");
  EXPECT_EQ(lastNames(picker->friends),
            (std::vector<std::string>{"L1001", "L1002", "L1003", "L1004", "L1005"}));
  EXPECT_EQ(picker->tableView.lock()->numberOfRowsInSection(0), 5);
  EXPECT_EQ(picker->appId, "1234");
}

TEST_F(InvitePickerTest, BadAnswersLeaveAnEmptyList) {
  // The rows are a Graph error, a page that is not JSON, data of the wrong type and an empty body
  // with a server error. Each has to end in an empty list.
  const struct {
    const char* body;
    int status;
  } cases[] = {
      {R"({"error":{"code":4}})", 400}, {"<html>", 200}, {R"({"data":"x"})", 200}, {"", 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    graph.clearRoutes();
    answerFriends(c.body, c.status);
    show();
    platform::RunLoop::main().runUntil([&] { return graph.requestCount() > 0; }, 10);
    // The condition is never true, so this simply runs the loop for a while and gives a wrongly
    // accepted answer time to show up.
    platform::RunLoop::main().runUntil([] { return false; }, 0.2);
    settle();
    EXPECT_TRUE(picker->friends.empty());
    // The root controller has to be free again before the next round presents its picker on it.
    picker->dismissViewControllerAnimated(false);
    settle();
    picker.reset();
  }
}

TEST_F(InvitePickerTest, TicksSlideTheButtonAndTheLimitKeepsTwentyFive) {
  // More friends than the limit of 25, so that the selection can go over it.
  answerFriends(page(1, 30));
  show();
  ASSERT_TRUE(loaded(30));
  settle();
  auto bottom = picker->inviteButtonBottomConstraint.lock();
  // The constant is -50 while nobody is ticked and 0 as soon as someone is. Ticking the same row
  // again unticks it and takes the button back to -50.
  EXPECT_DOUBLE_EQ(bottom->constant(), -50);
  picker->tickFriendAtRow(0);
  EXPECT_DOUBLE_EQ(bottom->constant(), 0);
  EXPECT_EQ(
      picker->inviteButton.lock()->titleForState(platform::ui::kControlStateNormal).value_or(""),
      "Invite (1)");
  picker->tickFriendAtRow(0);
  EXPECT_DOUBLE_EQ(bottom->constant(), -50);
  EXPECT_TRUE(picker->recipients.empty());

  // Rows 0 to 25 make 26 ticks, one too many. After the press 25 recipients are left and the last
  // of them is friends[24], so the cut drops the latest tick and keeps the earlier ones.
  for (int row = 0; row < 26; ++row)
    picker->tickFriendAtRow(row);
  picker->invitePressed();
  settle();
  ASSERT_EQ(picker->recipients.size(), 25u);
  EXPECT_EQ(picker->recipients.back(), picker->friends[24]);
  auto alert = picker->shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Invitation Limit");
  EXPECT_EQ(alert->message(),
            "A maximum of 25 friends can be invited at a time. Your selection was shortened to 25 "
            "friends.");
  // The dialog is looked for after the alert has been answered, and it carries the shortened
  // selection.
  alert->tapButtonAtIndex(alert->firstOtherButtonIndex());
  settle();
  auto dialog = picker->presentedDialog();
  ASSERT_TRUE(dialog);
  const auto& to = dialog->parameters["to"].asArray();
  ASSERT_EQ(to.size(), 25u);
  EXPECT_EQ(to.front().asObjectOf<VXSFacebookFriend>(), picker->friends[0]);
  // The dialog does get the token as a parameter; AddressCarriesEveryParameterEscaped checks that
  // it stays out of the address.
  EXPECT_EQ(dialog->parameters["access_token"].stringValue(), "tok");
}

TEST_F(InvitePickerTest, FinishedDialogReportsTheInviteAndCloses) {
  answerFriends(page(1, 3));
  show();
  ASSERT_TRUE(loaded(3));
  int invited = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyInviteFriendsPickerDidInviteFriends, nullptr,
      [&](const platform::Notification&) { ++invited; });
  picker->tickFriendAtRow(1);
  picker->invitePressed();
  settle();
  auto dialog = picker->presentedDialog();
  ASSERT_TRUE(dialog);
  // Calls the web view's callback directly with the redirect, so the outcome does not depend on a
  // page being loaded.
  dialog->webViewShouldStartLoadWithRequest(
      *dialog->webView.lock(),
      platform::URLRequest(*platform::URL::parse("fbconnect://success?request=9")),
      platform::ui::WebViewNavigationType::Other);
  settle();
  EXPECT_EQ(invited, 1);
  // Finishing closes the picker along with the dialog, unlike a cancel or a failure.
  EXPECT_FALSE(picker->presentingViewController());
}

// The dialog in the browser stand-in: Facebook's page opens there with the app's own return
// address, the web view never loads it, and the return reaching the app ends the dialog as the
// page's redirect would have. The note's cancel link cancels it.
TEST_F(InvitePickerTest, DialogRunsInTheBrowserAndReturnsByTheAppScheme) {
  answerFriends(page(1, 3));
  show();
  ASSERT_TRUE(loaded(3));
  int invited = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyInviteFriendsPickerDidInviteFriends, nullptr,
      [&](const platform::Notification&) { ++invited; });
  picker->tickFriendAtRow(1);
  picker->invitePressed();
  settle();
  auto dialog = picker->presentedDialog();
  ASSERT_TRUE(dialog);
  auto web = dialog->webView.lock();
  // The web view loads its note in real time, so the virtual time spent in settle() is not enough
  // to wait for it.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10));
  // The return address begins with "fb" and the app id, here fb1234, which is how a return is told
  // apart from one meant for another app.
  const auto appReturn = VXSInviteDialogViewController::appRedirectURL(dialog->parameters);
  ASSERT_TRUE(appReturn);
  EXPECT_EQ(appReturn->absoluteString().rfind("fb1234", 0), 0u) << appReturn->absoluteString();
  const auto opened = browser->openedPages();
  ASSERT_EQ(opened.size(), 1u);
  auto page = platform::URL::parse(opened[0]);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->path(), "/dialog/apprequests");
  EXPECT_EQ(page->queryValue("redirect_uri"), appReturn->absoluteString());
  // Row 1 holds the friend with id 2.
  EXPECT_EQ(page->queryValue("to"), "2");
  // The address the browser gets (and every local user sees) holds no token.
  EXPECT_FALSE(page->queryValue("access_token")) << opened[0];
  EXPECT_EQ(opened[0].find("tok"), std::string::npos) << opened[0];
  EXPECT_EQ(dialogHost.requestCount(), 0u);
  EXPECT_NE(web->pageText().find("opened in your web browser"), std::string::npos);

  // Another app's address is not the dialog's.
  EXPECT_FALSE(platform::ui::WebView::handleOpenURL("fb999://success?request=1"));
  // The added request marks the return as finished, just as it does on the redirect.
  EXPECT_TRUE(platform::ui::WebView::handleOpenURL(appReturn->absoluteString() + "?request=77"));
  settle();
  EXPECT_EQ(invited, 1);
  EXPECT_FALSE(picker->presentingViewController());
  // Once ended, a late return finds nobody waiting.
  EXPECT_FALSE(platform::ui::WebView::handleOpenURL(appReturn->absoluteString() + "?request=78"));

  // Again, and cancelled on the note.
  show();
  ASSERT_TRUE(loaded(3));
  picker->tickFriendAtRow(0);
  picker->invitePressed();
  settle();
  dialog = picker->presentedDialog();
  ASSERT_TRUE(dialog);
  web = dialog->webView.lock();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10));
  // The link leads to the bare redirect without a request, which counts as a cancel: no second
  // notification, and the picker stays open.
  web->tapLink(VXSInviteDialogViewController::kRedirectURI);
  settle();
  EXPECT_EQ(invited, 1);
  EXPECT_FALSE(picker->presentedDialog());
  EXPECT_TRUE(picker->presentingViewController());
  // A cancel also ends the wait for the browser, so a late return is not taken.
  EXPECT_FALSE(platform::ui::WebView::handleOpenURL(appReturn->absoluteString() + "?request=79"));
}

// Without a browser the dialog cannot run: it fails, and the picker says so.
TEST_F(InvitePickerTest, NoBrowserFailsTheDialog) {
  // Has to be set before the invite is pressed, since that is when the browser is asked to open
  // the page.
  browser->setAnswer(false);
  answerFriends(page(1, 3));
  show();
  ASSERT_TRUE(loaded(3));
  picker->tickFriendAtRow(0);
  picker->invitePressed();
  settle();
  // The failure may arrive after settle() has returned, so the test waits for the alert. The
  // result is not checked here because the next line would fail anyway.
  platform::RunLoop::main().runUntil([&] { return picker->shownAlert() != nullptr; }, 5);
  ASSERT_TRUE(picker->shownAlert());
  EXPECT_EQ(picker->shownAlert()->title(), "Facebook Invite");
}

TEST_F(InvitePickerTest, FailedDialogSaysSoAndKeepsTheTicks) {
  answerFriends(page(1, 3));
  show();
  ASSERT_TRUE(loaded(3));
  picker->tickFriendAtRow(2);
  picker->invitePressed();
  settle();
  auto dialog = picker->presentedDialog();
  ASSERT_TRUE(dialog);
  dialog->webViewDidFailLoadWithError(*dialog->webView.lock(), platform::Error("x", 1, "down"));
  settle();
  ASSERT_TRUE(picker->shownAlert());
  EXPECT_EQ(picker->shownAlert()->title(), "Facebook Invite");
  // The selection outlives the failure and the picker stays up, so the user can press Invite again
  // without ticking anew.
  EXPECT_EQ(picker->recipients.size(), 1u);
  EXPECT_TRUE(picker->presentingViewController());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// An expired token (Graph error 190): one new login, then the request again with its token; a
// second 190 ends the load with an empty list.
TEST_F(InvitePickerTest, ExpiredTokenLogsInOnceAndAsksAgain) {
  // With a session already open, the new login gets its token "fresh" without the test having to
  // call answer().
  kit_->session = VXSFacebookKit::ActiveSession{true, {"email"}, "fresh"};
  graph.onSequence("GET", "/me/friends",
                   {Reply::json(R"({"error":{"code":190}})", 400), Reply::json(page(1, 2))});
  show();
  ASSERT_TRUE(loaded(2));
  const auto requests = graph.requestsTo("/me/friends");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target.find("access_token"), std::string::npos) << requests[1].target;
  // The first request went out with "tok" and was refused; the second has to carry the new token
  // in the header.
  EXPECT_EQ(requests[1].header("Authorization"), "OAuth fresh");

  picker->dismissViewControllerAnimated(false);
  settle();
  graph.clearRoutes();
  graph.get("/me/friends", Reply::json(R"({"error":{"code":190}})", 400));
  show();
  // Clearing the routes does not clear the request log, so the two requests from above still
  // count. This picker adds one that is refused and one after the new login, which makes four.
  platform::RunLoop::main().runUntil([&] { return graph.requestsTo("/me/friends").size() >= 4; },
                                     10);
  // Keeps the loop running a little longer, so that a fifth request from an endless login cycle
  // would be seen.
  platform::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(graph.requestsTo("/me/friends").size(), 4u);
  EXPECT_TRUE(picker->friends.empty());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The picker with ticked friends and the dialog it opens, as a user sees them, in English and
// German.
class InvitePicturesTest : public SharingPicturesTest<InvitePickerTest> {
 protected:
  // Does the same as show(), but with the texts in the language of the test parameter.
  void showWithTexts() {
    const bool de = german();
    picker = VXSInviteFriendsPickerViewController::initWithTitle(
        "Kestravon", de ? "Lauf mit mir!" : "Run with me!",
        de ? "Wähle Freunde, die mit dir laufen sollen." : "Pick the friends to run with you.",
        de ? "Einladen überspringen?" : "Skip inviting?",
        de ? "Du kannst später einladen." : "You can invite later.", VXSAccount("tok"));
    ASSERT_TRUE(picker);
    window->rootViewController()->presentViewController(picker, false);
    settle();
  }
};

TEST_P(InvitePicturesTest, FriendPickerWithTicks) {
  std::string body = R"({"data":[)";
  const char* names[][2] = {{"Lena", "Vogel"},     {"Jonas", "Adler"},  {"Mia", "Schmidt"},
                            {"Paul", "Keller"},    {"Sofia", "Brandt"}, {"Felix", "Neumann"},
                            {"Clara", "Hoffmann"}, {"Ben", "Wolf"}};
  int id = 0;
  for (const auto& [first, last] : names) {
    ++id;
    // Ids 3 and 6 get an iPhone and the others no devices, so the list shows both kinds of friend.
    body += (id > 1 ? "," : "") +
            friendJson(id, first, last, id % 3 == 0 ? R"([{"os":"iOS","hardware":"iPhone"}])" : "");
  }
  answerFriends(body + "]}");
  showWithTexts();
  ASSERT_TRUE(loaded(8));
  settle();
  for (int row : {0, 2, 3})
    picker->tickFriendAtRow(row);
  // Lets the button finish sliding in before the picture is taken.
  settle();
  EXPECT_TRUE(looksRight("invite_friends"));
}

TEST_P(InvitePicturesTest, InviteDialog) {
  answerFriends(page(1, 3));
  showWithTexts();
  ASSERT_TRUE(loaded(3));
  picker->tickFriendAtRow(0);
  picker->invitePressed();
  settle();
  auto dialog = picker->presentedDialog();
  ASSERT_TRUE(dialog);
  auto web = dialog->webView.lock();
  ASSERT_TRUE(web);
  // The dialog waits for the browser with a note and a way to cancel.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10));
  // Drawing may lag behind loading, so both have to be over before the picture is taken.
  ASSERT_TRUE(platform::ui::waitForPendingDrawing());
  settle();
  // The same dialog must still be up; had it failed or ended meanwhile, the picture would show
  // something else.
  ASSERT_EQ(picker->presentedDialog(), dialog);
  EXPECT_TRUE(looksRight("invite_dialog"));
}

// Runs each picture test twice, with false for English and true for German, and puts the language
// into the test name in place of an index.
INSTANTIATE_TEST_SUITE_P(Languages, InvitePicturesTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "German" : "English";
});

}  // namespace
}  // namespace kv::test
