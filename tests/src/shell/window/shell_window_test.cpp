// The app shell in the built app's window: a stored logged-in user reaches the drawer and the
// History section by clicks, Escape and the window's close; a link opens its section.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/core/vx_framework_state_storage.h"
#include "src/framework/settings/vx_settings.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/user/vx_user_module.h"
#include "tests/support/app_window.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// A home whose stored user (known to the server) is logged in, with the tour already seen.
void seedLoggedInHome(const std::filesystem::path& home) {
  platform::secrets::SecretStore::setShared(std::make_shared<RecordingSecretStore>());
  platform::setAppHome(home.string());
  platform::createAppFolders();
  platform::UserDefaults::resetStandardUserDefaults();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto user = VXDatabaseUser::createObject();
  user->setGlobalId(4711);
  user->setFirstName("Anna");
  ASSERT_TRUE(user->save());
  for (int i = 0; i < 3; ++i) {
    auto session = VXDatabaseSession::createObject();
    session->setStartUnixTimestamp(1700000000000 + i * 86400000LL);
    session->setDistance(5000);
    user->sessionInfo()->addSession(*session);
    ASSERT_TRUE(session->save());
  }
  auto framework = VXFramework::create((std::filesystem::path(platform::documentsDirectory()) /
                                        VXFrameworkStateStorage::kStatesFileName)
                                           .string());
  auto users = std::make_shared<VXUserModule>();
  users->setFramework(framework);
  framework->initializeFrameworkWithDelegate(nullptr, {}, {users});
  users->changeCurrentUserTo(user);
  framework->shutdown();
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setBool(true, kTourAlreadyShownDefaultsKey);
  defaults->synchronize();
  platform::RunLoop::main().runUntilIdle();
  VXDatabase::reset();
  platform::UserDefaults::resetStandardUserDefaults();
  platform::setAppHome({});
  platform::secrets::SecretStore::setShared(nullptr);
}

// Waits until two pictures of the window in a row are the same: the drawer's animation has ended
// (a touch during an animation that moves a view does not reach it).
bool waitForStillWindow(AppWindow& app) {
  std::optional<WindowGrab> last;
  return app.waitUntil([&] {
    auto now = app.grab();
    const bool still = now && last && !now->differsIn(*last, 0, 0, now->width, now->height);
    last = now;
    return still;
  });
}

class ShellWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
    seedLoggedInHome(dir.path() / "home");
  }
  std::unique_ptr<AppWindow> start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--server", server.url("")});
    return std::make_unique<AppWindow>(dir.path() / "home", args);
  }
  TempDir dir;
  ServerDouble server;
};

TEST_F(ShellWindowTest, StoredUserReachesActivityTheDrawerAndHistory) {
  auto app = start();
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  // Activity (not built yet: its placeholder) in the drawer container.
  ASSERT_TRUE(app->waitForScreen("VXDrawer")) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXNotAvailableViewController")) << app->screens();
  ASSERT_TRUE(waitForStillWindow(*app));
  auto activity = app->grab();
  ASSERT_TRUE(activity);

  // A click on the drawer button opens the menu.
  app->click(18, 42);
  ASSERT_TRUE(app->waitForScreen("VXDrawerViewController")) << app->screens();
  ASSERT_TRUE(waitForStillWindow(*app));
  // A click on History (below the header and the
  // Activity row) shows History and closes the menu.
  app->click(100, 118 + 48 + 24);
  ASSERT_TRUE(app->waitForScreenGone("VXDrawerViewController")) << app->screens();
  ASSERT_TRUE(app->waitForScreen("VXNotAvailableViewController")) << app->screens();
  ASSERT_TRUE(app->waitUntil([&] {
    auto now = app->grab();
    return now && now->differsIn(*activity, 140, 220, 95, 95);
  }));

  // A drag from the left edge opens the menu again; a click on the dark area closes it.
  ASSERT_TRUE(waitForStillWindow(*app));
  app->drag(5, 400, 250, 400);
  ASSERT_TRUE(app->waitForScreen("VXDrawerViewController")) << app->screens();
  ASSERT_TRUE(waitForStillWindow(*app));
  app->click(330, 400);
  ASSERT_TRUE(app->waitForScreenGone("VXDrawerViewController")) << app->screens();

  // Closing the window ends the app as the phone's termination does.
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

TEST_F(ShellWindowTest, AHistoryLinkOpensHistoryOnceTheAppHasStarted) {
  auto app = start({"--open-url", "com.kestravon.ios.pro://section.history"});
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(app->waitForScreen("VXNotAvailableViewController")) << app->process().errors();
  // The placeholder's icon circle has the History item's colour (left of the glyph).
  auto sheet = std::make_shared<VXKestravonStyleSheet>();
  const auto rgba = sheet->circleColors().at(1).rgbaComponents();
  const auto channel = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  ASSERT_TRUE(app->waitUntil([&] {
    auto now = app->grab();
    if (!now)
      return false;
    const std::uint32_t p = now->at(375 / 2 - 30, 273);
    return std::abs(static_cast<int>((p >> 16) & 0xff) - channel(rgba.r)) <= 3 &&
           std::abs(static_cast<int>((p >> 8) & 0xff) - channel(rgba.g)) <= 3 &&
           std::abs(static_cast<int>(p & 0xff) - channel(rgba.b)) <= 3;
  })) << app->screens();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
