// Web pages in the built app's window, used as a user uses them: the help site from Settings
// (the wheel and a drag move it, a link loads in place, the toolbar goes back, a link to another
// host opens the browser, the search form is typed in and sent) and the newsfeed's friends page
// from the drawer (drawn with its pictures, its outside link handed to the browser). The
// browser is a stand-in xdg-open that writes down what it is given.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/src/screens/settings/window/settings_window_fixture.h"
#include "tests/support/web_pages.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// Channels of a window pixel within a few steps of the colour.
bool looksLike(const WindowGrab& grab, int x, int y, int r, int g, int b) {
  const std::uint32_t p = grab.at(x, y);
  return std::abs(static_cast<int>((p >> 16) & 0xFF) - r) < 24 &&
         std::abs(static_cast<int>((p >> 8) & 0xFF) - g) < 24 &&
         std::abs(static_cast<int>(p & 0xFF) - b) < 24;
}

class WebPagesWindowTest : public SettingsWindowFixture {
 protected:
  void SetUp() override {
    SettingsWindowFixture::SetUp();
    if (IsSkipped())
      return;
    serveWebPages(server);
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\necho \"$1\" >> '" << opened().string() << "'\n";
    script.close();
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    pathEntry = "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin");
  }
  std::filesystem::path opened() const { return dir.path() / "opened.txt"; }
  // The desktop's mail program: it writes down how many arguments it got and the first.
  void installMailProgram() {
    const auto program = dir.path() / "bin" / "xdg-email";
    std::ofstream script(program);
    script << "#!/bin/sh\necho \"$#:$1\" >> '" << mailed().string() << "'\n";
    script.close();
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  std::filesystem::path mailed() const { return dir.path() / "mailed.txt"; }
  std::string mailedLinks() const {
    std::ifstream in(mailed());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string openedPages() const {
    std::ifstream in(opened());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The window once a request has reached the double and the screen stands still.
  std::optional<WindowGrab> after(AppWindow& app, const std::string& path, size_t count) {
    if (!app.waitUntil([&] { return server.requestsTo(path).size() >= count; }))
      return std::nullopt;
    return app.grabAtRest();
  }
  std::string pathEntry;
};

TEST_F(WebPagesWindowTest, HelpSiteAndNewsfeedAsAUserUsesThem) {
  auto app = openSettings({"--server", server.url("")}, {pathEntry});
  ASSERT_TRUE(app);
  open(*app, "Kestravon", "VXSettingsKestravonViewController");

  // Support: the help site with its style sheet and picture, its title in the bar. The page's
  // own links and text are drawn by the web view, not listed as controls: they are clicked
  // where the test's pages put them.
  ASSERT_TRUE(app->clickControl("Support", "cell")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXSettingsSupportViewController")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] { return !server.requestsTo("/web/trail.png").empty(); }));
  auto page = after(*app, "/help/", 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(server.requestsTo("/web/site.css").size(), 1u);
  EXPECT_TRUE(looksLike(*page, 300, 100, 0x0a, 0x6e, 0xc8)) << "the site's blue header";
  EXPECT_TRUE(looksLike(*page, 100, 380, 0xff, 0xff, 0xff)) << "the page's white body";

  // A topic loads in place: a page longer than the screen, which the wheel moves down and back
  // and a drag moves too. The toolbar's back item returns to the first page.
  app->click(100, 244);
  auto topic = after(*app, "/help/gps", 1);
  ASSERT_TRUE(topic) << app->process().errors();
  EXPECT_TRUE(topic->differsIn(*page, 0, 64, 375, 300));
  app->scroll(187, 400, -3);
  auto wheeled = app->grabAtRest();
  ASSERT_TRUE(wheeled);
  EXPECT_TRUE(wheeled->differsIn(*topic, 0, 64, 375, 500)) << "the wheel did not move the page";
  app->scroll(187, 400, 3);
  auto back = app->grabAtRest();
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->differsIn(*topic, 0, 64, 375, 500)) << "the page did not come back";
  app->drag(187, 500, 187, 300, 8);
  auto dragged = app->grabAtRest();
  ASSERT_TRUE(dragged);
  EXPECT_TRUE(dragged->differsIn(*topic, 0, 64, 375, 500)) << "the drag did not move the page";
  // The toolbar's Previous Page, at the bottom (the bar's Back leaves the page).
  auto toolbarBack = app->control("Previous Page", "bar-button");
  ASSERT_TRUE(toolbarBack && toolbarBack->y > 600) << app->report();
  int backs = 0;
  for (const auto& c : app->controls())
    backs += c.kind == "bar-button" && c.label == "Back";
  EXPECT_EQ(backs, 1) << "one Back, the bar's\n" << app->report();
  app->click(toolbarBack->centerX(), toolbarBack->centerY());
  auto first = after(*app, "/help/", 2);
  ASSERT_TRUE(first);
  EXPECT_TRUE(looksLike(*first, 300, 100, 0x0a, 0x6e, 0xc8)) << "back on the first page";

  // The community forum is another host: the browser gets it, the page stays.
  app->click(100, 286);
  ASSERT_TRUE(app->waitUntil([&] { return !openedPages().empty(); }));
  EXPECT_EQ(openedPages(), "https://community.example.org/kestravon\n");

  // The search field takes typed text; Return sends the form.
  // The page's field becomes an editor under the click.
  app->click(124, 176);
  ASSERT_TRUE(app->waitForControl("Search the help", "text-field")) << app->report();
  app->type("trail");
  app->key("Return");
  ASSERT_TRUE(app->waitUntil([&] { return !server.requestsTo("/help/search").empty(); }));
  EXPECT_EQ(server.requestsTo("/help/search")[0].query, "q=trail");

  // Out to the main page, then the newsfeed from the drawer: the friends' page with its
  // pictures, below the tab strip.
  for (const char* screen :
       {"VXSettingsSupportViewController", "VXSettingsKestravonViewController"}) {
    ASSERT_TRUE(app->waitForRest()) << app->report();
    std::optional<ControlInfo> barBack;
    for (const auto& c : app->controls())
      if (c.kind == "bar-button" && c.label == "Back" && (!barBack || c.y < barBack->y))
        barBack = c;
    ASSERT_TRUE(barBack) << app->report();
    app->click(barBack->centerX(), barBack->centerY());
    ASSERT_TRUE(app->waitForScreenGone(screen)) << app->report();
  }
  ASSERT_TRUE(openDrawerSection(*app, "Newsfeed")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXNewsfeedMainViewController")) << app->screens();
  ASSERT_TRUE(app->waitUntil([&] { return !server.requestsTo("/web/avatar.png").empty(); }));
  auto feed = app->grabAtRest();
  ASSERT_TRUE(feed);
  EXPECT_TRUE(looksLike(*feed, 30, 180, 0xf0, 0x78, 0x28)) << "a friend's picture";
  // Its links leave the app.
  app->click(100, 452);
  ASSERT_TRUE(app->waitUntil([&] {
    return openedPages().find("\nhttps://community.example.org/kestravon\n") != std::string::npos;
  })) << openedPages();

  quit(std::move(app));
}

// The help site's contact page as a user fills it in: its mail link goes to the desktop's mail
// program as the one argument it gets; a topic is chosen from the select's list, a question
// typed into the text area, the name field's value replaced after Ctrl+A, and Return sends it
// all.
TEST_F(WebPagesWindowTest, TheContactPageIsFilledInAndItsMailLinkGoesToTheMailProgram) {
  installMailProgram();
  auto app = openSettings({"--server", server.url("")}, {pathEntry});
  ASSERT_TRUE(app);
  open(*app, "Kestravon", "VXSettingsKestravonViewController");
  ASSERT_TRUE(app->clickControl("Support", "cell")) << app->report();
  ASSERT_TRUE(app->waitForScreen("VXSettingsSupportViewController")) << app->report();
  ASSERT_TRUE(after(*app, "/help/", 1));
  // The fourth topic, below the forum. The page's parts stand where the site's style sheet puts
  // them: the bar ends at 64.
  app->click(100, 307);
  ASSERT_TRUE(after(*app, "/help/contact", 1)) << app->report();
  keepWalkthroughPicture(*app, "contact-page");

  app->click(60, 64 + 224 + 30);
  ASSERT_TRUE(app->waitUntil([&] { return !mailedLinks().empty(); })) << app->report();
  EXPECT_EQ(mailedLinks(), "1:mailto:help@example.com?subject=Help\n");

  app->click(160, 64 + 48 + 12);
  ASSERT_TRUE(app->clickControl("Syncing your sessions", "cell")) << app->report();
  ASSERT_TRUE(app->waitForScreenGone("WebViewOptionList")) << app->report();
  app->click(160, 64 + 96 + 30);
  ASSERT_TRUE(app->waitForRest()) << app->report();
  app->type("Where is my run?");
  ASSERT_TRUE(app->waitForControl("Where is my run?", "text-view")) << app->report();
  app->click(100, 64 + 180 + 14);
  ASSERT_TRUE(app->waitForControl("Your name", "text-field")) << app->report();
  app->key("ctrl+a");
  app->type("Nora");
  ASSERT_TRUE(app->waitForControl("Nora", "text-field")) << app->report();
  keepWalkthroughPicture(*app, "contact-filled");
  app->key("Return");
  ASSERT_TRUE(app->waitUntil([&] {
    for (const auto& r : server.requestsTo("/help/contact"))
      if (r.method == "POST")
        return true;
    return false;
  })) << app->report();
  std::string sent;
  for (const auto& r : server.requestsTo("/help/contact"))
    if (r.method == "POST")
      sent = r.body;
  EXPECT_EQ(sent, "topic=sync&message=Where+is+my+run%3F&name=Nora");
  quit(std::move(app));
}

}  // namespace
}  // namespace kv::test
