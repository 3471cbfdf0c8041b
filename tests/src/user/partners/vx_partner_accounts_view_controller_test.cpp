/*
 * Tests the partner accounts screen from its table rows to its alerts, support page and drawn
 * picture. Scripted accounts let a test choose the connection state and see which block ran; two
 * tests show the real accounts instead. The fixture places the controller in a navigation
 * controller and a window, and show() hands it accounts, reloads the table and lets the main run
 * loop settle on the test clock. An account takes one section, with its title and control in row 0
 * and its details in row 1. Login requests and connection changes are counted through
 * notifications.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/graphics/font.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/user/partners/vx_partner_accounts_view_controller.h"
#include "src/user/partners/vx_partner_cells.h"
#include "src/user/partners/vx_partner_support_view_controller.h"
#include "tests/support/app_appearance.h"
#include "tests/src/user/partners/partners_fixture.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/idle_probe.h"
#include "tests/support/reference_picture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// An account whose state and blocks the test sets; records the blocks it ran.
struct ScriptedAccount {
  std::shared_ptr<VXPartnerAccount> account = std::make_shared<VXPartnerAccount>();
  std::vector<std::string> ran;
  // Read at each call of the state block, so a test can change it after the rows are shown and the
  // next tap sees the new value. It must hold a value whenever the block runs.
  std::optional<VXPartnerAccountConnectionState> state =
      VXPartnerAccountConnectionStateNotConnected;

  explicit ScriptedAccount(std::string title) {
    account->setTitle(title);
    account->brandTitle = title;
    account->accountConnectedDetailDescription = "Linked with " + title + ".";
    account->accountNotConnectedDetailDescription = "Link your account with " + title + ".";
    // The blocks capture this, so a ScriptedAccount has to stay where it was made, without being
    // copied or moved, and must outlive the calls.
    account->connectionStateBlock = [this] { return *state; };
    account->connectBlock = [this] { ran.push_back("connect"); };
    account->disconnectBlock = [this] { ran.push_back("disconnect"); };
  }
};

class PartnerScreenTest : public PartnersTest {
 protected:
  // Fonts are loaded once for the suite, before text is measured or drawn for the reference
  // picture.
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void SetUp() override {
    PartnersTest::SetUp();
    // Logos and appearance come before the controller, so that they are in place for whatever it
    // loads or styles when it is made.
    makeLogos();
    kv::test::useAppAppearance();
    screen = VXPartnerAccountsViewController::create();
    nav = std::make_shared<platform::ui::NavigationController>(screen);
    observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyVXPartnerAccountsVCLoginRequest, nullptr, [this](const auto&) { ++loginRequests; }));
    observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyVXPartnerAccountsVCConnectionChanged, nullptr,
        [this](const auto&) { ++connectionChanges; }));
  }
  void TearDown() override {
    // The observers go first, so nothing is counted into this fixture while the screen is taken
    // apart.
    observers.clear();
    // The list of visible dialogs is shared by the whole process, so one left open would turn up
    // in the next test's alerts().
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    if (window) {
      // The window gives up its controller and is hidden before settle(), so that work queued by
      // this can still run while the window exists.
      window->setRootViewController(nullptr);
      window->setHidden(true);
    }
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    settle();
    window.reset();
    kv::test::dropAppAppearance();
    platform::Bundle::setMainBundle(nullptr);
    // The named image cache outlives the fixture, and the next test could otherwise find logos
    // from this test's bundle.
    platform::graphics::Image::clearNamedImageCache();
    PartnersTest::TearDown();
  }
  // The partners' logos in the app bundle: a wide one and a square one, drawn at scale 2.
  void makeLogos() {
    auto logo = [&](const std::string& name, int w, int h, std::uint32_t fill, std::uint32_t mark) {
      // Sizes are given in points and the bitmap has two pixels for each. The mark is a square
      // with a side of h pixels, h / 2 from the left and top edges: a logo of 90 by 24 becomes 180
      // by 48 pixels with the mark on pixels 12 to 35 in both directions.
      platform::graphics::Bitmap bitmap(w * 2, h * 2, fill);
      for (int y = h / 2; y < h * 3 / 2; ++y)
        for (int x = h / 2; x < h * 3 / 2; ++x)
          bitmap.setPixel(x, y, mark);
      ASSERT_TRUE(platform::ui::writePng(bitmap, (bundleDir.path() / (name + "@2x.png")).string()));
    };
    logo("myfitnesspal-logo", 90, 24, 0xff0a66c2, 0xffffffff);
    logo("img_rudovo_d", 28, 28, 0xffcc0033, 0xffffffff);
    platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(bundleDir.path().string()));
    // Images cached under these names before the bundle was switched would otherwise be used in
    // place of the new ones.
    platform::graphics::Image::clearNamedImageCache();
  }
  TempDir bundleDir{"kv-partner-bundle"};
  // Runs the main loop and moves the test clock on to each next deadline, so timers and animations
  // finish without real waiting. It ends when no deadline is left or the next is more than 300
  // ahead of the clock. The limit of 200 rounds stops it when a timer keeps setting itself again.
  void settle() {
    auto& loop = platform::RunLoop::main();
    loop.runUntilIdle();
    for (int i = 0; i < 200; ++i) {
      double next = loop.nextDeadline();
      if (!std::isfinite(next) || next > clock->monotonic() + 300)
        break;
      // A deadline that has already passed gives a negative difference, which max turns into 0, so
      // the clock is not moved back.
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
  }
  // The first call builds the window; later calls put other accounts into the same one. The
  // accounts must be set before the table is updated, and settling comes last so that tests look
  // at finished rows. The list holds plain objects because the screen itself checks their type.
  void show(std::vector<std::shared_ptr<platform::Object>> accounts) {
    screen->setPartnerAccounts(accounts);
    if (!window) {
      window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
      window->setRootViewController(nav);
      window->makeKeyAndVisible();
      platform::ui::Application::shared().setDelegateWindow(window);
    }
    screen->updateTableView();
    window->layoutIfNeeded();
    settle();
  }
  std::shared_ptr<platform::ui::TableView> table() { return screen->tableView.lock(); }
  // Gives null when the row's cell is of another class, so a test that asks for a cell type also
  // checks which class the screen chose.
  template <typename Cell>
  std::shared_ptr<Cell> cell(int section, int row) {
    return std::dynamic_pointer_cast<Cell>(
        table()->cellForRowAtIndexPath(IndexPath::forRow(row, section)));
  }
  // Each alert becomes its title and message joined by a bar, paired with the text of its first
  // button. An alert "Nope" without a message gives "Nope|". Dialogs that are not alert views are
  // left out.
  std::vector<std::pair<std::string, std::string>> alerts() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& d : platform::ui::Dialog::visibleDialogs())
      if (auto a = std::dynamic_pointer_cast<platform::ui::AlertView>(d))
        out.push_back({a->title() + "|" + a->message(), a->buttonTitleAtIndex(0)});
    return out;
  }

  std::shared_ptr<VXPartnerAccountsViewController> screen;
  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<platform::ui::Window> window;
  std::vector<platform::ObserverToken> observers;
  int loginRequests = 0;
  int connectionChanges = 0;
};

TEST_F(PartnerScreenTest, AListWithAStrangerIsRefusedWhole) {
  ScriptedAccount a("Alpha");
  screen->setPartnerAccounts({a.account});
  // An object that is not a partner account makes the screen refuse the new list, so the list from
  // the call before stays. An empty list is valid and does replace it.
  screen->setPartnerAccounts({a.account, std::make_shared<platform::Object>()});
  ASSERT_EQ(screen->partnerAccounts().size(), 1u);
  EXPECT_EQ(screen->partnerAccounts()[0], a.account);
  screen->setPartnerAccounts({});
  EXPECT_TRUE(screen->partnerAccounts().empty());
}

TEST_F(PartnerScreenTest, TitleAndDetailRowsFollowStyleSwitchAndState) {
  struct Case {
    unsigned style;
    bool enabled;
    VXPartnerAccountConnectionState state;
    bool controlHidden;
    std::string buttonTitle;  // button style
    bool switchOn;            // switch style
    std::string detailTitle, detail, support;
  };
  const std::string notLinked = "Link your account with Alpha.";
  const std::string linked = "Linked with Alpha.";
  const std::string login = "To link your Kestravon account to Alpha, you need to log in first.";
  // Style 0 is the button and 1 the switch. With changes disabled the control is hidden in either
  // style, but the detail row still tells the state. Without a user the support text is empty
  // although each account is given "Help", because the row then asks for a login first.
  const Case cases[] = {
      {0, true, VXPartnerAccountConnectionStateNoUser, false, "Log in", false,
       "Not logged in with Kestravon", login, ""},
      {0, true, VXPartnerAccountConnectionStateNotConnected, false, "Connect", false,
       "Connect to Alpha", notLinked, "Help"},
      {0, true, VXPartnerAccountConnectionStateConnected, false, "Disconnect", false,
       "Connected to Alpha", linked, "Help"},
      {0, false, VXPartnerAccountConnectionStateConnected, true, "", false, "Connected to Alpha",
       linked, "Help"},
      {1, true, VXPartnerAccountConnectionStateNoUser, false, "", false,
       "Not logged in with Kestravon", login, ""},
      {1, true, VXPartnerAccountConnectionStateNotConnected, false, "", false, "Connect to Alpha",
       notLinked, "Help"},
      {1, true, VXPartnerAccountConnectionStateConnected, false, "", true, "Connected to Alpha",
       linked, "Help"},
      {1, false, VXPartnerAccountConnectionStateNotConnected, true, "", false, "Connect to Alpha",
       notLinked, "Help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + (c.enabled ? " enabled " : " fixed ") +
                 std::to_string(c.state));
    ScriptedAccount a("Alpha");
    a.account->controlStyle = c.style;
    a.account->connectionChangesEnabled = c.enabled;
    a.account->supportText = "Help";
    a.state = c.state;
    show({a.account});
    if (c.style == VXPartnerAccountControlStyleButton) {
      auto title = cell<VXPartnerTitleCellButton>(0, 0);
      ASSERT_TRUE(title);
      auto button = title->connectButton.lock();
      EXPECT_EQ(button->isHidden(), c.controlHidden);
      if (!c.controlHidden) {
        EXPECT_EQ(button->titleForState(platform::ui::kControlStateNormal), c.buttonTitle);
      }
    } else {
      auto title = cell<VXPartnerTitleCellSwitch>(0, 0);
      ASSERT_TRUE(title);
      auto toggle = title->connectSwitch.lock();
      EXPECT_EQ(toggle->isHidden(), c.controlHidden);
      if (!c.controlHidden) {
        EXPECT_EQ(toggle->isOn(), c.switchOn);
      }
    }
    // Whichever class the style selects, the cell must also be reachable through the protocol
    // type.
    EXPECT_EQ(cell<VXPartnerTitleCellProtocol>(0, 0) != nullptr, true);
    auto detail = cell<VXPartnerDetailCell>(0, 1);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->titleLabel.lock()->text(), c.detailTitle);
    EXPECT_EQ(detail->detailLabel.lock()->text(), c.detail);
    EXPECT_EQ(detail->supportLabel.lock()->text(), c.support);
    // An empty support text loses its gap of 8 as well, so no blank strip stays under the details.
    EXPECT_EQ(detail->supportLabelBottomConstraint.lock()->constant(), c.support.empty() ? 0 : 8);
    // Without a dynamic title the plain title stands in every state.
    a.account->dynamicTitle = false;
    // Shown again because the rows take their texts from the account when they are filled.
    show({a.account});
    EXPECT_EQ(cell<VXPartnerDetailCell>(0, 1)->titleLabel.lock()->text(), "Alpha");
  }
}

TEST_F(PartnerScreenTest, RowHeights) {
  ScriptedAccount withSupport("Alpha"), plain("Beta");
  withSupport.account->supportText = "Help";
  show({withSupport.account, plain.account});
  // Asks the controller directly instead of the table, so a changed state counts without a reload.
  auto height = [&](int section, int row) {
    return screen->tableViewHeightForRowAtIndexPath(*table(), IndexPath::forRow(row, section));
  };
  EXPECT_EQ(height(0, 0), 46);
  EXPECT_EQ(height(0, 1), 130);
  EXPECT_EQ(height(1, 0), 46);
  EXPECT_EQ(height(1, 1), 90);
  // The height depends on whether support text is shown, not on whether the account has one. The
  // same account drops from 130 to 90 once there is no user, which is the height of Beta's row
  // without support text.
  withSupport.state = VXPartnerAccountConnectionStateNoUser;
  EXPECT_EQ(height(0, 1), 90);
  // The table's own layout has to agree with the controller's answer for Beta's detail row.
  EXPECT_EQ(table()->rectForRowAtIndexPath(IndexPath::forRow(1, 1)).height(), 90);
}

TEST_F(PartnerScreenTest, TapsRunTheBlocksOrAskForALogin) {
  ScriptedAccount buttons("Alpha"), toggles("Beta"), blind("Gamma");
  toggles.account->controlStyle = VXPartnerAccountControlStyleSwitch;
  blind.account->connectionStateBlock = nullptr;
  show({buttons.account, toggles.account, blind.account});
  // Sends the event a finished tap would send, to the button in the section's title row.
  auto tapButton = [&](int section) {
    cell<VXPartnerTitleCellButton>(section, 0)
        ->connectButton.lock()
        ->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  };
  // The state changes here without a reload, so the tap must be judged by the state at that moment
  // and not by the title the button was drawn with.
  buttons.state = VXPartnerAccountConnectionStateNoUser;
  tapButton(0);
  EXPECT_EQ(loginRequests, 1);
  EXPECT_TRUE(buttons.ran.empty());
  buttons.state = VXPartnerAccountConnectionStateConnected;
  tapButton(0);
  buttons.state = VXPartnerAccountConnectionStateNotConnected;
  tapButton(0);
  // A connected account runs the disconnect block and an unconnected one the connect block. The
  // tap without a user left no entry, as it asked for a login instead.
  EXPECT_EQ(buttons.ran, (std::vector<std::string>{"disconnect", "connect"}));
  tapButton(2);  // no state block: nothing
  EXPECT_TRUE(blind.ran.empty());

  auto toggle = cell<VXPartnerTitleCellSwitch>(1, 0)->connectSwitch.lock();
  // Moving the switch from code does not count as a tap, so the event is sent by hand. If both led
  // to a call, the list below would hold each block twice.
  toggle->setOn(true);
  toggle->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
  // Beta's state stays at not connected all the while, yet switching off runs the disconnect
  // block: the switch goes by its new position, where the button goes by the state.
  toggle->setOn(false);
  toggle->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
  EXPECT_EQ(toggles.ran, (std::vector<std::string>{"connect", "disconnect"}));
  EXPECT_EQ(loginRequests, 1);
}

TEST_F(PartnerScreenTest, TheSupportLinkOpensTheSupportPage) {
  server.get(
      "/help.html",
      Reply::text("<html><title>Carrier help</title>help</html>").withContentType("text/html"));
  server.get("/more.html",
             Reply::text("<html><title>More</title></html>").withContentType("text/html"));
  ScriptedAccount a("Alpha");
  a.account->supportText = "Tap here for support";
  a.account->supportLink = server.url("/help.html");
  a.state = VXPartnerAccountConnectionStateNoUser;
  show({a.account});
  // The cell is looked up at each press because show() reloads the rows, and settling lets the
  // push of the support page finish before the stack is counted.
  auto press = [&] {
    cell<VXPartnerDetailCell>(0, 1)->supportButton.lock()->sendActionsForControlEvents(
        platform::ui::kControlEventTouchUpInside);
    settle();
  };
  // Text and link are both set, but without a user the press opens nothing and the stack still
  // holds just the partner screen.
  press();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  a.state = VXPartnerAccountConnectionStateNotConnected;
  show({a.account});
  press();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  auto support =
      std::dynamic_pointer_cast<VXPartnerSupportViewController>(nav->topViewController());
  ASSERT_TRUE(support);
  auto web = support->webView.lock();
  // The controller takes its title from the page's title element, so the title also tells which
  // page has arrived.
  ASSERT_TRUE(waitFor([&] { return !web->isLoading() && support->title() == "Carrier help"; }));
  EXPECT_EQ(support->toolbar.lock()->items().back(), support->refreshBarButtonItem);
  // The back button is dimmed to 0.2 while the web view has no earlier page, and goes to full
  // alpha once a second page has loaded.
  EXPECT_NEAR(support->backBarButtonItem->tintColor->alpha(), 0.2, 1e-6);
  platform::URLRequest next;
  next.url = *platform::URL::parse(server.url("/more.html"));
  web->loadRequest(next);
  ASSERT_TRUE(waitFor([&] { return !web->isLoading() && support->title() == "More"; }));
  EXPECT_NEAR(support->backBarButtonItem->tintColor->alpha(), 1.0, 1e-6);
  // goBackTapped() moves within the web view's history and keeps the support page open, while
  // back() takes the page off the navigation stack.
  support->goBackTapped();
  ASSERT_TRUE(waitFor([&] { return !web->isLoading() && support->title() == "Carrier help"; }));
  support->back();
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(PartnerScreenTest, ResultsShowTheirAlertsAndRefreshTheUser) {
  logIn();
  // Answers the request for the user that a successful connect or disconnect sets off.
  server.post(api("/users/me"), Reply::json(R"({"userInfo": {"userData": {}}})"));
  ScriptedAccount a("Alpha");
  show({a.account});
  struct Case {
    const char* name;
    bool connect, ok;
    std::optional<std::string> customTitle, customMessage;
    std::vector<std::pair<std::string, std::string>> alerts;
  };
  // A custom title replaces the standard sentence and also changes the button from "OK" to "Okay".
  // A custom message is added as it stands, and without one the message stays empty. A success
  // shows no alert at all.
  const Case cases[] = {
      {"connect failed",
       true,
       false,
       std::nullopt,
       std::nullopt,
       {{"Can\u2019t connect account to Alpha. Please try again later.|", "OK"}}},
      {"custom title only", true, false, "Nope", std::nullopt, {{"Nope|", "Okay"}}},
      {"custom both", true, false, "Nope", "Later", {{"Nope|Later", "Okay"}}},
      {"disconnect failed",
       false,
       false,
       std::nullopt,
       std::nullopt,
       {{"Can\u2019t disconnect account from Alpha. Please try again later.|", "OK"}}},
      {"connected", true, true, std::nullopt, std::nullopt, {}},
      {"disconnected", false, true, std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter and the recorded requests start afresh, so a refresh seen below belongs to this
    // case and not to an earlier success.
    connectionChanges = 0;
    server.clearRequests();
    a.account->customErrorTitle = c.customTitle;
    a.account->customErrorMessage = c.customMessage;
    // The screen is called as the account's delegate would be, so no server or account block is
    // needed to bring about a result.
    if (c.connect)
      screen->partnerAccountConnectedSuccessful(*a.account, c.ok);
    else
      screen->partnerAccountDisconnectedSuccessful(*a.account, c.ok);
    EXPECT_EQ(alerts(), c.alerts);
    // Only a success is announced as a connection change; a failure changes nothing for the
    // observers and ends with its alert.
    EXPECT_EQ(connectionChanges, c.ok ? 1 : 0);
    if (c.ok) {
      EXPECT_TRUE(waitFor([&] { return !server.requestsTo(api("/users/me")).empty(); }));
    }
    // An alert left open would be counted among the next case's alerts.
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    settle();
  }
}

TEST_F(PartnerScreenTest, TheDocomoRowAsAUserSeesIt) {
  auto user = logIn();
  user->setRudovoId("d-9");
  user->setRudovoContractStatus(1);
  VXOAuthConfiguration configuration;
  configuration.authorizeURLString = server.url("/r4d/web/auth/ugaccept.html");
  // The account is made while the login type is still the one logIn gave, so the carrier can be
  // unlinked and the button shows.
  auto docomo = VXPartnerAccountRudovo::initWithRudovoOAuthConfig(configuration);
  docomo->supportText = "Tap here for support";
  show({docomo});
  // The title row keeps its fixed name, while the detail row below follows the contract: status 1
  // reads as a paid service user.
  EXPECT_EQ(cell<VXPartnerTitleCellButton>(0, 0)->titleLabel.lock()->text(), "rudovo ID");
  EXPECT_EQ(cell<VXPartnerDetailCell>(0, 1)->titleLabel.lock()->text(),
            "Kestravon for docomo: Paid service user");
  EXPECT_EQ(cell<VXPartnerTitleCellButton>(0, 0)->connectButton.lock()->titleForState(0),
            "Disconnect");
  user->setLoginType(VXLoginTypeRudovo);
  // A user who logged in through the carrier cannot unlink it, so the new account has its changes
  // disabled and the row hides its button.
  docomo = VXPartnerAccountRudovo::initWithRudovoOAuthConfig(configuration);
  show({docomo});
  EXPECT_TRUE(cell<VXPartnerTitleCellButton>(0, 0)->connectButton.lock()->isHidden());
}

TEST_F(PartnerScreenTest, TheScreenAsDrawn) {
  auto user = logIn();
  user->setMyFitnessPalConnected(true);
  auto health = std::make_shared<VXPartnerAccountHealthKit>();
  // A fixed state makes the picture independent of any health data on the machine.
  health->connectionStateBlock = [] { return VXPartnerAccountConnectionStateConnected; };
  auto mfp = VXPartnerAccountMFP::create();
  VXOAuthConfiguration configuration;
  configuration.authorizeURLString = "https://127.0.0.1:1/r4d/web/auth/ugaccept.html";
  auto docomo = VXPartnerAccountRudovo::initWithRudovoOAuthConfig(configuration);
  // One account of each kind: a connected switch, a button for MyFitnessPal connected through the
  // user's flag, and the carrier, for which the test sets no id.
  show({health, mfp, docomo});
  EXPECT_EQ(nav->topViewController()->title(), "Partner Accounts");
  // At scale 2 the window of 375 by 667 points gives a picture of 750 by 1334 pixels. The logos
  // are made for the same scale.
  auto picture = platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  EXPECT_TRUE(matchesReference(picture, "user", "partner_accounts.png", 6));
}

// Title rows with a button and with a switch, and detail rows with and without
// support text, let the run loop go idle once shown and stay idle.
TEST_F(PartnerScreenTest, ThePartnerRowsGoIdle) {
  ScriptedAccount withButton("Alpha"), withSwitch("Beta");
  withButton.account->supportText = "Help";
  withSwitch.account->controlStyle = VXPartnerAccountControlStyleSwitch;
  show({withButton.account, withSwitch.account});
  // Checked first, so the test cannot pass on a screen that lacks one of the two kinds of title
  // row.
  ASSERT_TRUE(cell<VXPartnerTitleCellButton>(0, 0) && cell<VXPartnerTitleCellSwitch>(1, 0));
  expectSettles(clock, *window, 4);
}

}  // namespace
}  // namespace kv::test
